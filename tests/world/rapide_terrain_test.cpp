#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/exceptions.hpp"
#include "tests/world/outils.hpp"
#include "tests/world/rapide_outils.hpp"
#include "world/eval.hpp"
#include "world/exemples.hpp"

namespace {

using Eval::fait_terrain;
using Eval::Terrain;

std::uint8_t motif_de(const Terrain& t, int x, int y) {
  return t.motifs[t.motif[static_cast<std::size_t>(t.cellule(x, y))]];
}

// Bit k of a reading is sensor entry k: N, NO, NE, O, E, SO, SE, S.
TEST(Terrain, ReadingsOfTheExampleRoom) {
  const Terrain t = fait_terrain(Exemples::grille_exemple());
  EXPECT_EQ(t.largeur, 10);
  EXPECT_EQ(t.hauteur, 10);
  EXPECT_EQ(motif_de(t, 1, 1), 0b00101111);  // N, NO, NE, O, SO
  EXPECT_EQ(motif_de(t, 3, 6), 0b01000000);  // SE only: the block at (4, 7)
  EXPECT_EQ(motif_de(t, 5, 4), 0);
  EXPECT_EQ(t.motifs[0], motif_de(t, 1, 1));  // first appearance by x, then y
  EXPECT_EQ(t.departs.size(), 60u);           // 64 interior cells, 4 of them the block
  int a_visiter = 0;
  for (const auto v : t.a_visiter) a_visiter += v;
  EXPECT_EQ(a_visiter, 32);
  EXPECT_EQ(std::set<std::uint8_t>(t.motifs.begin(), t.motifs.end()).size(), t.motifs.size());
}

// Every free interior cell of any grid: its reading is the one check_capteurs
// gives, its start rank points back to it, and walls have no rank.
TEST(Terrain, AgreesWithTheSensorsEverywhere) {
  for (const auto& g : {Exemples::grille_exemple(), SoutienRapide::salle_meublee(23, 17),
                        SoutienRapide::grille_encombree(7, 30, 30, 350)}) {
    const Terrain t = fait_terrain(g);
    for (int x = 1; x < t.largeur - 1; ++x)
      for (int y = 1; y < t.hauteur - 1; ++y) {
        const int rang = t.rang_depart[static_cast<std::size_t>((x - 1) * (t.hauteur - 2) + y - 1)];
        if (g[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] != 0) {
          EXPECT_EQ(rang, -1);
          EXPECT_FALSE(t.libre(x, y));
          continue;
        }
        ASSERT_GE(rang, 0);
        EXPECT_TRUE(t.libre(x, y));
        EXPECT_EQ(t.departs[static_cast<std::size_t>(rang)], t.cellule(x, y));
        Eval::capteurs c{};
        Eval::check_capteurs(x, y, g, c);
        unsigned m = 0;
        for (int k = 0; k < 8; ++k)
          if (c[static_cast<std::size_t>(k)] != 0) m |= 1u << k;
        EXPECT_EQ(motif_de(t, x, y), m) << x << "," << y;
        EXPECT_EQ(t.a_visiter[static_cast<std::size_t>(t.cellule(x, y))] != 0,
                  Eval::a_visiter(g, x, y));
      }
  }
}

TEST(Terrain, ManyReadingsTakeSeveralWords) {
  const Terrain t = fait_terrain(SoutienRapide::grille_encombree(7, 30, 30, 350));
  EXPECT_GT(t.motifs.size(), 128u);
  EXPECT_LE(t.motifs.size(), 256u);
}

// A free border cell is never a start and never enterable, as in the literal walk.
TEST(Terrain, FreeBorderCellIsNotEnterable) {
  const auto g = SoutienMonde::grille_de({"##.##", "#...#", "..#.#", "#####"});
  const Terrain t = fait_terrain(g);
  EXPECT_FALSE(t.libre(2, 0));
  EXPECT_FALSE(t.libre(0, 2));
  EXPECT_TRUE(t.libre(1, 2));
  EXPECT_EQ(t.departs.size(), 5u);
}

TEST(Terrain, RejectsGridsWithoutAStart) {
  const std::vector<std::pair<Eval::grille, std::string>> cas = {
      {Eval::grille{}, "has no interior cell"},
      {SoutienMonde::grille_de({"####", "####"}), "has no interior cell"},
      {SoutienMonde::grille_de({"####", "####", "####"}), "no free interior cell"},
      {Eval::grille{{1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1}},
       "column 1 holds 4 cells, column 0 holds 3"},
  };
  for (const auto& [g, message] : cas) {
    EXPECT_THROW_MSG_HAS((void)fait_terrain(g), std::invalid_argument, message);
  }
}

}  // namespace
