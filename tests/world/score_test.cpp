#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/generateur.hpp"
#include "tests/support/exceptions.hpp"
#include "tests/support/prefixe.hpp"
#include "tests/world/outils.hpp"
#include "world/eval.hpp"
#include "world/exemples.hpp"

namespace {

using Eval::score_prog;
using Plateforme::Generateur;
using Plateforme::TiragesScriptes;
using Soutien::lire_prefixe;

TEST(Score, WallFollowerScores160WhateverTheDraws) {
  const auto g = Exemples::grille_exemple();
  const auto p = Exemples::prog_exemple_1();
  for (std::uint64_t graine : {0ULL, 1ULL, 99ULL, 123456789ULL}) {
    Generateur gen(graine);
    EXPECT_EQ(score_prog(gen, g, 10, 10, 5, p), 160) << "seed " << graine;
  }
}

// x then y, each 1 + uniform(8) on the 10 x 10 room; a pair on the block is
// drawn again without counting as a walk; exactly nb_essais walks are made.
TEST(Score, DrawsXThenYAndRedrawsOnWalls) {
  TiragesScriptes script({3, 6,    // (4, 7): the block, drawn again
                          0, 0,    // (1, 1): 7
                          4, 7,    // (5, 8): the block again
                          7, 0,    // (8, 1): 0
                          1, 4});  // (2, 5): 7
  Generateur gen;
  gen.scripter(&script);
  const auto g = Exemples::grille_exemple();
  EXPECT_EQ(score_prog(gen, g, 10, 10, 3, Exemples::prog_exemple_2()), 14);
  EXPECT_TRUE(script.tout_consomme());
  EXPECT_EQ(script.bornes, std::vector<int>(10, 8));
}

// The bounds are largeur - 2 for x and hauteur - 2 for y.
TEST(Score, BoundsFollowWidthThenHeight) {
  const auto g = SoutienMonde::grille_de({"#######", "#.....#", "#.....#", "#######"});
  TiragesScriptes script({4, 1, 3, 0});  // (5, 2) then (4, 1)
  Generateur gen;
  gen.scripter(&script);
  EXPECT_EQ(score_prog(gen, g, 7, 4, 2, lire_prefixe("Ouest")), 4 + 3);
  EXPECT_TRUE(script.tout_consomme());
  EXPECT_EQ(script.bornes, (std::vector<int>{5, 2, 5, 2}));
}

TEST(Score, NoWalkNoDraw) {
  TiragesScriptes script;
  Generateur gen;
  gen.scripter(&script);
  const auto g = Exemples::grille_exemple();
  EXPECT_EQ(score_prog(gen, g, 10, 10, 0, Exemples::prog_exemple_1()), 0);
  EXPECT_EQ(score_prog(gen, g, 10, 10, -4, Exemples::prog_exemple_1()), 0);
  EXPECT_TRUE(script.bornes.empty());
  EXPECT_EQ(Eval::scoreur_litteral(g, 0)(gen, Exemples::prog_exemple_1()), 0);
  EXPECT_TRUE(script.bornes.empty());
}

TEST(Score, GridUnchanged) {
  const auto g = Exemples::grille_exemple();
  Generateur gen(5);
  score_prog(gen, g, 10, 10, 20, Exemples::prog_exemple_2());
  EXPECT_EQ(g, Exemples::grille_exemple());
}

// Grids on which no start can be drawn end with an error, never a hang.
TEST(Score, NoStartPossibleIsAnError) {
  const auto plein = SoutienMonde::grille_de({"#####", "#####", "#####", "#####", "#####"});
  const auto etroit = SoutienMonde::grille_de({"##", "..", "##"});
  const auto p = lire_prefixe("Nord");
  Generateur gen(3);
  EXPECT_THROW(score_prog(gen, plein, 5, 5, 1, p), std::invalid_argument);
  EXPECT_THROW(score_prog(gen, etroit, 2, 3, 1, p), std::invalid_argument);
  EXPECT_THROW(score_prog(gen, etroit, 3, 2, 1, p), std::invalid_argument);
  EXPECT_THROW(score_prog(gen, Exemples::grille_exemple(), 11, 10, 1, p), std::invalid_argument);
  EXPECT_THROW(Eval::scoreur_litteral(plein, 1), std::invalid_argument);
  EXPECT_THROW(Eval::scoreur_litteral(etroit, 1), std::invalid_argument);
  EXPECT_THROW(Eval::scoreur_litteral(Eval::grille{}, 1), std::invalid_argument);
  EXPECT_THROW_MSG(
      score_prog(gen, plein, 5, 5, 1, p), std::invalid_argument,
      "score_prog: the grid of 5 x 5 cells has no free interior cell to start a walk from");
  EXPECT_THROW_MSG(score_prog(gen, etroit, 2, 3, 1, p), std::invalid_argument,
                   "score_prog: a grid of 2 x 3 cells has no interior cell (largeur and hauteur "
                   "must be at least 3)");
}

// A single free cell among many walls is found however long the redraws run.
TEST(Score, SingleFreeCellIsFound) {
  Eval::grille g(12, std::vector<int>(12, 1));
  g[7][4] = 0;
  Generateur gen(11);
  EXPECT_EQ(score_prog(gen, g, 12, 12, 50, lire_prefixe("Sud")), 0);
  EXPECT_EQ(Eval::scoreur_litteral(g, 50)(gen, lire_prefixe("Sud")), 0);
}

// The scorer gives what score_prog gives and takes the same draws, and keeps
// its own grid.
TEST(Score, ScorerMatchesScoreProg) {
  Eval::Scoreur scoreur;
  {
    const auto g = Exemples::grille_exemple();
    scoreur = Eval::scoreur_litteral(g, 7);
  }
  const auto g = Exemples::grille_exemple();
  const auto p = Exemples::prog_exemple_2();
  Generateur a(42), b(42);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(scoreur(a, p), score_prog(b, g, 10, 10, 7, p));
  EXPECT_EQ(a.next(), b.next());
}

// Reference records: seed, grid, nb_essais, score, then one more uniform(1000)
// draw, which shows that the score took exactly its own draws.
TEST(Score, ReferenceVectors) {
  std::ifstream f(LONGEMUR_TEST_DATA "/score_prog.txt");
  ASSERT_TRUE(f) << "cannot open " << LONGEMUR_TEST_DATA "/score_prog.txt";
  const auto g = Exemples::grille_exemple();
  std::string ligne;
  int n = 0;
  while (std::getline(f, ligne)) {
    if (ligne.empty() || ligne[0] == '#') continue;
    std::istringstream in(ligne);
    std::uint64_t graine;
    std::string grille_nom, arbre;
    int nb_essais, resultat, apres;
    ASSERT_TRUE(in >> graine >> grille_nom >> nb_essais >> resultat >> apres) << ligne;
    std::getline(in >> std::ws, arbre);
    ASSERT_EQ(grille_nom, "grille_exemple") << ligne;
    Generateur gen(graine);
    EXPECT_EQ(score_prog(gen, g, 10, 10, nb_essais, lire_prefixe(arbre)), resultat) << ligne;
    EXPECT_EQ(gen.uniform(1000), apres) << ligne;
    ++n;
  }
  EXPECT_EQ(n, 24);
}

}  // namespace
