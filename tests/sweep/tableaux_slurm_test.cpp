// longemur-sweep slurm with --tasks and --sbatch, through the executable: a
// sweep of 2500 jobs shared out among 1000 array tasks, each job once, read
// back from the script; a task run by hand runs its jobs one after another and
// the next script holds only the others; options written as #SBATCH lines,
// the memory of one batch asked for by default, and a line feed refused; the
// array's throttle, %N, read back.
#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>

#include "sweep/grappe.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/sweep/soutien_balayage.hpp"

namespace {

const std::string sweep = std::string(LONGEMUR_BIN_DIR) + "/longemur-sweep";

// Each test gets its own instance, and so a new temporary directory holding only "configuration",
// the name the sweep files below give on their config line. Commands run in that directory, so
// file and --dir arguments can stay relative. The fixture has the same name as
// SoutienBalayage::TableauSlurm, the parsed array, which is why the tests write that one out in
// full.
class TableauSlurm : public testing::Test {
 protected:
  TableauSlurm() { dir.ecrit("configuration", SoutienBalayage::configuration(4)); }
  // The member hides Soutien::lance inside the fixture and its tests, so a call to another program
  // (bash, env) must name the namespace.
  Soutien::Issue lance(const std::vector<std::string>& arguments) {
    return Soutien::lance(sweep, arguments, dir.chemin());
  }
  // A successful slurm command rewrites sweep.sbatch in the same directory: take the text before
  // the next one when the two are to be compared. Without --dir the directory is the sweep file's
  // name with .runs, as etude.runs for etude.sweep.
  std::string script(const std::string& dossier) {
    return Soutien::lit_fichier(dir.chemin() / dossier / "sweep.sbatch");
  }
  Soutien::RepertoireTemporaire dir;
};

TEST_F(TableauSlurm, TwentyFiveHundredJobsInAThousandTasksEachJobOnce) {
  // 500 batches for each of 5 values of pgms: 2500 jobs, numbered 0 to 2499.
  dir.ecrit("grand.sweep", "config: configuration\nbatches: 500\npgms: 20 30 40 50 60\n");
  // The second pass gives no --tasks and expects the same array, which pins 1000 as the default
  // number of tasks here. slurm only writes the script and runs no job, so all 2500 are still to
  // do on the second pass in the same directory.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--tasks", "1000"}, std::vector<std::string>{}}) {
    std::vector<std::string> a = {"slurm", "grand.sweep", "--dir", "grand"};
    a.insert(a.end(), options.begin(), options.end());
    const Soutien::Issue r = lance(a);
    ASSERT_EQ(r.statut, 0) << r.erreur;
    EXPECT_NE(
        r.erreur.find("2500 of 2500 jobs in the array, 1000 tasks of up to 3 jobs each; submit"),
        std::string::npos)
        << r.erreur;
    const std::string texte = script("grand");
    // With -n bash parses the script without running any of it.
    const Soutien::Issue syntaxe = Soutien::lance(
        "/bin/bash", {"-n", (dir.chemin() / "grand/sweep.sbatch").string()}, dir.chemin());
    EXPECT_EQ(syntaxe.statut, 0) << syntaxe.erreur;
    const SoutienBalayage::TableauSlurm t = SoutienBalayage::lit_tableau(texte);
    std::set<int> taches;
    for (int i = 0; i < 1000; ++i) taches.insert(i);
    EXPECT_EQ(t.indices, taches);
    ASSERT_EQ(t.taches.size(), 1000u);
    // A multiset keeps duplicates, so a job given to two tasks fails the comparison below, where a
    // set would hide it.
    std::multiset<int> jobs;
    for (const auto& [k, v] : t.taches) {
      EXPECT_TRUE(taches.count(k)) << k;
      // Jobs are dealt in turn, a stride of 1000 apart: task 0 has 0, 1000 and 2000, task 499 has
      // 499, 1499 and 2499, task 500 only 500 and 1500. That makes 500 tasks of three jobs and 500
      // of two, 2500 in all.
      for (std::size_t i = 0; i < v.size(); ++i)
        EXPECT_EQ(v[i], k + 1000 * static_cast<int>(i)) << "task " << k;
      jobs.insert(v.begin(), v.end());
    }
    std::vector<int> tous(2500);
    std::iota(tous.begin(), tous.end(), 0);
    EXPECT_EQ(jobs, std::multiset<int>(tous.begin(), tous.end()));
  }
  // More tasks than jobs: one job each.
  const Soutien::Issue r = lance({"slurm", "grand.sweep", "--dir", "grand", "--tasks", "3000"});
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const SoutienBalayage::TableauSlurm t = SoutienBalayage::lit_tableau(script("grand"));
  EXPECT_EQ(t.indices.size(), 2500u);
  EXPECT_EQ(*t.indices.rbegin(), 2499);
  EXPECT_EQ(t.taches.at(2499), std::vector<int>{2499});
}

