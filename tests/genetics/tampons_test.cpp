// Breeding into a population that already holds programs: the programs bred
// are the ones bred into an empty population, laid out as whole trees, and a
// run that breeds back and forth between two populations gets the same
// generations as one that breeds a new population each time.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "genetics/atelier.hpp"
#include "genetics/genetique.hpp"
#include "platform/generateur.hpp"
#include "tests/support/disposition.hpp"
#include "tests/support/prefixe.hpp"
#include "world/eval.hpp"
#include "world/exemples.hpp"

namespace {

using Genetique::population;

std::vector<std::string> textes(const population& pop) {
  std::vector<std::string> t;
  for (const Typage::prog& p : pop) t.push_back(Essais::ecrire_prefixe(p));
  return t;
}

// The stored heights of every node of every program, in array order.
std::vector<int> hauteurs(const population& pop) {
  std::vector<int> h;
  for (const Typage::prog& p : pop)
    for (const Typage::sommet& n : p.noeuds()) h.push_back(n.haut);
  return h;
}

TEST(Tampons, BreedingBackAndForthGivesTheGenerationsOfFreshPopulations) {
  const Eval::grille g = Exemples::grille_exemple();
  for (const bool mutation : {false, true}) {
    SCOPED_TRACE(mutation ? "mutation" : "crossover");
    const Eval::Scoreur score = Eval::scoreur_rapide(g, 3);
    Plateforme::Generateur a;
    Plateforme::Generateur b;
    Plateforme::Generateur c;
    a.graine(31);
    b.graine(31);
    c.graine(7);
    population neuve = Genetique::init_gen(a, 60, 6, 2);
    population courante = Genetique::init_gen(b, 60, 6, 2);
    population autre = Genetique::init_gen(c, 60, 4, 1);  // other programs in the buffers
    for (int gen = 0; gen < 12; ++gen) {
      SCOPED_TRACE("generation " + std::to_string(gen));
      // As in a run, the heights are measured between two generations.
      for (Typage::prog& p : neuve) Typage::haut_prog(p);
      for (Typage::prog& p : courante) Typage::haut_prog(p);
      if (mutation) {
        neuve = Genetique::pop_mut_suivante(a, neuve, 6, score, 4, 30);
        Genetique::pop_mut_suivante(b, courante, autre, 6, score, 4, 30);
      } else {
        neuve = Genetique::pop_suivante(a, neuve, 6, score, 4);
        Genetique::pop_suivante(b, courante, autre, 6, score, 4);
      }
      std::swap(courante, autre);
      ASSERT_EQ(textes(courante), textes(neuve));
      EXPECT_EQ(hauteurs(courante), hauteurs(neuve));
      for (const Typage::prog& p : courante) Essais::verifie_disposition(p);
    }
  }
}

TEST(Tampons, RefusesToBreedIntoItsOwnParents) {
  Plateforme::Generateur gen;
  population pop = Genetique::init_gen(gen, 10, 3, 1);
  const Eval::Scoreur score = Eval::scoreur_rapide(Exemples::grille_exemple(), 1);
  EXPECT_THROW(Genetique::pop_suivante(gen, pop, pop, 1, score, 2), std::invalid_argument);
  EXPECT_THROW(Genetique::pop_mut_suivante(gen, pop, pop, 1, score, 2, 50), std::invalid_argument);
}

}  // namespace

