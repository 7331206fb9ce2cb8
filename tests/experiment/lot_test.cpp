// The batch of runs: the summary, the handling of a run's outcome, and whole
// batches on a tiny configuration.
#include "experiment/lot.hpp"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "experiment/configuration.hpp"
#include "experiment/contexte.hpp"
#include "experiment/evolution.hpp"
#include "platform/sortie.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/programmes.hpp"

namespace {

using SoutienProgrammes::lignes;

std::string table(const std::vector<int>& r) {
  std::string s;
  for (std::size_t i = 0; i < r.size(); ++i)
    s += Plateforme::formate("%2d | %2d\n", static_cast<int>(i), r[i]);
  return s;
}

TEST(ResumeLot, MeanAndCountOfTheSuccessfulRuns) {
  std::vector<int> r(30, 0);
  r[4] = 12;
  r[29] = 20;
  std::ostringstream out;
  Experience::resume_lot(r, out);
  EXPECT_EQ(out.str(), table(r) + "Generation moy : 16.000000\n2 pgm trouves sur 30 essais");
}

TEST(ResumeLot, NoSuccessPrintsNanAndAZeroCount) {
  // Successes in generation 0 have the result 0 and count as failures.
  const std::vector<int> r(30, 0);
  std::ostringstream out;
  Experience::resume_lot(r, out);
  EXPECT_EQ(out.str(), table(r) + "Generation moy : nan\n0 pgm trouves sur 30 essais");
}

TEST(ResumeLot, WideResultsKeepTheirDigits) {
  std::vector<int> r(30, 1);
  r[0] = 123;
  std::ostringstream out;
  Experience::resume_lot(r, out);
  EXPECT_TRUE(out.str().starts_with(" 0 | 123\n 1 |  1\n"));
  EXPECT_TRUE(out.str().ends_with("Generation moy : 5.066667\n30 pgm trouves sur 30 essais"));
}

// Stand-ins for a run, recording how often they are called.
int appels = 0;
int rend_sept(Experience::Contexte& ctx, const Experience::AtelierCourse&) {
  ++appels;
  *ctx.out << "corps\n";
  return 7;
}
int sans_programme(Experience::Contexte&, const Experience::AtelierCourse&) {
  ++appels;
  throw Typage::AucunPgmTrouve();
}
int panne(Experience::Contexte&, const Experience::AtelierCourse&) {
  throw Typage::PgmVide();
}

TEST(CourseDuLot, HeaderThenRunAndNoProgramGivesZero) {
  std::ostringstream out;
  Experience::Contexte ctx;
  ctx.out = &out;
  appels = 0;
  EXPECT_EQ(Experience::course_du_lot(ctx, rend_sept, "[%d]", 4), 7);
  EXPECT_EQ(Experience::course_du_lot(ctx, sans_programme, "[%d]", 5), 0);
  EXPECT_EQ(appels, 2);
  EXPECT_EQ(out.str(), "[4]corps\n[5]");
  EXPECT_THROW(Experience::course_du_lot(ctx, panne, "[%d]", 6), Typage::PgmVide);
}

// A tiny configuration on which a whole batch takes a fraction of a second.
class LotMinuscule : public testing::Test {
 protected:
  std::string chemin = std::string(LONGEMUR_TEST_DATA) + "/run_vecteurs.configuration";

