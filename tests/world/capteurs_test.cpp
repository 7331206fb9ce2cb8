#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "tests/world/outils.hpp"
#include "world/eval.hpp"
#include "world/exemples.hpp"

namespace {

using Eval::capteurs;
using SoutienMonde::grille_de;

capteurs lire(const Eval::grille& g, int x, int y) {
  capteurs c;
  c.fill(7);  // every entry must be overwritten
  Eval::check_capteurs(x, y, g, c);
  return c;
}

TEST(Capteurs, ExampleGridReadings) {
  const auto g = Exemples::grille_exemple();
  // Order N, NO, NE, O, E, SO, SE, S.
  EXPECT_EQ(lire(g, 1, 1), (capteurs{1, 1, 1, 1, 0, 1, 0, 0}));
  EXPECT_EQ(lire(g, 3, 6), (capteurs{0, 0, 0, 0, 0, 0, 1, 0}));  // only the block at (4, 7)
  EXPECT_EQ(lire(g, 4, 4), (capteurs{0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(lire(g, 6, 8), (capteurs{0, 1, 0, 1, 0, 1, 1, 1}));
}

// Each entry reads its own neighbour: one wall at a time around (2, 2).
TEST(Capteurs, EachEntryReadsItsNeighbour) {
  const std::pair<int, int> voisins[8] = {{2, 1}, {1, 1}, {3, 1}, {1, 2},
                                          {3, 2}, {1, 3}, {3, 3}, {2, 3}};
  for (int k = 0; k < 8; ++k) {
    auto g = grille_de({"#####", "#...#", "#...#", "#...#", "#####"});
    g[voisins[k].first][voisins[k].second] = 1;
    capteurs attendu{};
    attendu[k] = 1;
    EXPECT_EQ(lire(g, 2, 2), attendu) << "entry " << k;
  }
}

TEST(Capteurs, OwnCellNeverRead) {
  auto g = grille_de({"#####", "#...#", "#...#", "#...#", "#####"});
  const capteurs avant = lire(g, 2, 2);
  g[2][2] = 1;
  EXPECT_EQ(lire(g, 2, 2), avant);
  EXPECT_EQ(avant, (capteurs{}));
}

// Values other than 0 and 1 are copied as they are and count as walls.
TEST(Capteurs, OtherValuesAreWalls) {
  const auto g = grille_de({"#####", "#5..#", "#...#", "#..9#", "#####"});
  EXPECT_EQ(lire(g, 2, 2), (capteurs{0, 5, 0, 0, 0, 0, 9, 0}));
  EXPECT_TRUE(Eval::a_visiter(g, 2, 2));
  EXPECT_FALSE(Eval::a_visiter(g, 1, 1));  // not a free cell
  EXPECT_EQ(Eval::nb_cases_a_visiter(g), 7);
}

TEST(CasesAVisiter, DiagonalWallCounts) {
  const auto g = Exemples::grille_exemple();
  EXPECT_TRUE(Eval::a_visiter(g, 3, 6));   // block at its south-east only
  EXPECT_TRUE(Eval::a_visiter(g, 6, 6));   // block at its south-west only
  EXPECT_FALSE(Eval::a_visiter(g, 2, 6));  // two columns away
  EXPECT_FALSE(Eval::a_visiter(g, 4, 7));  // a wall is never a cell to visit
}

TEST(CasesAVisiter, ExampleGridHasTheListed32) {
  const auto g = Exemples::grille_exemple();
  std::set<std::pair<int, int>> attendu = {{3, 6}, {4, 6}, {5, 6}, {6, 6}, {3, 7}, {6, 7}};
  for (int i = 1; i <= 8; ++i) {
    attendu.insert({1, i});
    attendu.insert({8, i});
  }
  for (int x = 2; x <= 7; ++x) attendu.insert({x, 1});
  for (int x : {2, 3, 6, 7}) attendu.insert({x, 8});
  ASSERT_EQ(attendu.size(), 32u);
  std::set<std::pair<int, int>> obtenu;
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 10; ++y)
      if (Eval::a_visiter(g, x, y)) obtenu.insert({x, y});
  EXPECT_EQ(obtenu, attendu);
  EXPECT_EQ(Eval::nb_cases_a_visiter(g), 32);
}

// Outside the grid counts as wall, so a free border cell is to visit and no read leaves the grid.
TEST(CasesAVisiter, SafeOnTheBorderOfAnyGrid) {
  const auto g = grille_de({"...", "...", "..."});
  EXPECT_TRUE(Eval::a_visiter(g, 0, 0));
  EXPECT_FALSE(Eval::a_visiter(g, 1, 1));
  EXPECT_FALSE(Eval::a_visiter(g, -1, 5));
  EXPECT_EQ(Eval::nb_cases_a_visiter(g), 0);  // interior cells only
  EXPECT_EQ(Eval::nb_cases_a_visiter(Eval::grille{}), 0);
}

}  // namespace
