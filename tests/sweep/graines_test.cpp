// A sweep's seeds follow the study, not the path: the same study written with
// another path to its configuration runs the same jobs, and a folder holding
// batches seeded otherwise (by an earlier longemur-sweep, from the path as the
// sweep file spelled it) is refused by run and left out of the table, saying
// why.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/processus.hpp"
#include "tests/sweep/soutien_balayage.hpp"

namespace {

const std::string bin = LONGEMUR_BIN_DIR;

TEST(GrainesBalayage, TheSameStudyWithAnotherPathRunsTheSameJobs) {
  Soutien::RepertoireTemporaire d;
  d.ecrit("etude/configuration", SoutienBalayage::configuration(5));
  d.ecrit("a.sweep", "config: etude/configuration\nseed: 4\npgms: 6 9\n");
  d.ecrit("b.sweep", "config: " + (d.chemin() / "etude" / "." / "configuration").string() +
                         "\nseed: 4\npgms: 6 9\n");
  const Soutien::Issue a = Soutien::lance(bin + "/longemur-sweep", {"jobs", "a.sweep"}, d.chemin());
  const Soutien::Issue b = Soutien::lance(bin + "/longemur-sweep", {"jobs", "b.sweep"}, d.chemin());
  ASSERT_EQ(a.statut, 0) << a.erreur;
  ASSERT_EQ(b.statut, 0) << b.erreur;
  // The commands differ only by the sweep's folder (a.runs, b.runs).
  std::string attendu = a.sortie;
  for (std::size_t p; (p = attendu.find("a.runs")) != std::string::npos;) attendu[p] = 'b';
  EXPECT_EQ(b.sortie, attendu);
}

TEST(GrainesBalayage, ABatchSeededOtherwiseIsRefusedByRunAndLeftOutOfTheTable) {
  Soutien::RepertoireTemporaire d;
  d.ecrit("configuration", SoutienBalayage::configuration(5));
  d.ecrit("etude.sweep", "config: configuration\nseed: 4\n");
  const std::string sweep = bin + "/longemur-sweep";
  ASSERT_EQ(Soutien::lance(sweep, {"run", "etude.sweep", "--slots", "1"}, d.chemin()).statut, 0);
  // A batch of the same setting under another mark, with another seed: what a
  // folder of an earlier longemur-sweep holds.
  std::filesystem::path journal;
  for (const auto& f : std::filesystem::directory_iterator(d.chemin() / "etude.runs" / "logs"))
    if (f.path().extension() == ".jsonl") journal = f.path();
  ASSERT_TRUE(journal.filename().string().starts_with("base_b0_"));
  const std::filesystem::path ancien = journal.parent_path() / "base_b0_0123abcd.jsonl";
  std::filesystem::rename(journal, ancien);
  ASSERT_EQ(Soutien::lance(bin + "/longemur",
                           {"--config", "configuration", "--seed", "77", "--log", ancien.string(),
                            "--replace"},
                           d.chemin())
                .statut,
            0);
  const Soutien::Issue r =
      Soutien::lance(sweep, {"run", "etude.sweep", "--slots", "1"}, d.chemin());
  EXPECT_EQ(r.statut, 2);
  EXPECT_NE(r.erreur.find(ancien.string() + " (not the batch of job 0: its batch has the seed 77"),
            std::string::npos)
      << r.erreur;
  EXPECT_NE(r.erreur.find("from the configuration's path as the sweep file spelled it"),
            std::string::npos)
      << r.erreur;
  EXPECT_NE(r.erreur.find("no job started"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(journal));
  const Soutien::Issue t = Soutien::lance(sweep, {"table", "etude.sweep"}, d.chemin());
  EXPECT_EQ(t.statut, 0) << t.erreur;
  EXPECT_NE(t.erreur.find("warning: "), std::string::npos) << t.erreur;
  EXPECT_NE(t.sortie.find("without a finished batch"), std::string::npos) << t.sortie;
}

}  // namespace