  std::string lot(void (*batch)(Experience::Contexte&), std::uint64_t graine) {
    std::ostringstream out;
    Experience::Contexte ctx;
    ctx.graines = Plateforme::source_suite(graine);
    ctx.configuration = chemin;
    ctx.out = &out;
    batch(ctx);
    return out.str();
  }
};

TEST_F(LotMinuscule, EveryRunIsTheRunOfTheNextSeedUnderItsHeader) {
  const std::uint64_t s = 0xFFFFFFFFFFFFFFF0ULL;  // the seeds wrap past 2^64 - 1
  const std::string sortie = lot(Experience::test53, s);
  std::string attendu;
  std::vector<int> resultats;
  for (int i = 0; i < 30; ++i) {
    const auto c = SoutienProgrammes::lance_course(Experience::test52, chemin,
                                                   s + static_cast<std::uint64_t>(i));
    attendu += Plateforme::formate("\n----------====test %d====---------\n", i) + c.sortie;
    resultats.push_back(c.generation < 0 ? 0 : c.generation);
  }
  std::ostringstream resume;
  Experience::resume_lot(resultats, resume);
  EXPECT_EQ(sortie, attendu + resume.str());
  // The case must hold both outcomes.
  EXPECT_NE(std::count(resultats.begin(), resultats.end(), 0), 0);
  EXPECT_NE(std::count(resultats.begin(), resultats.end(), 0), 30);
}

TEST_F(LotMinuscule, Test51RunsCrossoverRunsUnderHeadersWithoutLeadingLineFeed) {
  const std::string sortie = lot(Experience::test51, 40);
  std::string attendu;
  std::vector<int> resultats;
  for (int i = 0; i < 30; ++i) {
    const auto c = SoutienProgrammes::lance_course(Experience::test50, chemin,
                                                   40 + static_cast<std::uint64_t>(i));
    attendu += Plateforme::formate("----------====test %d====---------\n", i) + c.sortie;
    resultats.push_back(c.generation < 0 ? 0 : c.generation);
  }
  std::ostringstream resume;
  Experience::resume_lot(resultats, resume);
  EXPECT_EQ(sortie, attendu + resume.str());
}

TEST_F(LotMinuscule, BadConfigurationStopsTheBatchAfterTheFirstHeader) {
  Soutien::RepertoireTemporaire dir;
  chemin = dir.ecrit("c", "nb de pgms: 50\nnb d essais 2\n").string();
  std::ostringstream out;
  Experience::Contexte ctx;
  ctx.configuration = chemin;
  ctx.out = &out;
  EXPECT_THROW(Experience::test53(ctx), Experience::ErreurConfiguration);
  EXPECT_EQ(out.str(), "\n----------====test 0====---------\n");
}

// A regular file edited during a batch: the first run that reads the new
// content is named once on standard error; an untouched file gives nothing.
TEST_F(LotMinuscule, FileChangedDuringTheBatchIsReportedOnceByTheFirstRunToReadIt) {
  std::ifstream f(chemin, std::ios::binary);
  const std::string texte((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  Soutien::RepertoireTemporaire dir;
  const std::string copie = dir.ecrit("configuration", texte).string();
  for (const bool change : {false, true}) {
    dir.ecrit("configuration", texte);
    std::ostringstream out, err;
    Experience::Contexte ctx;
    auto suite = Plateforme::source_suite(40);
    int prises = 0;
    // Run 2 takes its seed after reading the file: runs 3 to 29 read the edit,
    // a comment after a value, which changes no parameter.
    ctx.graines = [&]() {
      if (change && ++prises == 3) {
        std::string edite = texte;
        edite.insert(edite.find('\n'), " edited");
        dir.ecrit("configuration", edite);
      }
      return suite();
    };
    ctx.configuration = copie;
    ctx.out = &out;
    ctx.err = &err;
    Experience::test53(ctx);
    EXPECT_EQ(out.str(), lot(Experience::test53, 40));
    EXPECT_EQ(err.str(), change ? copie +
                                      ": warning: the file changed during the batch: run 3 is "
                                      "the first to read its new content\n"
                                : "");
  }
}

// The batch sets up its own streams (its output file, the progress line's)
// and gives them to its runs: the context it was given keeps its values, and
// a second batch on it prints the same bytes as the first.
TEST_F(LotMinuscule, TheBatchLeavesTheValuesOfItsContextAsTheyWere) {
  const std::string attendu = lot(Experience::test53, 40);
  Soutien::RepertoireTemporaire dir;
  const std::string fichier = (dir.chemin() / "sortie").string();
  for (const int jobs : {1, 3}) {
    SCOPED_TRACE("--jobs " + std::to_string(jobs));
    std::ostringstream out, err;
    Experience::Contexte ctx;
    ctx.configuration = chemin;
    ctx.out = &out;
    ctx.err = &err;
    ctx.sortie = fichier;
    ctx.remplace = true;  // the second batch writes over the first one's output
    ctx.progression = true;
    ctx.jobs = jobs;
    for (int fois = 0; fois < 2; ++fois) {
      ctx.graines = Plateforme::source_suite(40);
      Experience::test53(ctx);
      EXPECT_EQ(ctx.out, &out);
      EXPECT_EQ(ctx.err, &err);
      EXPECT_EQ(ctx.sortie, fichier);
      EXPECT_EQ(ctx.configuration, chemin);
      EXPECT_EQ(Soutien::lit_fichier(fichier), attendu);
    }
    EXPECT_EQ(out.str(), "");  // the text went to the file
    EXPECT_NE(err.str().find(" done, "), std::string::npos) << err.str();  // the progress line
  }
}

}  // namespace
