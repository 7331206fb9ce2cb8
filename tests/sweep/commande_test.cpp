// longemur-sweep's command line through the executable: refusals with one
// message and the usage, the job list, failed jobs, and the figure drawn by an
// isolated Python.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commun/python.hpp"
#include "sweep/taches.hpp"
#include "tests/support/processus.hpp"
#include "tests/sweep/soutien_balayage.hpp"

namespace {

const std::string sweep = std::string(LONGEMUR_BIN_DIR) + "/longemur-sweep";

// The cells of the table's rows whose first cells are debut, one vector per row.
std::vector<std::vector<std::string>> rangees(const std::string& table,
                                              const std::vector<std::string>& debut) {
  // Cells are split on whitespace, so a table cell holding a space would count as two and shift
  // those after it.
  std::vector<std::vector<std::string>> v;
  std::istringstream lignes(table);
  for (std::string l; std::getline(lignes, l);) {
    std::istringstream mots(l);
    std::vector<std::string> c;
    for (std::string m; mots >> m;) c.push_back(m);
    // The size test has to come first: std::equal reads debut.size() cells from c, and a blank or
    // short line has fewer. Whole cells are compared, so "2" does not match a row beginning with
    // "20".
    if (c.size() >= debut.size() && std::equal(debut.begin(), debut.end(), c.begin()))
      v.push_back(c);
  }
  return v;
}

// What a setting without a finished batch shows after its own values: nine cells, each a dash. A
// column added to the table changes this count.
const std::vector<std::string> vide(9, "-");

// The row's cells after its first n.
std::vector<std::string> apres(const std::vector<std::string>& rangee, std::size_t n) {
  // n must not exceed the row's length. The cast is there because iterator arithmetic takes a
  // signed offset.
  return std::vector<std::string>(rangee.begin() + static_cast<std::ptrdiff_t>(n), rangee.end());
}

// GoogleTest builds a new fixture for each test, so every test starts from its own folder with the
// same two files and no earlier results.
class Commande : public testing::Test {
 protected:
  Commande() {
    dir.ecrit("configuration", SoutienBalayage::configuration(4));
    // Two values of pgms times two of participants make 4 settings; with 2 batches each, that is
    // the 8 jobs the tests below count on.
    dir.ecrit("etude.sweep", "config: configuration\nbatches: 2\npgms: 20 30\nparticipants: 2 5\n");
  }
  // Runs the program from the temporary folder, so the tests can name their files by relative
  // paths.
  Soutien::Issue lance(const std::vector<std::string>& arguments) {
    return Soutien::lance(sweep, arguments, dir.chemin());
  }
  Soutien::RepertoireTemporaire dir;
};

TEST_F(Commande, RefusalsGetOneMessageAndTheUsage) {
  // message is the start of what follows the program's name on the error output; a case may leave
  // out the end of the text.
  struct Cas {
    std::vector<std::string> arguments;
    std::string message;
  };
  // The sweep file named here exists, so these refusals come from the arguments and not from a
  // missing file. Numbers must be read whole: "1.5" and "0x1" begin with valid digits yet are
  // refused, and 10000 is the first value past the range. An option's value is tried both as a
  // separate argument and after an equals sign.
  const std::vector<Cas> cas = {
      {{}, "a command and a sweep file are needed"},
      {{"run"}, "a sweep file is needed after 'run'"},
      {{"run", "etude.sweep", "autre"}, "unexpected argument 'autre'"},
      {{"lance", "etude.sweep"}, "unknown command 'lance'"},
      {{"run", "etude.sweep", "--bogus"}, "unknown option"},
      {{"run", "etude.sweep", "--slots"}, "option --slots needs a value"},
      {{"run", "etude.sweep", "--slots", "0"}, "--slots expects a number of jobs at a time from 1"},
      {{"run", "etude.sweep", "--slots=x"}, "--slots expects a number of jobs at a time"},
      {{"run", "etude.sweep", "--sshlogin", "-x"}, "--sshlogin expects a login"},
      {{"table", "etude.sweep", "--slots", "2"}, "--slots and --sshlogin apply to run only"},
      {{"status", "etude.sweep", "--csv", "t.csv"},
       "--csv applies to table, run, compare and export only"},
      {{"jobs", "etude.sweep", "--plot", "f.png"}, "--plot applies to table, run and compare only"},
      {{"table", "etude.sweep", "--plot", "f.pdf"}, "--plot expects a file name ending in .png"},
      {{"table", "etude.sweep", "--dir="}, "--dir expects a folder, got an empty one"},
      {{"job", "etude.runs"}, "job expects the sweep's folder and a job number"},
      {{"job", "etude.runs", "x"}, "job expects a job number from 0 to 9999, got 'x'"},
      {{"job", "etude.runs", "1.5"}, "job expects a job number from 0 to 9999, got '1.5'"},
      {{"job", "etude.runs", "0x1"}, "job expects a job number from 0 to 9999, got '0x1'"},
      {{"job", "etude.runs", "10000"}, "job expects a job number from 0 to 9999"},
      {{"job", "etude.runs", "1", "2"}, "unexpected argument '2'"},
      {{"job", "etude.runs", "1", "--slots", "2"}, "job takes no option but --record"},
      {{"job", "etude.runs", "1", "--record", "x"}, "--record expects a job list's identity"},
      {{"run", "etude.sweep", "--record", "0123456789abcdef"}, "--record applies to job only"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.message);
    const Soutien::Issue r = lance(c.arguments);
    EXPECT_EQ(r.statut, 2) << c.message;
    // Standard output stays empty on a refusal, so a caller redirecting it never takes the usage
    // for results.
    EXPECT_EQ(r.sortie, "") << c.message;
    EXPECT_TRUE(r.erreur.starts_with("longemur-sweep: " + c.message)) << r.erreur;
    // Asked for, the usage goes to standard output with status 0, as checked below; after a
    // mistake it closes the error output with status 2.
    EXPECT_TRUE(r.erreur.ends_with(
        "\nusage: longemur-sweep jobs|run|slurm|status|table|compare|export SWEEPFILE [OPTION]...\n"
        "       longemur-sweep job DIR N [--record ID]\n"))
        << r.erreur;
  }
  const Soutien::Issue aide = lance({"--help"});
  EXPECT_EQ(aide.statut, 0);
  EXPECT_TRUE(aide.sortie.starts_with("usage: longemur-sweep")) << aide.sortie;
  EXPECT_NE(aide.sortie.find("Exit status:"), std::string::npos);
  const Soutien::Issue version = lance({"--version"});
  EXPECT_EQ(version.statut, 0);
  EXPECT_TRUE(version.sortie.starts_with("longemur-sweep (longemur) ")) << version.sortie;
  // A sweep file that cannot be used: one line naming it, no usage.
  const Soutien::Issue absent = lance({"table", "absent.sweep"});
  EXPECT_EQ(absent.statut, 2);
  // Compared whole, not searched: this is what shows that no usage follows the message.
  EXPECT_EQ(absent.erreur, "longemur-sweep: absent.sweep: cannot open the sweep file\n");
  dir.ecrit("mauvais.sweep", "config: configuration\npgms: 0\n");
  const Soutien::Issue mauvais = lance({"jobs", "mauvais.sweep"});
  EXPECT_EQ(mauvais.statut, 2);
  // The 2 is the line of the sweep file holding the refused value, here pgms: 0.
  EXPECT_NE(mauvais.erreur.find("mauvais.sweep:2: pgms=0: nb de pgms must be at least 1\n"),
            std::string::npos)
      << mauvais.erreur;
}

TEST_F(Commande, JobsStatusAndTableBeforeAnyRun) {
  const Soutien::Issue jobs = lance({"jobs", "etude.sweep"});
  EXPECT_EQ(jobs.statut, 0) << jobs.erreur;
  std::istringstream lignes(jobs.sortie);
  int n = 0;
  // n goes up after the body, so inside the loop it is the number expected at the head of the
  // line, from 0, and after it the number of jobs listed.
  for (std::string l; std::getline(lignes, l); ++n) {
    EXPECT_TRUE(
        l.starts_with(std::to_string(n) + " to-run " + LONGEMUR_BIN_DIR + "/longemur --config "))
        << l;
    EXPECT_NE(l.find(" --seed "), std::string::npos) << l;
    // Without --dir, the results folder takes the sweep file's name with .runs in place of .sweep.
    EXPECT_NE(l.find(" --log " + (dir.chemin() / "etude.runs/logs/").string()), std::string::npos)
        << l;
  }
  EXPECT_EQ(n, 8);
  EXPECT_EQ(lance({"status", "etude.sweep"}).sortie, "0 done, 0 running, 8 left (8 jobs)\n");
  const Soutien::Issue table = lance({"table", "etude.sweep"});
  EXPECT_EQ(table.statut, 0) << table.erreur;
  EXPECT_NE(table.sortie.find("4 settings, 2 batches of 30 runs each (4 without a finished batch)"),
            std::string::npos)
      << table.sortie;
  // The swept values lead the row, in the order of the sweep file: pgms 30, then participants 5.
  const auto r = rangees(table.sortie, {"30", "5"});
  ASSERT_EQ(r.size(), 1u) << table.sortie;
  EXPECT_EQ(apres(r[0], 2), vide) << table.sortie;
}

// A setting its configuration refuses stops the sweep before any job starts,
// naming the sweep file's line, the setting and the configuration's reason.
TEST_F(Commande, ASettingTheConfigurationRefusesStartsNoJob) {
  // Job 0 has 2 immortels for 20 pgms and is valid; job 1 has 25 for 20 and is not. One bad
  // setting must hold back the good one too.
  dir.ecrit("echec.sweep", "config: configuration\nimmortels: 2 25\npgms: 20\n");
  for (const std::string commande : {"run", "slurm"}) {
    SCOPED_TRACE(commande);
    const Soutien::Issue r = lance({commande, "echec.sweep", "--dir", "d"});
    EXPECT_EQ(r.statut, 2) << r.erreur;
    // pgms: 20 on line 3 is the value after which the setting fails.
    EXPECT_NE(r.erreur.find("echec.sweep:3: the setting immortels=25 (job 1) cannot run, no job "
                            "started: "),
              std::string::npos)
        << r.erreur;
    // Two places are named: the line of the sweep file above, and here the line of the
    // configuration that states the rule.
    EXPECT_NE(r.erreur.find("configuration:3: expected \"nb d immortels\" between 1 and \"nb de "
                            "pgms\" = 20, found 25"),
              std::string::npos)
        << r.erreur;
    // Even the results folder must not be created, so the refusal has to come before anything is
    // written.
    EXPECT_FALSE(std::filesystem::exists(dir.chemin() / "d")) << commande;
  }
  // The value that makes it fail is named, not the last line of the file.
  dir.ecrit("ordre.sweep", "config: configuration\nbatches: 2\npgms: 10 1\nparticipants: 2\n");
  const Soutien::Issue o = lance({"run", "ordre.sweep"});
  EXPECT_EQ(o.statut, 2);
  EXPECT_NE(o.erreur.find("ordre.sweep:3: the setting pgms=1 (jobs 2 to 3) cannot run"),
            std::string::npos)
      << o.erreur;
  // A configuration the sweep file does not fix is named by its config line.
  SoutienProgrammes::Entetes trop;
  trop.nb_immort = 40;
  dir.ecrit("base/configuration",
            SoutienProgrammes::configuration(trop, SoutienProgrammes::deux_cases));
  dir.ecrit("base.sweep", "seed: 2\nconfig: base/configuration\n");
  const Soutien::Issue g = lance({"slurm", "base.sweep"});
  EXPECT_EQ(g.statut, 2);
  EXPECT_NE(g.erreur.find("base.sweep:2: the setting base (job 0) cannot run"), std::string::npos)
      << g.erreur;
}

// A job that fails is named; the sweep ends with status 1 and runs it again next time.
TEST_F(Commande, FailedJobsAreNamedAndRunAgain) {
  dir.ecrit("echec.sweep", "config: configuration\nimmortels: 2\npgms: 20 25\n");
  // What stands at the output of job 1 is a folder: the job cannot write there.
  const Balayage::Plan p = Balayage::planifie(Balayage::lire_balayage(dir.chemin() / "echec.sweep"),
                                              "l", dir.chemin() / "echec.runs");
  // The entry x keeps the folder from being empty, so neither a plain remove nor a rename can put
  // a file in its place.
  std::filesystem::create_directories(p.taches[1].sortie / "x");
  const Soutien::Issue r = lance({"run", "echec.sweep", "--slots", "2"});
  EXPECT_EQ(r.statut, 1) << r.erreur;
  EXPECT_NE(r.erreur.find("longemur-sweep: job 1: cannot open its output " +
                          p.taches[1].sortie.string() + ": Is a directory"),
            std::string::npos)
      << r.erreur;
  EXPECT_NE(r.erreur.find("longemur-sweep: job 1 failed; its log: "), std::string::npos)
      << r.erreur;
  EXPECT_NE(r.erreur.find("longemur-sweep: 1 of 2 jobs failed"), std::string::npos) << r.erreur;
  // Job 0 must finish and fill its row although job 1 fails beside it.
  const auto bon = rangees(r.sortie, {"20", "1", "30"});
  const auto mauvais = rangees(r.sortie, {"25"});
  ASSERT_EQ(bon.size(), 1u) << r.sortie;
  ASSERT_EQ(mauvais.size(), 1u) << r.sortie;
  EXPECT_EQ(apres(mauvais[0], 1), vide) << r.sortie;
  // The obstacle is still there, so job 1 fails again, while job 0 is counted as done and not run
  // a second time.
  const Soutien::Issue encore = lance({"run", "echec.sweep"});
  EXPECT_EQ(encore.statut, 1);
  EXPECT_NE(encore.erreur.find("2 jobs, 1 already done, 1 to run"), std::string::npos)
      << encore.erreur;
  // Once the folder is gone the same command must complete the sweep, with nothing else to reset.
  std::filesystem::remove_all(p.taches[1].sortie);
  const Soutien::Issue fin = lance({"run", "echec.sweep"});
  EXPECT_EQ(fin.statut, 0) << fin.erreur;
  EXPECT_EQ(rangees(fin.sortie, {"25", "1", "30"}).size(), 1u) << fin.sortie;
}

// The figure: drawn by Python run isolated, so that a matplotlib.py in the
// working folder or on PYTHONPATH never runs.
TEST_F(Commande, TheFigureIsDrawnByAnIsolatedPython) {
  // The sweep runs before the decoys are written, so the table has results to draw.
  ASSERT_EQ(lance({"run", "etude.sweep"}).statut, 0);
  // A module that leaves a mark when imported. The mark's path is the temporary folder's, whatever
  // folder Python runs in.
  const std::string piege = "open('" + (dir.chemin() / "piege").string() + "', 'w').write('x')\n";
  dir.ecrit("matplotlib.py", piege);
  dir.ecrit("site/matplotlib.py", piege);
  // env sets PYTHONPATH for this one process and leaves the test's own environment alone.
  const Soutien::Issue r =
      Soutien::lance("/usr/bin/env",
                     {"PYTHONPATH=" + (dir.chemin() / "site").string(), sweep, "table",
                      "etude.sweep", "--plot", "figure.png", "--csv", "t.csv"},
                     dir.chemin());
  EXPECT_FALSE(std::filesystem::exists(dir.chemin() / "piege"));
  // The probe needs -I as well: without it the decoy in the working folder would be imported, and
  // matplotlib would seem installed where it is not.
  const Soutien::Issue sonde = Soutien::lance(std::string(Commun::interprete_python()),
                                              {"-I", "-c", "import matplotlib"}, dir.chemin());
  if (sonde.statut == 0) {
    EXPECT_EQ(r.statut, 0) << r.erreur;
    EXPECT_GT(std::filesystem::file_size(dir.chemin() / "figure.png"), 1000u);
  } else {
    // Without matplotlib the status is 1, not the 2 of a refused command line, and the message
    // names the package to install.
    EXPECT_EQ(r.statut, 1);
    EXPECT_NE(r.erreur.find("install the package python3-matplotlib"), std::string::npos)
        << r.erreur;
  }
  // Expected in both cases: a figure that cannot be drawn must not cost the user the CSV asked for
  // in the same command.
  EXPECT_TRUE(std::filesystem::exists(dir.chemin() / "t.csv"));
}

}  // namespace
