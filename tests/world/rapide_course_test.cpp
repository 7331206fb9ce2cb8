// Whole seeded runs and a whole batch print the same bytes with the fast and
// the literal scorer.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "experiment/contexte.hpp"
#include "experiment/evolution.hpp"
#include "experiment/lot.hpp"
#include "platform/generateur.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "trees/typage.hpp"
#include "world/eval.hpp"

namespace {

// The shipped configuration at examples/nom with the header lines 1 to 8
// replaced, written to a file of dossier.
std::string configuration(const Soutien::RepertoireTemporaire& dossier, const std::string& nom,
                          const std::string& entetes) {
  std::istringstream f(
      Soutien::lit_fichier(std::filesystem::path(LONGEMUR_EXAMPLES) / nom / "configuration"));
  std::string ligne;
  // The empty body is enough: getline itself moves f past each header line. The counter is tested
  // first, so the ninth line is still unread when the loop ends.
  for (int i = 0; i < 8 && std::getline(f, ligne); ++i) {
  }
  std::ostringstream s;
  // Copies the rest of f unchanged, so entetes has to bring exactly eight lines, the last one
  // ended by a newline, for the kept lines to stay in their places.
  s << entetes << f.rdbuf();
  return dossier.ecrit(nom, s.str()).string();
}

// Builds the eight header lines that configuration puts before the kept part. Only the population
// size, the number of immortals and the generation limit vary.
std::string entetes(int nb_pgms, int nb_immort, int max_gen) {
  return "nb de pgms: " + std::to_string(nb_pgms) +
         "\nnb d essais: 5\nnb d immortels: " + std::to_string(nb_immort) +
         "\nnb de participants: 7\nhauteur init max: 5\nhauteur max: 12\ntype pgm init: 2\n"
         "nb generations max: " +
         std::to_string(max_gen) + "\n";
}

// Runs corps on a new Contexte and returns what it wrote. Both random sources start from graine,
// so two calls that differ only in scoreur must return the same text; a scorer that took one draw
// more or less would shift the draws after it.
template <typename Corps>
std::string sortie(const std::string& chemin, std::uint64_t graine,
                   Experience::FabriqueScoreur scoreur, Corps corps) {
  // ctx keeps a pointer to this local stream, so the text is taken out as a string before the
  // function ends.
  std::ostringstream out;
  Experience::Contexte ctx;
  ctx.gen.graine(graine);
  ctx.graines = Plateforme::source_suite(graine);
  ctx.configuration = chemin;
  ctx.out = &out;
  ctx.scoreur = scoreur;
  corps(ctx);
  return out.str();
}

// A small room where some runs of the batch find optimal programs, so that
// the reports and their verification are compared too; written to a file of dossier.
std::string petite_salle(const Soutien::RepertoireTemporaire& dossier) {
  // The interior is 4 by 3 cells, and all but the middle two touch a wall, which agrees with the
  // 10 on the last header line before the grid.
  const std::string texte =
      "nb de pgms: 100\nnb d essais: 5\nnb d immortels: 10\nnb de participants: 7\n"
      "hauteur init max: 5\nhauteur max: 12\ntype pgm init: 2\nnb generations max: 10\n"
      "largeur(x): 6\nhauteur(y): 5\nnb cases adj: 10\n"
      "1 1 1 1 1 1 \n1 0 0 0 0 1 \n1 0 0 0 0 1 \n1 0 0 0 0 1 \n1 1 1 1 1 1 \n";
  return dossier.ecrit("petite_salle", texte).string();
}

TEST(CourseRapide, SeededBatchesPrintTheSameBytes) {
  auto lot = [](Experience::Contexte& ctx) { Experience::test53(ctx); };
  const Soutien::RepertoireTemporaire dossier;
  const std::string salle10 = configuration(dossier, "salle10", entetes(100, 10, 10));
  EXPECT_EQ(sortie(salle10, 53, Eval::scoreur_rapide, lot),
            sortie(salle10, 53, Eval::scoreur_litteral, lot));

  const std::string petite = petite_salle(dossier);
  // Kept in a variable because it is both the reference for the fast run and the text searched
  // below.
  const std::string litterale = sortie(petite, 5, Eval::scoreur_litteral, lot);
  EXPECT_EQ(sortie(petite, 5, Eval::scoreur_rapide, lot), litterale);
  // Without an optimal program in the output, the comparison above would pass without covering the
  // reports.
  EXPECT_NE(litterale.find("Programme(s) optimal(s) trouve(s)"), std::string::npos);
  EXPECT_NE(litterale.find("pgm trouves sur 30 essais"), std::string::npos);
}

TEST(CourseRapide, SeededRunsOnTheShippedGridsPrintTheSameBytes) {
  const Soutien::RepertoireTemporaire dossier;
  for (const char* nom : {"salle10", "couloir", "grande_salle"}) {
    const std::string chemin = configuration(dossier, nom, entetes(200, 20, 15));
    for (const std::uint64_t graine : {1u, 2u}) {
      // Names the grid and seed on failure, which the two long texts alone would not show.
      SCOPED_TRACE(testing::Message() << nom << " seed " << graine);
      // A run may end in AucunPgmTrouve. Writing that name to the output makes it part of the
      // compared text, so a run where only one scorer throws fails, and what was printed before
      // the exception is still compared.
      auto course = [](Experience::Contexte& ctx) {
        try {
          Experience::test52(ctx);
        } catch (const Typage::AucunPgmTrouve&) {
          *ctx.out << "AucunPgmTrouve";
        }
      };
      EXPECT_EQ(sortie(chemin, graine, Eval::scoreur_rapide, course),
                sortie(chemin, graine, Eval::scoreur_litteral, course));
    }
  }
}

}  // namespace
