/*
 * Checks exec_prog, which runs a program tree on eight sensor readings and gives a boolean, a move
 * or Rien. Most trees are written as prefix text and read by lire_prefixe, then run on one fixed
 * reading or, for single leaves, on all 256 readings that lecture builds from a mask. The later
 * tests change only the stored heights of a tree, and feed the interpreter with what
 * check_capteurs reads on the example grid.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/generateur.hpp"
#include "tests/support/arbres_aleatoires.hpp"
#include "tests/support/prefixe.hpp"
#include "world/eval.hpp"
#include "world/exemples.hpp"

namespace {

using Eval::capteurs;
using Eval::exec_prog;
using Eval::resultat;
using Soutien::lire_prefixe;

struct Cas {
  std::string arbre;
  resultat attendu;
};

// The eight readings from the low bits of m: entry k is 1 when bit k is set.
capteurs lecture(int m) {
  capteurs c{};
  for (int k = 0; k < 8; ++k) c[k] = (m >> k) & 1;
  return c;
}

// The entries are in the order N, NO, NE, O, E, SO, SE, S, so the 1 at index 4 is E; lecture(16)
// gives the same array.
constexpr capteurs seul_e{0, 0, 0, 0, 1, 0, 0, 0};

TEST(Interprete, ExampleTableWithOnlyEastWall) {
  // In "Non Et Est N" the first operand of Et is a move, so VersEst climbs through Et and Non and
  // N is not run. In "Ou E Nord" E is already true, so the result is Vrai and not the move.
  const std::vector<Cas> cas = {
      {"Vide", resultat::Rien},
      {"E", resultat::Vrai},
      {"Si E Ouest Est", resultat::VersOuest},
      {"Si N Ouest Est", resultat::VersEst},
      {"Si E Un Est", resultat::Rien},
      {"Si Vide Ouest Est", resultat::Rien},
      {"Si Sud Ouest Est", resultat::VersSud},
      {"Ou N Nord", resultat::VersNord},
      {"Ou E Nord", resultat::Vrai},
      {"Et E Nord", resultat::VersNord},
      {"Et N Nord", resultat::Faux},
      {"Non Et Est N", resultat::VersEst},
      {"Non Non S", resultat::Faux},
  };
  for (const auto& c : cas)
    EXPECT_EQ(exec_prog(lire_prefixe(c.arbre), seul_e), c.attendu) << c.arbre;
}

// A move or Rien climbs from any position; Si filters booleans; Ou and Et pass
// their second operand on unfiltered; an operand or branch not needed is not
// run (a Vide there would give Rien).
TEST(Interprete, Consequences) {
  // In "Et Un Ou Zero Non Nord" the move climbs through Non, is passed on by Ou after Zero, then
  // by Et after Un. In "Si Un Ou Un Nord Est" Ou stops at its first Un with Vrai, and Si turns a
  // boolean branch into Rien.
  const std::vector<Cas> cas = {
      {"Si Nord Vide Vide", resultat::VersNord},
      {"Non Ouest", resultat::VersOuest},
      {"Ou Sud Vide", resultat::VersSud},
      {"Et Est Vide", resultat::VersEst},
      {"Et Un Ou Zero Non Nord", resultat::VersNord},
      {"Si Un Zero Est", resultat::Rien},
      {"Si Zero Est Un", resultat::Rien},
      {"Ou Zero Est", resultat::VersEst},
      {"Ou Un Est", resultat::Vrai},
      {"Et Un Sud", resultat::VersSud},
      {"Et Zero Sud", resultat::Faux},
      {"Ou Zero Zero", resultat::Faux},
      {"Et Un Un", resultat::Vrai},
      {"Si Un Ou Zero Nord Est", resultat::VersNord},
      {"Si Un Ou Un Nord Est", resultat::Rien},
      {"Ou Un Vide", resultat::Vrai},
      {"Et Zero Vide", resultat::Faux},
      {"Si Un Est Vide", resultat::VersEst},
      {"Si Zero Vide Ouest", resultat::VersOuest},
      {"Ou Zero Vide", resultat::Rien},
      {"Non Vide", resultat::Rien},
      {"Si Un Si Zero Nord Sud Est", resultat::VersSud},
  };
  for (const auto& c : cas)
    EXPECT_EQ(exec_prog(lire_prefixe(c.arbre), seul_e), c.attendu) << c.arbre;
}

TEST(Interprete, LeavesUnderAllReadings) {
  const std::vector<Cas> fixes = {
      {"Vide", resultat::Rien},   {"Nord", resultat::VersNord}, {"Ouest", resultat::VersOuest},
      {"Est", resultat::VersEst}, {"Sud", resultat::VersSud},   {"Zero", resultat::Faux},
      {"Un", resultat::Vrai},
  };
  // The order must be that of the sensor entries, because name k is compared with bit k of m.
  const std::vector<std::string> capteurs_noms = {"N", "NO", "NE", "O", "E", "SO", "SE", "S"};
  for (int m = 0; m < 256; ++m) {
    const capteurs c = lecture(m);
    for (const auto& f : fixes)
      ASSERT_EQ(exec_prog(lire_prefixe(f.arbre), c), f.attendu) << f.arbre;
    for (int k = 0; k < 8; ++k)
      ASSERT_EQ(exec_prog(lire_prefixe(capteurs_noms[k]), c),
                (m >> k) & 1 ? resultat::Vrai : resultat::Faux)
          << capteurs_noms[k] << " readings " << m;
  }
}

// Indexes 6 and 1 are SE and NO. The values 9 and -1 rule out both a comparison with 1 and a test
// for positive values.
TEST(Interprete, AnyNonZeroEntryIsTrue) {
  EXPECT_EQ(exec_prog(lire_prefixe("SE"), capteurs{0, 0, 0, 0, 0, 0, 9, 0}), resultat::Vrai);
  EXPECT_EQ(exec_prog(lire_prefixe("NO"), capteurs{0, -1, 0, 0, 0, 0, 0, 0}), resultat::Vrai);
}

// Gives each level its own wrong height: from -1000 the children get -3007 and their children
// -9028. The size triples per level, so with a 32-bit int a tree with 14 levels below its root
// would overflow.
void brouille_hauteurs(Typage::Sommet& p, int h) {
  p.haut = h;
  for (int i = 0; i < p.nb_fils(); ++i) brouille_hauteurs(p.enfant(i), h * 3 - 7);
}

// Stored heights are never read: the same tree with heights 1, exact heights
// or nonsense gives the same result under all 256 readings.
TEST(Interprete, HeightsIgnored) {
  // The fixed seed gives the same 200 random trees on each run, so a failure can be repeated.
  Plateforme::Generateur gen(2024);
  std::vector<Typage::prog> arbres;
  arbres.push_back(Exemples::prog_exemple_1());
  arbres.push_back(Exemples::prog_exemple_2());
  for (int i = 0; i < 200; ++i) arbres.push_back(Soutien::arbre_aleatoire(gen, 6));
  for (const auto& a : arbres) {
    // Each variant is a separate copy, so that writing its heights leaves a, the reference, as it
    // was.
    Typage::prog exact = Typage::copie_prog(a);
    // Called only to store the heights; the returned value is not needed.
    Typage::haut_prog(exact);
    Typage::prog absurde = Typage::copie_prog(a);
    brouille_hauteurs(absurde.racine(), -1000);
    for (int m = 0; m < 256; ++m) {
      const capteurs c = lecture(m);
      const resultat r = exec_prog(a, c);
      ASSERT_EQ(exec_prog(exact, c), r);
      ASSERT_EQ(exec_prog(absurde, c), r);
    }
  }
}

TEST(Interprete, ExampleProgramGoesEastAtTopLeftCorner) {
  const auto g = Exemples::grille_exemple();
  capteurs c{};
  // Fills c from the grid, so it must come before exec_prog. At (1, 1) N reads 1 and E reads 0,
  // which makes the first rule, Et Ou N NE Non E, true and selects Est.
  Eval::check_capteurs(1, 1, g, c);
  EXPECT_EQ(exec_prog(Exemples::prog_exemple_1(), c), resultat::VersEst);
}

}  // namespace