TEST_F(TableauSlurm, ATaskRunsItsJobsInTurnAndTheNextScriptHoldsTheOthers) {
  // Two batches for each of three settings: jobs 0 to 5.
  dir.ecrit("etude.sweep", "config: configuration\nbatches: 2\npgms: 20 30 40\n");
  ASSERT_EQ(lance({"slurm", "etude.sweep", "--tasks", "2"}).statut, 0);
  const std::filesystem::path d = dir.chemin() / "etude.runs";
  EXPECT_EQ(SoutienBalayage::lit_tableau(script("etude.runs")).taches,
            (std::map<int, std::vector<int>>{{0, {0, 2, 4}}, {1, {1, 3, 5}}}));
  // Slurm gives each array task its index in SLURM_ARRAY_TASK_ID; setting it by hand runs task 1,
  // jobs 1, 3 and 5, without a cluster. These must finish before the second slurm command below,
  // which leaves out the jobs already done.
  const Soutien::Issue r = Soutien::lance(
      "/usr/bin/env", {"SLURM_ARRAY_TASK_ID=1", "bash", (d / "sweep.sbatch").string()},
      dir.chemin());
  ASSERT_EQ(r.statut, 0) << r.erreur;
  EXPECT_TRUE(lance({"status", "etude.sweep"})
                  .sortie.starts_with("3 done, 0 running, 3 left (6 jobs); about "));
  // The array has tasks 0 and 1 only, so 2 is the first index past its end.
  const Soutien::Issue hors = Soutien::lance(
      "/usr/bin/env", {"SLURM_ARRAY_TASK_ID=2", "bash", (d / "sweep.sbatch").string()},
      dir.chemin());
  EXPECT_EQ(hors.statut, 2);
  EXPECT_NE(hors.erreur.find("no task 2 in this array (0 to 1)"), std::string::npos) << hors.erreur;
  // What is left, 0, 2 and 4, in two tasks again.
  ASSERT_EQ(lance({"slurm", "etude.sweep", "--tasks", "2"}).statut, 0);
  const SoutienBalayage::TableauSlurm reste = SoutienBalayage::lit_tableau(script("etude.runs"));
  EXPECT_EQ(reste.indices, (std::set<int>{0, 1}));
  // The jobs left are dealt by their place in the list, not by their number: 0 to task 0, 2 to
  // task 1, 4 to task 0 again.
  EXPECT_EQ(reste.taches, (std::map<int, std::vector<int>>{{0, {0, 4}}, {1, {2}}}));
}

TEST_F(TableauSlurm, ThrottleIsTheArraysPercentNReadBack) {
  dir.ecrit("etude.sweep", "config: configuration\nbatches: 2\npgms: 20 30 40\n");
  // Without a value in simultanees the directive must have no %N and the command's message must
  // not speak of tasks running at once.
  struct Cas {
    std::vector<std::string> options;
    std::set<int> indices;
    std::optional<int> simultanees;
  };
  for (const Cas& c : {
           Cas{{"--throttle", "2"}, {0, 1, 2, 3, 4, 5}, 2},
           Cas{{"--tasks", "3", "--throttle=1"}, {0, 1, 2}, 1},
           // More at once than tasks: Slurm takes it as no bound; written as asked.
           Cas{{"--tasks", "1", "--throttle", "10000"}, {0}, 10000},
           Cas{{}, {0, 1, 2, 3, 4, 5}, std::nullopt},
       }) {
    std::vector<std::string> a = {"slurm", "etude.sweep"};
    a.insert(a.end(), c.options.begin(), c.options.end());
    const Soutien::Issue r = lance(a);
    ASSERT_EQ(r.statut, 0) << r.erreur;
    EXPECT_EQ(r.erreur.find("running at once") != std::string::npos, c.simultanees.has_value())
        << r.erreur;
    const std::string texte = script("etude.runs");
    const SoutienBalayage::TableauSlurm t = SoutienBalayage::lit_tableau(texte);
    // lit_tableau merges the indices of all the --array directives it meets, so only this count
    // shows a repeated one.
    EXPECT_EQ(t.directives, 1) << texte;
    EXPECT_EQ(t.indices, c.indices) << texte;
    EXPECT_EQ(t.simultanees, c.simultanees) << texte;
    // The parsed form would be the same for a quoted directive or a list of single indices; this
    // case pins the exact line.
    if (c.simultanees == 2) {
      EXPECT_NE(texte.find("\n#SBATCH --array=0-5%2\n"), std::string::npos) << texte;
    }
    const Soutien::Issue syntaxe = Soutien::lance(
        "/bin/bash", {"-n", (dir.chemin() / "etude.runs/sweep.sbatch").string()}, dir.chemin());
    EXPECT_EQ(syntaxe.statut, 0) << syntaxe.erreur;
  }
  // The script of the last case, without a throttle. No refused command in the two loops below may
  // change it, which the last line of the test checks.
  const std::string avant = script("etude.runs");
  // 0 and 10001 lie just outside the range. std::stoi would take "2x", "0x2", " 2" and "1.5" by
  // reading only a part or skipping the blank, so these check that the whole text must be a
  // number.
  for (const std::string v : {"0", "-1", "10001", "2x", "0x2", "", " 2", "1.5"}) {
    const Soutien::Issue e = lance({"slurm", "etude.sweep", "--throttle", v});
    EXPECT_EQ(e.statut, 2) << v;
    EXPECT_NE(e.erreur.find("--throttle expects a number of array tasks running at once from 1 "
                            "to 10000, got '" +
                            v + "'"),
              std::string::npos)
        << e.erreur;
  }
  // run and job do not take --throttle, and --array cannot come through --sbatch, since the script
  // writes that directive itself from its tasks and its throttle.
  for (const std::vector<std::string>& a : {
           std::vector<std::string>{"run", "etude.sweep", "--throttle", "2"},
           std::vector<std::string>{"job", "etude.runs", "0", "--throttle", "2"},
           std::vector<std::string>{"slurm", "etude.sweep", "--sbatch", "--array=0-5%2"},
       }) {
    const Soutien::Issue e = lance(a);
    EXPECT_EQ(e.statut, 2) << a[0];
    EXPECT_NE(e.erreur.find("usage: longemur-sweep"), std::string::npos) << e.erreur;
  }
  EXPECT_EQ(script("etude.runs"), avant);
}

