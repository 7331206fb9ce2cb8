/*
 * Checks tournament selection step by step, from drawing distinct participants to copying the
 * winning program. A Scripte attached to the generator supplies the draws in a fixed order, so
 * each winner can be worked out by hand. Checking that the script is used up catches a tournament
 * that stops drawing too early. The helpers that insert a participant, complete the list and
 * compare scores are also tested alone.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "genetics/genetique.hpp"
#include "tests/genetics/outils.hpp"
#include "tests/support/exceptions.hpp"
#include "tests/support/meme_arbre.hpp"
#include "trees/util.hpp"

namespace {

using Genetique::Generateur;
using SoutienGenetique::Scripte;

TEST(Tournoi, ADuplicateDrawIsLostAndDrawnAgain) {
  const std::vector<int> scores = {5, 1, 7, 7, 0, 3};
  Generateur gen;
  // Participants 3, 3 (lost), 1, 3 (lost), 2: the list is {1, 2, 3}.
  Scripte s(gen, {3, 3, 1, 3, 2});
  // Scores 1, 7, 7: the lowest index among equals wins.
  EXPECT_EQ(Genetique::tournoi(gen, 3, scores), 2);
  EXPECT_TRUE(s.tout_consomme());
  // Five draws for three participants, the lost ones included, each asked with bound 6, the number
  // of scores.
  EXPECT_EQ(s.bornes(), std::vector<int>(5, 6));
}

TEST(Tournoi, EdgeCases) {
  struct Cas {
    std::vector<int> scores;
    int nb_part;
    std::vector<int> tirages;
    int gagnant;
  };
  const std::vector<Cas> cas = {
      // Participants {1, 2} of scores 9, 9: strict comparison, lowest index.
      {{5, 9, 9, 2}, 2, {2, 1}, 1},
      // Participants {0, 3} with scores 0 and 0: a score 0 beats the start value -1.
      {{0, 4, 4, 0}, 2, {3, 0}, 0},
      // nb_part = N: the draws go on until every index came out.
      {{5, 9, 9, 2}, 4, {3, 3, 0, 3, 0, 2, 2, 1}, 1},
      // nb_part = 0: index 0, no draw.
      {{3, 1}, 0, {}, 0},
      // One participant: whatever its score.
      {{8, 1, 2}, 1, {1}, 1},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(testing::Message()
                 << "nb_part " << c.nb_part << ", scores " << testing::PrintToString(c.scores));
    // A new generator and script for each case, so that draws left over by one cannot feed the
    // next.
    Generateur gen;
    Scripte s(gen, c.tirages);
    EXPECT_EQ(Genetique::tournoi(gen, c.nb_part, c.scores), c.gagnant);
    EXPECT_TRUE(s.tout_consomme()) << "nb_part " << c.nb_part;
  }
}

TEST(Tournoi, RefusesAnImpossibleNumberOfParticipants) {
  const std::vector<int> scores = {1, 2, 3};
  Generateur gen;
  Scripte s(gen, {});
  EXPECT_THROW(Genetique::tournoi(gen, 4, scores), std::invalid_argument);
  EXPECT_THROW(Genetique::tournoi(gen, -1, scores), std::invalid_argument);
  EXPECT_THROW(Genetique::tournoi(gen, 1, std::vector<int>{}), std::invalid_argument);
  // Two participants to add to the two already listed makes 4, more than the population of 3.
  EXPECT_THROW(Genetique::select_participants(gen, 3, 2, {0, 2}), std::invalid_argument);
  // The refusals come before any draw: with 3 indices, a loop waiting for a fourth distinct one
  // would never end.
  EXPECT_TRUE(s.bornes().empty());
  EXPECT_THROW_MSG(Genetique::tournoi(gen, 4, scores), std::invalid_argument,
                   "tournament: 4 participants for a population of 3");
}

TEST(Tournoi, SelectParticipantsCompletesTheList) {
  Generateur gen;
  // The 2 passed below counts participants still to add, not the final size: 0 and 5 join the two
  // given.
  Scripte s(gen, {4, 0, 2, 5});
  // 4 and 2 are already there.
  EXPECT_EQ(Genetique::select_participants(gen, 6, 2, {2, 4}), (std::vector<int>{0, 2, 4, 5}));
  EXPECT_TRUE(s.tout_consomme());
}

TEST(Tournoi, AjouterInsertsInSortedOrder) {
  EXPECT_EQ(Genetique::ajouter(3, {}), std::vector<int>{3});
  EXPECT_EQ(Genetique::ajouter(0, {1, 4}), (std::vector<int>{0, 1, 4}));
  EXPECT_EQ(Genetique::ajouter(2, {1, 4}), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(Genetique::ajouter(9, {1, 4}), (std::vector<int>{1, 4, 9}));
  EXPECT_THROW(Genetique::ajouter(4, {1, 4}), Typage::ExisteDejaDansListe);
}

TEST(Tournoi, MeilleurIsStrict) {
  // Pairs of index and score; the next arguments are the score to beat and the index returned if
  // none beats it.
  const std::vector<std::pair<int, int>> pairs = {{1, 9}, {2, 9}, {5, 3}};
  EXPECT_EQ(Genetique::meilleur(pairs, -1, 0), 1);
  EXPECT_EQ(Genetique::meilleur(pairs, 9, 7), 7);
  EXPECT_EQ(Genetique::meilleur({}, -1, 0), 0);
}

TEST(Selection, ReturnsACopyOfTheWinner) {
  Genetique::Population pop;
  pop.push_back(SoutienGenetique::exact("Ou N S"));
  pop.push_back(SoutienGenetique::exact("Non Un"));
  const std::vector<int> scores = {1, 4};
  Generateur gen;
  Scripte s(gen, {0, 1});
  Typage::prog copie = Genetique::selection(gen, 2, scores, pop);
  EXPECT_TRUE(s.tout_consomme());
  EXPECT_TRUE(Soutien::meme_arbre(copie, pop[1]));
  // Equal trees but separate nodes: the writes below to the copy must leave the parent's element
  // and height unchanged.
  EXPECT_NE(&copie.enfant(0), &pop[1].enfant(0));
  copie.enfant(0).elt = Typage::Elt::Zero;
  copie.racine().haut = 9;
  EXPECT_EQ(Soutien::ecrire_prefixe(pop[1]), "Non Un");
  EXPECT_EQ(pop[1].haut(), 2);
}

}  // namespace