namespace {

// An array kept is given back for a size of its class, and every array given
// holds its size with at most about a tenth to spare.
TEST(ReserveTableaux, GivesBackAKeptArrayOfTheRightClass) {
  Genetique::Atelier::reserve_tableaux r;
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{9}, std::size_t{300},
                              std::size_t{2701}, std::size_t{100000}}) {
    std::vector<Typage::sommet> v = r.prend(n);
    EXPECT_TRUE(v.empty());
    EXPECT_GE(v.capacity(), n);
    EXPECT_LE(v.capacity(), n + n / 10 + 8) << n;
  }
  std::vector<Typage::sommet> v = r.prend(1000);
  v.resize(700);
  const Typage::sommet* const donnees = v.data();
  r.rend(std::move(v));
  std::vector<Typage::sommet> w = r.prend(1000);
  EXPECT_EQ(w.data(), donnees);
  EXPECT_TRUE(w.empty());
  // None is kept any more: a new one.
  const std::vector<Typage::sommet> x = r.prend(1000);
  EXPECT_NE(x.data(), donnees);
  // None of the class of 1000: a larger one kept serves, up to twice as large.
  std::vector<Typage::sommet> grand;
  grand.reserve(1900);
  const Typage::sommet* const g = grand.data();
  r.rend(std::move(grand));
  std::vector<Typage::sommet> enorme;
  enorme.reserve(2300);
  const Typage::sommet* const e = enorme.data();
  r.rend(std::move(enorme));
  const std::vector<Typage::sommet> y = r.prend(1000);
  EXPECT_EQ(y.data(), g);
  const std::vector<Typage::sommet> z = r.prend(1000);  // the 2300 one is kept for larger ones
  EXPECT_NE(z.data(), e);
  EXPECT_GE(z.capacity(), 1000u);
  // A smaller one kept is grown rather than a new one added: it is kept no more.
  std::vector<Typage::sommet> petit;
  petit.reserve(900);
  r.rend(std::move(petit));
  const std::vector<Typage::sommet> u = r.prend(1000);
  EXPECT_GE(u.capacity(), 1000u);
  const std::vector<Typage::sommet> v2 = r.prend(900);
  EXPECT_GE(v2.capacity(), 900u);
  EXPECT_EQ(r.prend(2200).data(), e);
}

}  // namespace

namespace {

// Exact heights measured as each program is bred: the programs and draws of
// the operators' heights, with the heights haut_prog then stores.
TEST(Tampons, ExactHeightsAreTheHeightsMeasuredAfter) {
  const Eval::grille g = Exemples::grille_exemple();
  const Eval::Scoreur score = Eval::scoreur_rapide(g, 2);
  for (const bool mutation : {false, true}) {
    SCOPED_TRACE(mutation ? "mutation" : "crossover");
    for (const bool parents_exacts : {false, true}) {
      SCOPED_TRACE(parents_exacts ? "exact parents" : "inexact parents");
      Plateforme::Generateur a;
      a.graine(5);
      population pop = Genetique::init_gen(a, 50, 6, 2);
      // Inexact heights in the parents (as after the simplifier): copies keep
      // them. Exact ones (as measured by the run): the heights bred come from them.
      for (Typage::prog& p : pop) {
        if (parents_exacts)
          Typage::haut_prog(p);
        else
          p.racine().haut = std::max(1, p.haut());
      }
      Plateforme::Generateur b = a;
      population operateurs;
      population exactes;
      if (mutation) {
        Genetique::pop_mut_suivante(a, pop, operateurs, 5, score, 3, 40);
        Genetique::pop_mut_suivante(b, pop, exactes, 5, score, 3, 40, Genetique::Hauteurs::exactes);
      } else {
        Genetique::pop_suivante(a, pop, operateurs, 5, score, 3);
        Genetique::pop_suivante(b, pop, exactes, 5, score, 3, Genetique::Hauteurs::exactes);
      }
      EXPECT_EQ(a.uniform(1 << 30), b.uniform(1 << 30));
      ASSERT_EQ(textes(exactes), textes(operateurs));
      for (Typage::prog& p : operateurs) Typage::haut_prog(p);
      EXPECT_EQ(hauteurs(exactes), hauteurs(operateurs));
      for (const Typage::prog& p : exactes) {
        Essais::verifie_disposition(p);
        EXPECT_TRUE(p.hauteurs_exactes());
      }
    }
  }
}

}  // namespace
