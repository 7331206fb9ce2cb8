#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/prefixe.hpp"
#include "tests/world/rapide_outils.hpp"
#include "world/eval.hpp"
#include "world/exemples.hpp"

namespace {

using Eval::Decisions;
using Eval::resultat;
using Eval::Terrain;

constexpr std::array<resultat, 7> tous_resultats = {
    resultat::Vrai,    resultat::Faux,    resultat::VersNord, resultat::VersOuest,
    resultat::VersEst, resultat::VersSud, resultat::Rien};

bool contient(const Eval::Ensemble& e, std::size_t i) {
  return (e[i / 64] >> (i % 64)) & 1u;
}

// The sensor array of a reading.
Eval::capteurs capteurs_de(std::uint8_t motif) {
  Eval::capteurs c{};
  for (std::size_t k = 0; k < 8; ++k) c[k] = (motif >> k) & 1u;
  return c;
}

// Each reading lies in exactly the set of the result exec_prog gives on it, and
// no set holds a bit beyond the readings.
testing::AssertionResult meme_partition(const Terrain& t, const Typage::Sommet& p) {
  const Decisions d = Eval::table_decisions(t, p);
  for (std::size_t i = 0; i < 256; ++i) {
    const resultat attendu =
        i < t.motifs.size() ? Eval::exec_prog(p, capteurs_de(t.motifs[i])) : resultat::Rien;
    for (const resultat r : tous_resultats) {
      const bool dedans = contient(d[r], i);
      const bool voulu = i < t.motifs.size() && r == attendu;
      if (dedans != voulu)
        return testing::AssertionFailure()
               << Soutien::ecrire_prefixe(p) << ": reading " << i << " result "
               << static_cast<int>(r) << (dedans ? " set" : " missing");
    }
  }
  return testing::AssertionSuccess();
}

// The interpreter's table of cases on a reading with only E a wall.
TEST(Decisions, InterpreterCases) {
  const auto g = SoutienRapide::grille_encombree(7, 30, 30, 350);
  const Terrain t = Eval::fait_terrain(g);
  for (const char* texte : {"Vide",
                            "E",
                            "Si E Ouest Est",
                            "Si N Ouest Est",
                            "Si E Un Est",
                            "Si Vide Ouest Est",
                            "Si Sud Ouest Est",
                            "Ou N Nord",
                            "Ou E Nord",
                            "Et E Nord",
                            "Et N Nord",
                            "Non Et Est N",
                            "Non Non S",
                            "Si Un Zero Nord",
                            "Ou Zero Est",
                            "Ou Un Est",
                            "Et Un Sud",
                            "Et Zero Sud",
                            "Si N Ou Zero Nord Sud",
                            "Si N Ou Un Nord Sud",
                            "Nord",
                            "Zero",
                            "Un"})
    EXPECT_TRUE(meme_partition(t, Soutien::lire_prefixe(texte)));
}

TEST(Decisions, ExampleProgramsOnTheExampleRoom) {
  const Terrain t = Eval::fait_terrain(Exemples::grille_exemple());
  EXPECT_TRUE(meme_partition(t, Exemples::prog_exemple_1()));
  EXPECT_TRUE(meme_partition(t, Exemples::prog_exemple_2()));
  // At (1, 1) the wall follower goes east.
  const auto& motifs = t.motifs;
  std::size_t i = 0;
  while (motifs[i] != 0b00101111) ++i;
  EXPECT_TRUE(contient(Eval::table_decisions(t, Exemples::prog_exemple_1())[resultat::VersEst], i));
}

// Thousands of programs of every origin, on grids whose readings take one word
// (the example room, a furnished room) and three or four (a cluttered grid).
TEST(Decisions, SameAsTheInterpreterOnEveryReading) {
  const auto exemple = Exemples::grille_exemple();
  const auto programmes = SoutienRapide::programmes_varies(11, exemple, 120);
  ASSERT_GE(programmes.size(), 1000u);
  for (const auto& g : {exemple, SoutienRapide::salle_meublee(40, 40),
                        SoutienRapide::grille_encombree(7, 30, 30, 350),
                        SoutienRapide::grille_encombree(8, 14, 12, 250)}) {
    const Terrain t = Eval::fait_terrain(g);
    for (const auto& p : programmes) ASSERT_TRUE(meme_partition(t, p));
  }
}

}  // namespace
