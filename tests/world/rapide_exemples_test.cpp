// The fast scoring against the literal one on the grids of the shipped examples.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "experiment/configuration.hpp"
#include "platform/generateur.hpp"
#include "tests/support/prefixe.hpp"
#include "tests/world/rapide_outils.hpp"
#include "world/eval.hpp"

namespace {

std::vector<std::filesystem::path> configurations() {
  std::vector<std::filesystem::path> v;
  for (const auto& d : std::filesystem::directory_iterator(LONGEMUR_EXAMPLES))
    if (std::filesystem::exists(d.path() / "configuration"))
      v.push_back(d.path() / "configuration");
  return v;
}

// From every free interior cell, and over a population in index order with the
// configured number of walks: same walks, same scores, same draws.
TEST(ScoreRapideExemples, SameAsTheLiteralScoringOnEveryShippedGrid) {
  const auto chemins = configurations();
  ASSERT_FALSE(chemins.empty());
  std::uint64_t graine = 40;
  for (const auto& chemin : chemins) {
    SCOPED_TRACE(chemin.string());
    const Experience::parametres p = Experience::lire_configuration(chemin.string(), nullptr);
    const auto& g = p.grille;
    const auto programmes = SoutienRapide::programmes_varies(++graine, g, 40);
    Eval::ScoreurRapide rapide(g, p.nb_essais);
    for (const auto& pgm : programmes)
      for (int x = 1; x < p.largeur - 1; ++x)
        for (int y = 1; y < p.hauteur - 1; ++y)
          ASSERT_EQ(rapide.marche(pgm, x, y), Eval::eval_prog(g, x, y, pgm))
              << Soutien::ecrire_prefixe(pgm) << " from (" << x << ", " << y << ")";
    Plateforme::Generateur a(graine), b(graine);
    for (const auto& pgm : programmes)
      ASSERT_EQ(rapide(a, pgm), Eval::score_prog(b, g, p.largeur, p.hauteur, p.nb_essais, pgm));
    EXPECT_EQ(a.next(), b.next());
  }
}

}  // namespace
