#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "genetics/genetique.hpp"
#include "tests/genetics/outils.hpp"
#include "trees/util.hpp"

namespace {

using Genetique::Generateur;
using Genetique::Population;
using SoutienGenetique::exact;
using SoutienGenetique::parents;
using SoutienGenetique::Scripte;
using Typage::Elt;
using Typage::prog;

TEST(Croisement, DrawOrderThroughASiAnOuAndANon) {
  const Population pop = parents();
  const std::vector<int> scores = {3, 8, 1};
  Generateur gen;
  Scripte s(gen, {
                     0, 2,     // first tournament {0, 2}: program 0 wins
                     700, 1,   // depth 2 of Ou(Nord, Sud), then Sud
                     1, 1, 0,  // second tournament, 1 drawn twice: {0, 1}, program 1 wins
                     250, 1,   // Si goes on, into its then-branch
                     999, 2,   // Ou goes on, into its second operand
                     300,      // Non goes on (no operand draw); S is replaced
                 });
  const prog r = Genetique::croisement(gen, 2, pop, scores);
  EXPECT_TRUE(s.tout_consomme());
  EXPECT_EQ(s.bornes(), (std::vector<int>{3, 3, 1000, 2, 3, 3, 3, 1000, 3, 1000, 3, 1000}));
  // New path nodes store 1, the copied Et keeps its stored 2, the donor copy of a leaf 1.
  EXPECT_EQ(Util::texte2(r),
            "(SI(1) (ET(2) (n(1))\n"
            "              (o(1)))\n"
            "       (OU(1) (e(1))\n"
            "              (NON(1) (sud(1))))\n"
            "       (est(1)))\n");
  EXPECT_EQ(Util::texte2(pop[1]), Util::texte2(parents()[1]));
}

TEST(Croisement, TheDonorIsACopy) {
  const Population pop = parents();
  const std::vector<int> scores = {3, 8, 1};
  Generateur gen;
  // nb_part 1: program 1 gives its Ou (depth 2, slot 2 of Et 2, Ou 3, Est 1);
  // program 2 receives it under its Non.
  Scripte s(gen, {1, 300, 2, 2, 300});
  const prog r = Genetique::croisement(gen, 1, pop, scores);
  EXPECT_TRUE(s.tout_consomme());
  EXPECT_EQ(s.bornes(), (std::vector<int>{3, 1000, 6, 3, 1000}));
  EXPECT_EQ(Soutien::ecrire_prefixe(r), "Non Ou E Non S");
  EXPECT_EQ(r.haut(), 1);
  EXPECT_EQ(r.enfant(0).haut, 3);  // copie_prog keeps the stored heights of inner nodes
  EXPECT_EQ(Util::texte2(pop[1]), Util::texte2(parents()[1]));
}

TEST(CroisementAux, EdgeCases) {
  struct Cas {
    const char* receveur;
    std::vector<int> tirages;
    const char* resultat;
  };
  const std::vector<Cas> cas = {
      {"Nord", {}, "Ou E E"},  // a leaf is replaced without a draw
      {"Vide", {}, "Ou E E"},  // so is the empty program
      {"Si N Nord Sud", {249}, "Ou E E"},
      {"Et N S", {250, 0}, "Et Ou E E S"},
      {"Et N S", {250, 1}, "Et N Ou E E"},
      {"Et N S", {250, 2}, "Et N Ou E E"},
      {"Ou N S", {999, 0}, "Ou Ou E E S"},
      {"Non Zero", {250}, "Non Ou E E"},
      {"Si N Nord Sud", {250, 0}, "Si Ou E E Nord Sud"},
      {"Si N Nord Sud", {250, 2}, "Si N Nord Ou E E"},
      {"Non Si N Nord Sud", {250, 249}, "Non Ou E E"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.receveur);
    const prog receveur = exact(c.receveur);
    Generateur gen;
    Scripte s(gen, c.tirages);
    const prog r = Genetique::croisement_aux(gen, receveur, exact("Ou E E"));
    EXPECT_EQ(Soutien::ecrire_prefixe(r), c.resultat) << c.receveur;
    EXPECT_TRUE(s.tout_consomme()) << c.receveur;
  }
}

TEST(CroisementAux, TheSecondOperandIsChosenTwiceAsOften) {
  // Enumerating the operand draw: s = 0 the first, s = 1 and 2 the second.
  int premier = 0, second = 0;
  for (int x = 0; x < 3; ++x) {
    Generateur gen;
    Scripte s(gen, {500, x});
    const prog r = Genetique::croisement_aux(gen, exact("Et N S"), exact("Un"));
    if (r.enfant(0).elt == Elt::Un) ++premier;
    if (r.enfant(1).elt == Elt::Un) ++second;
  }
  EXPECT_EQ(premier, 1);
  EXPECT_EQ(second, 2);
}

TEST(Croisement, TheParentsStayIntactAndShareNothing) {
  Generateur gen(99);
  Population pop = Genetique::init_gen(gen, 30, 5, 2);
  for (prog& p : pop) Typage::haut_prog(p);
  std::vector<std::string> avant;
  for (const Typage::Sommet& p : pop) avant.push_back(Util::texte2(p));
  const auto adresses = SoutienGenetique::adresses(pop);
  std::vector<int> scores(30);
  for (int i = 0; i < 30; ++i) scores[static_cast<std::size_t>(i)] = (i * 7) % 11;
  for (int k = 0; k < 300; ++k) {
    const prog r = Genetique::croisement(gen, 3, pop, scores);
    ASSERT_FALSE(SoutienGenetique::partage(r, adresses));
  }
  for (std::size_t i = 0; i < pop.size(); ++i) EXPECT_EQ(Util::texte2(pop[i]), avant[i]);
}

TEST(Croisement, RefusesAnEmptyPopulationOrOneWithoutAScorePerProgram) {
  Generateur gen;
  Scripte s(gen, {});
  EXPECT_THROW(Genetique::croisement(gen, 0, {}, {}), std::invalid_argument);
  const Population pop = parents();
  EXPECT_THROW(Genetique::croisement(gen, 1, pop, std::vector<int>{1, 2}), std::invalid_argument);
  EXPECT_TRUE(s.bornes().empty());
}

TEST(Croisement, AnEmptyWinnerIsRefused) {
  Population pop;
  pop.push_back(Typage::feuille(Elt::Vide));
  Generateur gen;
  EXPECT_THROW(Genetique::croisement(gen, 1, pop, std::vector<int>{0}), Typage::PgmVide);
}

}  // namespace
