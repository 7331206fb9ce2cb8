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

using Genetique::Population;

std::vector<std::string> textes(const Population& pop) {
  std::vector<std::string> t;
  for (const Typage::prog& p : pop) t.push_back(Soutien::ecrire_prefixe(p));
  return t;
}

// The stored heights of every node of every program, in array order.
std::vector<int> hauteurs(const Population& pop) {
  std::vector<int> h;
  for (const Typage::prog& p : pop)
    for (const Typage::Sommet& n : p.noeuds()) h.push_back(n.haut);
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
    Population neuve = Genetique::init_gen(a, 60, 6, 2);
    Population courante = Genetique::init_gen(b, 60, 6, 2);
    Population autre = Genetique::init_gen(c, 60, 4, 1);  // other programs in the buffers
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
      for (const Typage::prog& p : courante) Soutien::verifie_disposition(p);
    }
  }
}

TEST(Tampons, RefusesToBreedIntoItsOwnParents) {
  Plateforme::Generateur gen;
  Population pop = Genetique::init_gen(gen, 10, 3, 1);
  const Eval::Scoreur score = Eval::scoreur_rapide(Exemples::grille_exemple(), 1);
  EXPECT_THROW(Genetique::pop_suivante(gen, pop, pop, 1, score, 2), std::invalid_argument);
  EXPECT_THROW(Genetique::pop_mut_suivante(gen, pop, pop, 1, score, 2, 50), std::invalid_argument);
}

}  // namespace

namespace {

// An array kept is given back for a size of its class, and every array given
// holds its size with at most about a tenth to spare.
TEST(ReserveTableaux, GivesBackAKeptArrayOfTheRightClass) {
  Genetique::Atelier::ReserveTableaux r;
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{9}, std::size_t{300},
                              std::size_t{2701}, std::size_t{100000}}) {
    std::vector<Typage::Sommet> v = r.prend(n);
    EXPECT_TRUE(v.empty());
    EXPECT_GE(v.capacity(), n);
    EXPECT_LE(v.capacity(), n + n / 10 + 8) << n;
  }
  std::vector<Typage::Sommet> v = r.prend(1000);
  v.resize(700);
  const Typage::Sommet* const donnees = v.data();
  r.rend(std::move(v));
  std::vector<Typage::Sommet> w = r.prend(1000);
  EXPECT_EQ(w.data(), donnees);
  EXPECT_TRUE(w.empty());
  // None is kept any more: a new one.
  const std::vector<Typage::Sommet> x = r.prend(1000);
  EXPECT_NE(x.data(), donnees);
  // None of the class of 1000: a larger one kept serves, up to twice as large.
  std::vector<Typage::Sommet> grand;
  grand.reserve(1900);
  const Typage::Sommet* const g = grand.data();
  r.rend(std::move(grand));
  std::vector<Typage::Sommet> enorme;
  enorme.reserve(2300);
  const Typage::Sommet* const e = enorme.data();
  r.rend(std::move(enorme));
  const std::vector<Typage::Sommet> y = r.prend(1000);
  EXPECT_EQ(y.data(), g);
  const std::vector<Typage::Sommet> z = r.prend(1000);  // the 2300 one is kept for larger ones
  EXPECT_NE(z.data(), e);
  EXPECT_GE(z.capacity(), 1000u);
  // A smaller one kept is grown rather than a new one added: it is kept no more.
  std::vector<Typage::Sommet> petit;
  petit.reserve(900);
  r.rend(std::move(petit));
  const std::vector<Typage::Sommet> u = r.prend(1000);
  EXPECT_GE(u.capacity(), 1000u);
  const std::vector<Typage::Sommet> v2 = r.prend(900);
  EXPECT_GE(v2.capacity(), 900u);
  EXPECT_EQ(r.prend(2200).data(), e);
}

}  // namespace

