// The report of optimal programs: which programs it prints, the check from
// every free interior cell, and the simplified form.
#include "experiment/rapport_optimal.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "experiment/configuration.hpp"
#include "tests/support/prefixe.hpp"
#include "trees/util.hpp"
#include "world/exemples.hpp"

namespace {

// The run's data on the example room, with nb_essais 5.
Experience::parametres salle(int nb_adj = 32) {
  Experience::parametres p;
  p.nb_essais = 5;
  p.largeur = 10;
  p.hauteur = 10;
  p.nb_adj = nb_adj;
  p.grille = Exemples::grille_exemple();
  return p;
}

std::string rapport(const Experience::parametres& p, const std::vector<int>& scores, int i,
                    const Typage::prog& pgm) {
  std::ostringstream out;
  Experience::aff_optimal(p, scores, i, pgm, out);
  return out.str();
}

TEST(AffOptimal, ScoreOtherThanTheOptimumPrintsNothing) {
  const Experience::parametres p = salle();
  const Typage::prog pgm = Exemples::prog_exemple_1();
  EXPECT_EQ(rapport(p, {160, 159, 161}, 1, pgm), "");
  EXPECT_EQ(rapport(p, {160, 159, 161}, 2, pgm), "");
  EXPECT_NE(rapport(p, {160, 159, 161}, 0, pgm), "");
}

TEST(AffOptimal, CompleteProgramIsCheckedThenSimplified) {
  const Experience::parametres p = salle();
  const Typage::prog pgm = Exemples::prog_exemple_1();
  const std::string attendu = "-------------------\n" + Util::texte(pgm) +
                              "Verification du programme optimal\nOK\nVersion simplifiee\n" +
                              Util::texte(Util::simpl_prog(pgm));
  EXPECT_EQ(rapport(p, {0, 160}, 1, pgm), attendu);
}

TEST(AffOptimal, EveryFailingStartIsNamedByIncreasingXThenY) {
  // Est alone walks east to the first wall and never enters 32 cells, so every
  // one of the 60 free interior starts is named, in order.
  const Experience::parametres p = salle();
  const Typage::prog pgm = Typage::feuille(Typage::Elt::Est);
  const std::string texte = rapport(p, {160}, 0, pgm);
  std::ostringstream attendu;
  attendu << "-------------------\n(est)\nVerification du programme optimal\n";
  for (int x = 1; x <= 8; ++x)
    for (int y = 1; y <= 8; ++y)
      if (p.grille[x][y] == 0)
        attendu << "Parcours non complet a la position (" << x << ',' << y << ")\n";
  attendu << "Programme non optimal\nVersion simplifiee incorrecte...\n(est)\n";
  EXPECT_EQ(texte, attendu.str());
}

TEST(AffOptimal, AWalkAboveNbAdjFailsLikeOneBelow) {
  // With nb_adj 31 the complete walks (32 points) fail everywhere.
  const Experience::parametres p = salle(31);
  const std::string texte = rapport(p, {155}, 0, Exemples::prog_exemple_1());
  int lignes_echec = 0;
  for (std::size_t k = texte.find("Parcours"); k != std::string::npos;
       k = texte.find("Parcours", k + 1))
    ++lignes_echec;
  EXPECT_EQ(lignes_echec, 60);
  EXPECT_NE(texte.find("Programme non optimal\nVersion simplifiee incorrecte...\n"),
            std::string::npos);
}

TEST(AffOptimal, PartialFailureListsOnlyTheFailingStarts) {
  // The cells listed must be exactly those whose walk does not earn nb_adj.
  // Est with nb_adj 7 completes from (1, 1) only (the whole of row 1).
  struct Cas {
    const char* prefixe;
    int nb_adj;
  };
  bool mixte = false;
  for (const Cas c :
       {Cas{"Est", 7}, Cas{"Si E Ouest Est", 32}, Cas{"Si N Est Si E Sud Si S Ouest Nord", 32}}) {
    const Experience::parametres p = salle(c.nb_adj);
    const Typage::prog pgm = Soutien::lire_prefixe(c.prefixe);
    std::ostringstream attendu;
    int reussis = 0, echecs = 0;
    for (int x = 1; x <= 8; ++x)
      for (int y = 1; y <= 8; ++y) {
        if (p.grille[x][y] != 0) continue;
        if (Eval::eval_prog(p.grille, x, y, pgm) != c.nb_adj) {
          attendu << "Parcours non complet a la position (" << x << ',' << y << ")\n";
          ++echecs;
        } else {
          ++reussis;
        }
      }
    mixte = mixte || (reussis > 0 && echecs > 0);
    attendu << (echecs == 0 ? "OK\n" : "Programme non optimal\n");
    const std::string texte = rapport(p, {5 * c.nb_adj}, 0, pgm);
    const std::string titre = "Verification du programme optimal\n";
    const auto debut = texte.find(titre);
    ASSERT_NE(debut, std::string::npos);
    EXPECT_EQ(texte.substr(debut + titre.size(), attendu.str().size()), attendu.str()) << c.prefixe;
  }
  EXPECT_TRUE(mixte) << "no case completes from some starts and fails from others";
}

TEST(AffOptimal, BorderCellsAreNeverStarts) {
  // A free cell on the border (a door in the west wall at (0, 4)) is not a start.
  Experience::parametres p = salle();
  p.grille[0][4] = 0;
  const std::string texte = rapport(p, {160}, 0, Typage::feuille(Typage::Elt::Nord));
  EXPECT_EQ(texte.find("(0,"), std::string::npos);
  EXPECT_NE(texte.find("(1,1)"), std::string::npos);
}

}  // namespace
