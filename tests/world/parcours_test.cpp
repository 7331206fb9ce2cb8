#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/prefixe.hpp"
#include "tests/world/outils.hpp"
#include "world/eval.hpp"
#include "world/exemples.hpp"

namespace {

using Eval::eval_prog;
using Soutien::lire_prefixe;
using SoutienMonde::grille_de;

struct Marche {
  std::string arbre;
  int x, y;
  int attendu;
};

TEST(Parcours, WalksOnTheExampleGrid) {
  const std::vector<Marche> cas = {
      {"Nord", 2, 1, 0},            // the first move, into the wall (2, 0), is refused
      {"Nord", 2, 5, 1},            // (2, 4) to (2, 1); only (2, 1) is to visit
      {"Est", 1, 1, 7},             // (2, 1) to (8, 1)
      {"Si E Ouest Est", 7, 3, 1},  // (8, 3), back into the unmarked start, then refused
      {"Ouest", 8, 6, 5},           // along row 6 past the block: (3..6, 6) and (1, 6)
      {"Sud", 3, 1, 3},             // (3, 2) to (3, 8): (3, 6), (3, 7), (3, 8) to visit
      {"Nord", 4, 7, 0},            // a start on a wall: no walk
  };
  const auto g = Exemples::grille_exemple();
  for (const auto& c : cas)
    EXPECT_EQ(eval_prog(g, c.x, c.y, lire_prefixe(c.arbre)), c.attendu)
        << c.arbre << " from (" << c.x << ", " << c.y << ")";
}

TEST(Parcours, NoMoveFirstScoresZeroEverywhere) {
  const auto g = Exemples::grille_exemple();
  for (const char* arbre : {"Vide", "Zero", "Un", "N", "SE", "Non S", "Si E Un Zero"}) {
    const auto p = lire_prefixe(arbre);
    for (int x = 1; x <= 8; ++x)
      for (int y = 1; y <= 8; ++y) ASSERT_EQ(eval_prog(g, x, y, p), 0) << arbre;
  }
}

// The sensors never show the trail, neither to the program nor to the score.
TEST(Parcours, SensorsComeFromTheGridNotTheTrail) {
  const auto g = Exemples::grille_exemple();
  // At the re-entered start (7, 3), (8, 3) still looks free: the program
  // decides east and the working copy refuses. A visible trail would send it west.
  EXPECT_EQ(eval_prog(g, 7, 3, lire_prefixe("Si E Ouest Est")), 1);
  // East along row 3, each cell has the trail at its west; only (8, 3) scores.
  EXPECT_EQ(eval_prog(g, 2, 3, lire_prefixe("Est")), 1);
  // The wall-follower re-enters its start (1, 1) as the 32nd point.
  EXPECT_EQ(eval_prog(g, 1, 1, Exemples::prog_exemple_1()), 32);
}

TEST(Parcours, CallersGridUnchanged) {
  const auto g = Exemples::grille_exemple();
  const auto p = Exemples::prog_exemple_1();
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y) eval_prog(g, x, y, p);
  EXPECT_EQ(g, Exemples::grille_exemple());
}

// Other values than 0 and 1 stop a move and make a start score 0, like walls.
TEST(Parcours, OtherValuesAreWalls) {
  const auto g = grille_de({"#####", "#...#", "#.7.#", "#...#", "#####"});
  EXPECT_EQ(eval_prog(g, 2, 3, lire_prefixe("Nord")), 0);
  EXPECT_EQ(eval_prog(g, 2, 2, lire_prefixe("Nord")), 0);
  EXPECT_EQ(eval_prog(g, 1, 3, lire_prefixe("Est")), 2);  // (2, 3), (3, 3)
}

// A start outside the interior scores 0, and the border is a wall for moves
// even where the grid leaves it free, so no walk reads or writes outside.
TEST(Parcours, NeverLeavesTheInterior) {
  const auto g = grille_de({".....", ".....", "...#.", ".....", "....."});
  // North from (2, 3): (2, 2) and (2, 1) see the wall (3, 2) and score; the
  // free border cell (2, 0) is refused (entering it would score a third point).
  EXPECT_EQ(eval_prog(g, 2, 3, lire_prefixe("Nord")), 2);
  EXPECT_EQ(eval_prog(g, 1, 1, lire_prefixe("Est")), 2);  // (2, 1), (3, 1); (4, 1) refused
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{
           {0, 0}, {0, 2}, {4, 2}, {2, 4}, {-1, 2}, {2, -1}, {5, 2}, {2, 5}, {100, 100}})
    EXPECT_EQ(eval_prog(g, x, y, lire_prefixe("Est")), 0) << x << ", " << y;
  EXPECT_EQ(eval_prog(Eval::grille{}, 0, 0, lire_prefixe("Est")), 0);
  EXPECT_EQ(eval_prog(grille_de({"..", ".."}), 1, 1, lire_prefixe("Est")), 0);
}

TEST(Parcours, RaggedGridRejected) {
  Eval::grille g = grille_de({"#####", "#...#", "#...#", "#...#", "#####"});
  g[4].pop_back();
  EXPECT_THROW(eval_prog(g, 2, 2, lire_prefixe("Est")), std::invalid_argument);
}

}  // namespace
