// The configurations shipped under examples/: each is read without complaint,
// states the true count of cells to visit, has an optimal program, and runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/configuration.hpp"
#include "experiment/evolution.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"
#include "world/exemples.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> exemples() {
  std::vector<fs::path> v;
  for (const auto& e : fs::directory_iterator(LONGEMUR_EXAMPLES))
    if (e.is_directory() && fs::exists(e.path() / "configuration"))
      v.push_back(e.path() / "configuration");
  std::sort(v.begin(), v.end());
  return v;
}

TEST(ExemplesLivres, AtLeastThreeFoldersAndTheBuiltInRoomAmongThem) {
  const auto v = exemples();
  EXPECT_GE(v.size(), 3u);
  const fs::path salle = fs::path(LONGEMUR_EXAMPLES) / "salle10" / "configuration";
  ASSERT_TRUE(fs::exists(salle));
  const Experience::parametres p = Experience::lire_configuration(salle.string(), nullptr);
  EXPECT_EQ(p.grille, Exemples::grille_exemple());
  EXPECT_EQ(p.nb_adj, 32);
}

TEST(ExemplesLivres, EachStatesItsTrueCountAndHasAnOptimalProgram) {
  for (const auto& chemin : exemples()) {
    SCOPED_TRACE(chemin.string());
    std::ostringstream avertissements;
    const Experience::parametres p =
        Experience::lire_configuration(chemin.string(), &avertissements);
    EXPECT_EQ(avertissements.str(), "");
    EXPECT_EQ(p.nb_adj, Eval::nb_cases_a_visiter(p.grille));
    // The wall-follower completes its tour from every free interior start, so
    // the optimum can be reached and verified.
    const Typage::prog suiveur = Exemples::prog_exemple_1();
    int departs = 0;
    for (int x = 1; x < p.largeur - 1; ++x)
      for (int y = 1; y < p.hauteur - 1; ++y)
        if (p.grille[x][y] == 0) {
          EXPECT_EQ(Eval::eval_prog(p.grille, x, y, suiveur), p.nb_adj) << x << ',' << y;
          ++departs;
        }
    EXPECT_GT(departs, 0);
  }
}

TEST(ExemplesLivres, EachRunsThroughTwoGenerations) {
  Soutien::RepertoireTemporaire dir;
  for (const auto& chemin : exemples()) {
    SCOPED_TRACE(chemin.string());
    std::string c = Soutien::lit_fichier(chemin);
    const std::size_t k = c.find("nb generations max: ");
    ASSERT_NE(k, std::string::npos);
    c.replace(k, c.find('\n', k) - k, "nb generations max: 2");
    const auto court = dir.ecrit("court", c).string();
    const auto r = SoutienProgrammes::lance_course(Experience::test52, court, 1);
    EXPECT_TRUE(r.sortie.starts_with("Generation  0 : score max=")) << r.sortie.substr(0, 200);
    if (r.generation < 0) {
      EXPECT_NE(r.sortie.find("\nGeneration  1 : "), std::string::npos);
    }
  }
}

// The room of salle10 in the older ten-line layout, for the diagnostics that
// read it: the same header values where the layouts share them, the same grid.
TEST(ExemplesLivres, TheTenLineExampleIsSalle10InTheOlderLayout) {
  const fs::path dossier = fs::path(LONGEMUR_EXAMPLES) / "salle10";
  std::ostringstream avertissements;
  const Experience::ParametresAnciens a = Experience::lire_configuration_ancienne(
      (dossier / "configuration_dix_lignes").string(), {}, &avertissements);
  EXPECT_EQ(avertissements.str(), "");
  const Experience::parametres p =
      Experience::lire_configuration((dossier / "configuration").string(), nullptr);
  EXPECT_EQ((std::vector{a.nb_pgms, a.nb_essais, a.nb_immort, a.nb_part, a.prof, a.type_pgm_init,
                         a.max_gen, a.largeur, a.hauteur, a.nb_adj}),
            (std::vector{p.nb_pgms, p.nb_essais, p.nb_immort, p.nb_part, p.haut_init_max,
                         p.type_pgm_init, p.max_gen, p.largeur, p.hauteur, p.nb_adj}));
  EXPECT_EQ(a.grille, p.grille);
  // The diagnostics of the ten-line layout run through on it.
  Soutien::RepertoireTemporaire dir;
  for (const char* routine : {"test2", "test3", "test6"}) {
    SCOPED_TRACE(routine);
    const auto r = Soutien::lance(
        std::string(LONGEMUR_BIN_DIR) + "/longemur-diag",
        {routine, "--config", (dossier / "configuration_dix_lignes").string(), "--seed", "1"},
        dir.chemin());
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.erreur, "");
    EXPECT_FALSE(r.sortie.empty());
  }
}

// Whole batches of the shipped examples, as the README quotes them: minutes of
// work, so only on demand (--gtest_also_run_disabled_tests).
TEST(ExemplesLivres, DISABLED_WholeBatchOfEachRunsToTheEnd) {
  Soutien::RepertoireTemporaire dir;
  for (const auto& chemin : exemples()) {
    SCOPED_TRACE(chemin.string());
    const auto r =
        Soutien::lance(LONGEMUR_EXE, {"--config", chemin.string(), "--seed", "1"}, dir.chemin());
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.erreur, "");
    EXPECT_TRUE(r.sortie.starts_with("\n----------====test 0====---------\n"));
    EXPECT_NE(r.sortie.find("\n29 | "), std::string::npos);
    EXPECT_TRUE(r.sortie.ends_with(" pgm trouves sur 30 essais"));
  }
}

}  // namespace
