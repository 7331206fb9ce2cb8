#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "genetics/genetique.hpp"
#include "tests/genetics/outils.hpp"
#include "tests/support/meme_arbre.hpp"
#include "trees/util.hpp"

namespace {

using Genetique::Generateur;
using Genetique::Population;
using SoutienGenetique::exact;
using SoutienGenetique::parents;
using SoutienGenetique::Scripte;
using Typage::Elt;
using Typage::prog;

TEST(Mutation, DrawOrderThroughASiAnOuAndANon) {
  const Population pop = parents();
  const std::vector<int> scores = {3, 8, 1};
  Generateur gen;
  Scripte s(gen, {
                     0,   2,        // first tournament {0, 2}: program 0 wins
                     700, 1,        // depth 2 of Ou(Nord, Sud), then Sud
                     100, 900, 12,  // the donor's mutating copy: Sud changes into Zero
                     1,   1,   0,   // second tournament, 1 drawn twice: program 1 wins
                     250, 1,        // Si goes on, into its then-branch
                     600,           // else-branch Est: mutating copy, unchanged
                     999, 499, 2,   // Ou goes on, turns into Et, into its second operand
                     300, 10,       // Non goes on and vanishes; S is replaced by the donor
                     0,   100, 8,   // first operand E: mutating copy, Non over Nord
                     999, 999, 700  // condition Et(N, O): mutating copy, unchanged
                 });
  const prog r = Genetique::mutation(gen, 2, pop, scores, 500);
  EXPECT_TRUE(s.tout_consomme());
  EXPECT_EQ(s.bornes(),
            (std::vector<int>{3,    3,    1000, 2, 1000, 1000, 14,   3,    3,  3,    1000, 3,
                              1000, 1000, 1000, 3, 1000, 1000, 1000, 1000, 14, 1000, 1000, 1000}));
  EXPECT_EQ(Util::texte2(r),
            "(SI(1) (ET(1) (n(1))\n"
            "              (o(1)))\n"
            "       (ET(1) (NON(1) (nord(1)))\n"
            "              (0(1)))\n"
            "       (est(1)))\n");
  EXPECT_EQ(Util::texte2(pop[1]), Util::texte2(parents()[1]));
}

TEST(MutationAux, EdgeCases) {
  struct Cas {
    const char* receveur;
    int rate;
    std::vector<int> tirages;
    const char* resultat;
  };
  const std::vector<Cas> cas = {
      {"Nord", 55, {}, "Ou E E"},
      {"Si N Nord Sud", 55, {249}, "Ou E E"},
      // Non goes on and vanishes: the donor alone.
      {"Non Zero", 55, {250, 54}, "Ou E E"},
      {"Non Zero", 55, {250, 55}, "Non Ou E E"},
      // Ou goes on, turns into Et, into its second operand; N is a mutating copy.
      {"Ou N S", 55, {250, 10, 2, 999}, "Et N Ou E E"},
      {"Ou N S", 55, {250, 55, 0, 999}, "Ou Ou E E S"},
      {"Et N S", 55, {250, 54, 1, 999}, "Ou N Ou E E"},
      // At rate 0 nothing changes, but the sibling's copy still draws.
      {"Et N S", 0, {250, 0, 0, 0}, "Et Ou E E S"},
      // At rate 1000 Et turns into Ou and the sibling S is redrawn (as Est).
      {"Et N S", 1000, {250, 999, 0, 0, 999, 10}, "Ou Ou E E Est"},
      // Si never changes kind; its two other children are mutating copies, last first.
      {"Si N Nord Sud", 1000, {250, 1, 500, 200, 11, 500, 200, 7}, "Si S Ou E E Sud"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(testing::Message() << c.receveur << " at " << c.rate);
    const prog receveur = exact(c.receveur);
    Generateur gen;
    Scripte s(gen, c.tirages);
    const prog r = Genetique::mutation_aux(gen, receveur, exact("Ou E E"), c.rate);
    EXPECT_EQ(Soutien::ecrire_prefixe(r), c.resultat) << c.receveur << " at " << c.rate;
    EXPECT_TRUE(s.tout_consomme()) << c.receveur << " at " << c.rate;
  }
}

TEST(MutationAux, ANonOnTheWalkIsRebuiltStoringOne) {
  // The receiver's Non stores 2; the walk rebuilds it with 1, the donor keeps its heights.
  Generateur gen;
  Scripte s(gen, {250, 999});
  const prog r = Genetique::mutation_aux(gen, exact("Non Zero"), exact("Ou E E"), 15);
  EXPECT_EQ(Util::texte2(r),
            "(NON(1) (OU(2) (e(1))\n"
            "               (e(1))))\n");
  EXPECT_TRUE(s.tout_consomme());
}

TEST(MutationAux, ASiStaysASiOrBecomesTheDonor) {
  const prog receveur = exact("Si N Nord Sud");
  const prog donneur = exact("Ou E E");
  for (std::uint64_t graine = 0; graine < 500; ++graine) {
    Generateur gen(graine);
    const prog r = Genetique::mutation_aux(gen, receveur, Typage::copie_prog(donneur), 1000);
    const bool est_donneur = Soutien::meme_arbre(r, donneur);
    EXPECT_TRUE(r.elt() == Elt::Si || est_donneur) << "seed " << graine;
  }
}

TEST(Mutation, TheParentsStayIntactAndShareNothing) {
  Generateur gen(123);
  Population pop = Genetique::init_gen(gen, 30, 5, 2);
  for (prog& p : pop) Typage::haut_prog(p);
  std::vector<std::string> avant;
  for (const Typage::Sommet& p : pop) avant.push_back(Util::texte2(p));
  const auto adresses = SoutienGenetique::adresses(pop);
  std::vector<int> scores(30);
  for (int i = 0; i < 30; ++i) scores[static_cast<std::size_t>(i)] = (i * 5) % 13;
  for (int rate : {0, 55, 1000}) {
    for (int k = 0; k < 100; ++k) {
      const prog r = Genetique::mutation(gen, 3, pop, scores, rate);
      ASSERT_FALSE(SoutienGenetique::partage(r, adresses));
    }
  }
  for (std::size_t i = 0; i < pop.size(); ++i) EXPECT_EQ(Util::texte2(pop[i]), avant[i]);
}

TEST(Mutation, RefusesAnEmptyPopulation) {
  Generateur gen;
  Scripte s(gen, {});
  EXPECT_THROW(Genetique::mutation(gen, 0, {}, {}, 55), std::invalid_argument);
  EXPECT_TRUE(s.bornes().empty());
}

}  // namespace