TEST_F(TableauSlurm, SbatchOptionsAreDirectivesAndALineFeedIsRefused) {
  dir.ecrit("etude.sweep", "config: configuration\npgms: 20 30\n");
  // Both spellings are used, the value as the next argument and after an equals sign; in
  // --sbatch=--time=00:30:00 only the first equals sign separates.
  const Soutien::Issue r =
      lance({"slurm", "etude.sweep", "--sbatch", "--partition=short", "--sbatch=--time=00:30:00",
             "--sbatch", "--comment=a b \"c\" $d"});
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const std::string texte = script("etude.runs");
  const std::string memoire =
      "#SBATCH --mem=" + std::to_string(Balayage::memoire_tache_mio()) + "M\n";
  // After the script's own directives, in order, before the first command.
  const std::size_t options = texte.find(
      "\n#SBATCH --partition=short\n#SBATCH --time=00:30:00\n"
      "#SBATCH \"--comment=a b \\\"c\\\" $d\"\nset -eu\n");
  EXPECT_NE(options, std::string::npos) << texte;
  // This also fails when the memory line is missing, as npos is not less than a position.
  EXPECT_LT(texte.find(memoire), options) << texte;
  // The documentation gives the same figure.
  EXPECT_NE(Soutien::lit_fichier(std::filesystem::path(LONGEMUR_SOURCE_DIR) / "docs/sweep.md")
                .find("`--mem=" + std::to_string(Balayage::memoire_tache_mio()) + "M`"),
            std::string::npos);
  // An option that sets the memory replaces the default.
  ASSERT_EQ(lance({"slurm", "etude.sweep", "--sbatch", "--mem-per-cpu=1G"}).statut, 0);
  // "--mem=" is not a part of "--mem-per-cpu=1G", so the search can find only the default.
  EXPECT_EQ(script("etude.runs").find("--mem="), std::string::npos);
  EXPECT_NE(script("etude.runs").find("\n#SBATCH --mem-per-cpu=1G\n"), std::string::npos);
  // A line feed would end the directive and make a line of the script: refused,
  // and the script written before is left as it was.
  const std::string avant = script("etude.runs");
  const Soutien::Issue lf = lance({"slurm", "etude.sweep", "--sbatch", "--comment=x\ntouch X"});
  EXPECT_EQ(lf.statut, 2);
  EXPECT_NE(lf.erreur.find("longemur-sweep: --sbatch '--comment=x\\x0atouch X': a control "
                           "character (a line feed, say) would break the script\n"),
            std::string::npos)
      << lf.erreur;
  EXPECT_EQ(script("etude.runs"), avant);
  EXPECT_FALSE(std::filesystem::exists(dir.chemin() / "X"));
  // The first two give slurm's options to other subcommands; the others are slurm with a number of
  // tasks out of range, the --array it writes itself, and an option without its leading dashes.
  for (const std::vector<std::string>& a : {
           std::vector<std::string>{"run", "etude.sweep", "--sbatch", "--partition=short"},
           std::vector<std::string>{"table", "etude.sweep", "--tasks", "4"},
           std::vector<std::string>{"slurm", "etude.sweep", "--tasks", "0"},
           std::vector<std::string>{"slurm", "etude.sweep", "--tasks", "10001"},
           std::vector<std::string>{"slurm", "etude.sweep", "--sbatch", "--array=0-9"},
           std::vector<std::string>{"slurm", "etude.sweep", "--sbatch", "partition=short"},
       }) {
    const Soutien::Issue e = lance(a);
    EXPECT_EQ(e.statut, 2) << a[2] << " " << a.back();
    EXPECT_NE(e.erreur.find("usage: longemur-sweep"), std::string::npos) << e.erreur;
  }
}

}  // namespace
