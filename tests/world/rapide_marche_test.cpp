/*
 * Checks that the two fast walkers, MarcheurCases and MarcheurSegments, score a walk as eval_prog
 * does. A grid becomes a Terrain, a program becomes a table with one direction per distinct
 * reading of that terrain, and a walk then needs only the table and a start cell. The table
 * indexes are positions in t.motifs, so a table must be used with the terrain it was built from.
 */
#include "world/rapide_marche.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "tests/support/prefixe.hpp"
#include "tests/world/outils.hpp"
#include "tests/world/rapide_outils.hpp"
#include "world/eval.hpp"
#include "world/exemples.hpp"

namespace {

using Eval::Rapide::Directions;

// The direction table of p on t: 0 stop, 1 to 4 the moves in resultat order.
Directions directions_de(const Eval::Terrain& t, const Typage::Sommet& p) {
  const Eval::Decisions d = Eval::table_decisions(t, p);
  // Starts at zero, so a reading whose result is a boolean or Rien stays at stop.
  Directions dir{};
  // The order fixes the codes: north 1, west 2, east 3, south 4.
  const Eval::resultat mouvements[4] = {Eval::resultat::VersNord, Eval::resultat::VersOuest,
                                        Eval::resultat::VersEst, Eval::resultat::VersSud};
  // Reading i is bit i % 64 of word i / 64, so reading 70 is bit 6 of word 1. A reading has a
  // single result, so at most one of the four moves writes dir[i].
  for (std::size_t i = 0; i < t.motifs.size(); ++i)
    for (std::uint8_t m = 0; m < 4; ++m)
      if ((d[mouvements[m]][i / 64] >> (i % 64)) & 1u) dir[i] = static_cast<std::uint8_t>(m + 1);
  return dir;
}

// Both walks against eval_prog from every free interior cell, one walker per
// grid so that the stamps carry from walk to walk.
void compare(const Eval::grille& g, const Genetique::Population& programmes) {
  const Eval::Terrain t = Eval::fait_terrain(g);
  Eval::Rapide::MarcheurCases cases(t);
  Eval::Rapide::MarcheurSegments segments(t);
  for (const auto& p : programmes) {
    const Directions dir = directions_de(t, p);
    for (const std::int32_t c : t.departs) {
      // Cells are numbered column by column: with hauteur 10, cell 36 is (3, 6).
      const int x = c / t.hauteur, y = c % t.hauteur;
      const int attendu = Eval::eval_prog(g, x, y, p);
      // A failed ASSERT only leaves compare; the calling test goes on with its next grid.
      ASSERT_EQ(cases.marche(dir, c), attendu)
          << "cells: " << Soutien::ecrire_prefixe(p) << " from (" << x << ", " << y << ")";
      ASSERT_EQ(segments.marche(dir, c), attendu)
          << "segments: " << Soutien::ecrire_prefixe(p) << " from (" << x << ", " << y << ")";
    }
  }
}

TEST(MarcheRapide, WallFollowerFromEveryCell) {
  const auto g = Exemples::grille_exemple();
  const Eval::Terrain t = Eval::fait_terrain(g);
  const Directions dir = directions_de(t, Exemples::prog_exemple_1());
  Eval::Rapide::MarcheurSegments segments(t);
  // 32 is the number of cells to visit in the example room, so the wall follower reaches them all
  // from any start.
  for (const std::int32_t c : t.departs) EXPECT_EQ(segments.marche(dir, c), 32);
}

TEST(MarcheRapide, BothWalksAreTheLiteralWalk) {
  const auto exemple = Exemples::grille_exemple();
  compare(exemple, SoutienRapide::programmes_varies(31, exemple, 200));
  // A smaller n than above, because each program walks from every free cell: 28 * 18 = 504 starts
  // in the first room alone.
  const auto programmes = SoutienRapide::programmes_varies(32, exemple, 12);
  compare(SoutienRapide::salle(30, 20), programmes);
  compare(SoutienRapide::salle_meublee(40, 40), programmes);
  compare(SoutienRapide::grille_encombree(12, 25, 25, 300), programmes);
  // Some free border cells touch free interior ones, such as (0, 1) beside (1, 1); both walkers
  // must refuse to enter them.
  compare(SoutienMonde::grille_de({"#.#.#.#", "..#...#", "#.....#", "#...#..", "#.#.#.#"}),
          programmes);
}

// Straight lines in every direction, turns back into entered runs, and
// re-entries of the start cell from each side.
TEST(MarcheRapide, HandWrittenWalksInARoom) {
  // In the 9 by 7 room, "Si E Sud Est" from (1, 1) runs east to (7, 1), then south to (7, 5),
  // where the wall refuses the next move: 6 + 4 = 10 points.
  const Genetique::Population programmes = [] {
    Genetique::Population v;
    for (const char* texte :
         {"Nord", "Sud", "Est", "Ouest", "Si E Sud Est", "Si S Ouest Sud", "Si O Nord Ouest",
          "Si N Est Nord", "Si Et N E Sud Si Et S E Ouest Si Et S O Nord Si Et N O Est Est",
          "Si Non E Est Nord", "Si Ou N S Est Sud", "Si NE Ouest Si SO Est Nord"})
      v.push_back(Soutien::lire_prefixe(texte));
    return v;
  }();
  compare(SoutienRapide::salle(9, 7), programmes);
  compare(SoutienRapide::salle_meublee(23, 17), programmes);
}

}  // namespace
