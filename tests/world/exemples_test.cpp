/*
 * Pins the example grid and the two example programs to values written out by hand: the grid cell
 * by cell, the programs as prefix text, and their walk scores from the cells inside the walls. The
 * score tests run eval_prog on the same grid, so a change to that grid or to either program shows
 * up there too.
 */
#include "world/exemples.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/prefixe.hpp"
#include "tests/world/outils.hpp"
#include "world/eval.hpp"

namespace {

TEST(Exemples, GridRowByRow) {
  const auto attendu = SoutienMonde::grille_de({
      "##########",
      "#........#",
      "#........#",
      "#........#",
      "#........#",
      "#........#",
      "#........#",
      "#...##...#",
      "#...##...#",
      "##########",
  });
  EXPECT_EQ(Exemples::grille_exemple(), attendu);
}

// init_grille replaces every column, whatever it held before.
TEST(Exemples, InitGrilleReplacesEveryColumn) {
  Eval::grille g(10);
  // Column x starts with x + 3 sevens, so the lengths run from 3 to 12 and only column 7 already
  // has the right one. Keeping an old length or value would fail the comparison.
  for (int x = 0; x < 10; ++x) g[x].assign(x + 3, 7);
  Exemples::init_grille(g);
  EXPECT_EQ(g, Exemples::grille_exemple());
  Eval::grille trop_etroite(9, std::vector<int>(10, 0));
  EXPECT_THROW(Exemples::init_grille(trop_etroite), std::invalid_argument);
}

// Checks p and then each subtree; the element name in the message tells which node failed.
void hauteurs_toutes_a_un(const Typage::Sommet& p) {
  EXPECT_EQ(p.haut, 1) << Typage::nom(p.elt);
  for (int i = 0; i < p.nb_fils(); ++i) hauteurs_toutes_a_un(p.enfant(i));
}

TEST(Exemples, ProgramsTreesAndStoredHeights) {
  // Both programs share their first and last rules and differ only in the middle one: Non S Sud
  // against Non E Nord.
  const std::string regle1 = "Et Ou N NE Non E Est ";
  const std::string regle3 = "Si Et Ou S SO Non O Ouest Nord";
  EXPECT_EQ(Soutien::ecrire_prefixe(Exemples::prog_exemple_1()),
            "Si " + regle1 + "Si Et Ou E SE Non S Sud " + regle3);
  EXPECT_EQ(Soutien::ecrire_prefixe(Exemples::prog_exemple_2()),
            "Si " + regle1 + "Si Et Ou E SE Non E Nord " + regle3);
  for (auto fabrique : {Exemples::prog_exemple_1, Exemples::prog_exemple_2}) {
    auto p = fabrique();
    // Comes before haut_prog, since that call also stores exact heights in the tree.
    hauteurs_toutes_a_un(p);
    // The deepest path has six levels: Si, Si, Si, Et, Ou, S.
    EXPECT_EQ(Typage::haut_prog(p), 6);
  }
}

TEST(Exemples, FirstProgramScores32FromEveryFreeCell) {
  const auto g = Exemples::grille_exemple();
  const auto p = Exemples::prog_exemple_1();
  int libres = 0;
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y) {
      // The 2 x 2 block takes 4 of the 64 interior cells, which leaves the 60 counted below.
      const bool bloc = (x == 4 || x == 5) && (y == 7 || y == 8);
      EXPECT_EQ(Eval::eval_prog(g, x, y, p), bloc ? 0 : 32) << "(" << x << ", " << y << ")";
      libres += bloc ? 0 : 1;
    }
  EXPECT_EQ(libres, 60);
}

TEST(Exemples, SecondProgramWalkScores) {
  // Row y = 1 to 8, column x = 1 to 8.
  const int attendu[8][8] = {
      {7, 6, 5, 4, 3, 2, 1, 0},  {8, 7, 6, 5, 4, 3, 2, 1},  {9, 7, 6, 5, 4, 3, 2, 2},
      {10, 7, 6, 5, 4, 3, 2, 3}, {11, 7, 6, 5, 4, 3, 2, 4}, {12, 7, 6, 5, 6, 7, 2, 5},
      {13, 7, 7, 0, 0, 8, 2, 6}, {14, 7, 8, 0, 0, 9, 2, 3},
  };
  const auto g = Exemples::grille_exemple();
  const auto p = Exemples::prog_exemple_2();
  // attendu is indexed row first, unlike the grid's g[x][y]: the start (1, 8) reads attendu[7][0],
  // 14.
  for (int y = 1; y <= 8; ++y)
    for (int x = 1; x <= 8; ++x)
      EXPECT_EQ(Eval::eval_prog(g, x, y, p), attendu[y - 1][x - 1]) << "(" << x << ", " << y << ")";
}

}  // namespace