namespace {

// Exact heights measured as each program is bred: the programs and draws of
// the operators' heights, with the heights haut_prog then stores. From parents
// of inexact heights (as after the simplifier), which the copies keep, with
// Hauteurs::exactes; from parents of exact heights (as the run measures them)
// with both exact modes, the second taking the heights from the parents.
TEST(Tampons, ExactHeightsAreTheHeightsMeasuredAfter) {
  const Eval::grille g = Exemples::grille_exemple();
  const Eval::Scoreur score = Eval::scoreur_rapide(g, 2);
  struct Cas {
    bool parents_exacts;
    Genetique::Hauteurs h;
  };
  for (const bool mutation : {false, true}) {
    SCOPED_TRACE(mutation ? "mutation" : "crossover");
    for (const Cas c : {Cas{false, Genetique::Hauteurs::exactes},
                        Cas{true, Genetique::Hauteurs::exactes},
                        Cas{true, Genetique::Hauteurs::exactes_des_parents}}) {
      SCOPED_TRACE(c.parents_exacts ? "exact parents" : "inexact parents");
      SCOPED_TRACE(c.h == Genetique::Hauteurs::exactes ? "exactes" : "exactes_des_parents");
      Plateforme::Generateur a;
      a.graine(5);
      Population pop = Genetique::init_gen(a, 50, 6, 2);
      for (Typage::prog& p : pop) {
        if (c.parents_exacts)
          Typage::haut_prog(p);
        else
          p.racine().haut = std::max(1, p.haut());
      }
      Plateforme::Generateur b = a;
      Population operateurs;
      Population exactes;
      if (mutation) {
        Genetique::pop_mut_suivante(a, pop, operateurs, 5, score, 3, 40);
        Genetique::pop_mut_suivante(b, pop, exactes, 5, score, 3, 40, c.h);
      } else {
        Genetique::pop_suivante(a, pop, operateurs, 5, score, 3);
        Genetique::pop_suivante(b, pop, exactes, 5, score, 3, c.h);
      }
      EXPECT_EQ(a.uniform(1 << 30), b.uniform(1 << 30));
      ASSERT_EQ(textes(exactes), textes(operateurs));
      for (Typage::prog& p : operateurs) Typage::haut_prog(p);
      EXPECT_EQ(hauteurs(exactes), hauteurs(operateurs));
      for (const Typage::prog& p : exactes) Soutien::verifie_disposition(p);
    }
  }
}

// A run breeds generation after generation with heights from the parents: the
// same programs and heights as measuring every program bred.
TEST(Tampons, HeightsFromTheParentsAlongARun) {
  const Eval::grille g = Exemples::grille_exemple();
  const Eval::Scoreur score = Eval::scoreur_rapide(g, 2);
  Plateforme::Generateur a;
  a.graine(8);
  Population mesurees = Genetique::init_gen(a, 80, 6, 2);
  for (Typage::prog& p : mesurees) Typage::haut_prog(p);
  Population des_parents;
  for (const Typage::prog& p : mesurees) {
    des_parents.push_back(Typage::copie_prog(p));
    Typage::haut_prog(des_parents.back());
  }
  Plateforme::Generateur b = a;
  Population x, y;
  for (int gen = 0; gen < 15; ++gen) {
    SCOPED_TRACE("generation " + std::to_string(gen));
    const int taux = gen % 2 == 0 ? 55 : 1000;  // at 1000 most nodes change
    Genetique::pop_mut_suivante(a, mesurees, x, 8, score, 4, taux, Genetique::Hauteurs::exactes);
    Genetique::pop_mut_suivante(b, des_parents, y, 8, score, 4, taux,
                                Genetique::Hauteurs::exactes_des_parents);
    std::swap(mesurees, x);
    std::swap(des_parents, y);
    ASSERT_EQ(textes(des_parents), textes(mesurees));
    ASSERT_EQ(hauteurs(des_parents), hauteurs(mesurees));
  }
}

}  // namespace
