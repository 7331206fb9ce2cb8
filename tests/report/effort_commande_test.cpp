// The command longemur-report: its table on standard input or a file, its
// exit statuses and messages, and the figure (drawn only where
// python3-matplotlib is installed).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commun/python.hpp"
#include "report/effort.hpp"
#include "tests/support/effort_fabrique.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"

namespace {

using Soutien::chemin_donnee;

// Tests that pass this path to Soutien::lance start the built program as a separate process;
// commande() below calls the same command in-process instead.
const std::string rapport = std::string(LONGEMUR_BIN_DIR) + "/longemur-report";

// The batch of the hand computation in effort_calcul_test.cpp: M = 100, runs
// successful in generations 0, 2 (five), 6 (three) and 14, twenty failures.
std::string lot_fait_main() {
  // Entries left at nullopt are the failed runs, 10 to 29. Successes add up to 1, 6, 9 and 10 from
  // generations 0, 2, 6 and 14 on, so P at generation 2 is 6/30 = 0.2.
  std::vector<std::optional<int>> s(30);
  s[0] = 0;
  for (int k = 1; k <= 5; ++k) s[static_cast<std::size_t>(k)] = 2;
  for (int k = 6; k <= 8; ++k) s[static_cast<std::size_t>(k)] = 6;
  s[9] = 14;
  return SoutienEffort::lot(s);
}

bool contient(const std::string& texte, const std::string& morceau) {
  return texte.find(morceau) != std::string::npos;
}

TEST(LongemurReport, TableFromStandardInputAndFromAFile) {
  Soutien::RepertoireTemporaire dossier;
  // Without a FILE argument the batch is read from standard input, the last argument here. The
  // temporary directory is still empty, so the configuration has to be named.
  const Soutien::Issue i =
      Soutien::lance(rapport, {"--config", chemin_donnee("effort_m100.configuration")},
                     dossier.chemin(), lot_fait_main());
  EXPECT_EQ(i.statut, 0) << i.erreur;
  EXPECT_EQ(i.erreur, "");
  // Takes the first line with its newline. Without any newline, npos + 1 wraps to 0, the substring
  // is empty and the comparison fails.
  EXPECT_EQ(i.sortie.substr(0, i.sortie.find('\n') + 1),
            "# longemur-report: standard input: 30 runs, 10 successful (1 in generation 0), M = "
            "100, z = 0.99\n");
  // 6 of 30 runs by generation 2 need R = 21, so the effort is 100 * 3 * 21 = 6300.
  EXPECT_TRUE(
      contient(i.sortie, "           2         6  0.200000           21             6300\n"));
  EXPECT_TRUE(contient(i.sortie,
                       "# minimum effort: I(M,i,z) = 6300 at generation 2 (P(M,i) = "
                       "0.200000, R(z) = 21)\n"));

  // The same batch from a file, the configuration found in the working
  // directory, z = 0.9: P = 0.2 needs R = ceil(ln 0.1 / ln 0.8) = ceil(10.32) = 11.
  dossier.ecrit("configuration", Soutien::donnee("effort_m100.configuration"));
  const auto fichier = dossier.ecrit("lot.txt", lot_fait_main());
  // Also covers the joined form --z=0.9.
  const Soutien::Issue f = Soutien::lance(rapport, {fichier.string(), "--z=0.9"}, dossier.chemin());
  EXPECT_EQ(f.statut, 0) << f.erreur;
  EXPECT_TRUE(contient(f.sortie, "lot.txt: 30 runs"));
  // Only R changes with z: 100 * 3 * 11 = 3300.
  EXPECT_TRUE(
      contient(f.sortie, "           2         6  0.200000           11             3300\n"))
      << f.sortie;
}

TEST(LongemurReport, RefusesATruncatedFileAndAForeignOne) {
  Soutien::RepertoireTemporaire dossier;
  const std::string lot = lot_fait_main();
  // The cut falls just before the header of run 12, so the text ends on a run boundary and runs 0
  // to 11 are whole. Only the absence of the next header shows that something was lost.
  const auto coupe = dossier.ecrit("coupe.txt", lot.substr(0, lot.find("----------====test 12")));
  const Soutien::Issue c = Soutien::lance(
      rapport, {coupe.string(), "--config", chemin_donnee("effort_m100.configuration")},
      dossier.chemin());
  EXPECT_EQ(c.statut, 2);
  // A refused batch prints no partial table, so a caller reading only standard output cannot
  // mistake twelve runs for the full batch.
  EXPECT_EQ(c.sortie, "");
  const std::string attendu =
      "longemur-report: " + coupe.string() +
      ": cut short: the input ends after line 260 where the header of run 12";
  EXPECT_EQ(c.erreur.substr(0, attendu.size()), attendu) << c.erreur;
  EXPECT_TRUE(
      contient(c.erreur, "read before stopping: 12 complete runs (0 to 11), up to line 260"))
      << c.erreur;

  // The configuration file is fed in as if it were the batch: it must be refused from its first
  // line.
  const Soutien::Issue e =
      Soutien::lance(rapport, {"--config", chemin_donnee("effort_m100.configuration")},
                     dossier.chemin(), Soutien::donnee("effort_m100.configuration"));
  EXPECT_EQ(e.statut, 2);
  EXPECT_TRUE(contient(e.erreur, "standard input:1: not the output of a batch")) << e.erreur;
}

TEST(LongemurReport, BadCommandLinesGiveTheUsageAndStatusTwo) {
  Soutien::RepertoireTemporaire dossier;
  // z must lie strictly between 0 and 1: at 1, ln(1 - z) is infinite, and at 0 no run would be
  // needed. The other cases include trailing characters after a number, options without their
  // value, standard input named twice, and a pdf figure, where svg and png are accepted further
  // down.
  const std::vector<std::vector<std::string>> cas = {
      {"--z", "1"},    {"--z", "0"}, {"--z", "0.5x"}, {"--z"},   {"--plot", "fig.pdf"},
      {"--jobs", "2"}, {"-", "-"},   {"--config"},    {"--csv"},
  };
  for (const auto& arguments : cas) {
    const Soutien::Issue i = Soutien::lance(rapport, arguments, dossier.chemin(), "");
    EXPECT_EQ(i.statut, 2) << arguments[0];
    // 17 is the length of the prefix with its trailing space; changing the program name means
    // changing this count, and the 33 used for the help text.
    EXPECT_EQ(i.erreur.substr(0, 17), "longemur-report: ") << arguments[0];
    EXPECT_TRUE(contient(i.erreur, "\nusage: longemur-report [FILE...]")) << i.erreur;
    EXPECT_EQ(i.sortie, "");
  }
  const Soutien::Issue aide = Soutien::lance(rapport, {"--help"}, dossier.chemin());
  EXPECT_EQ(aide.statut, 0);
  // Help that was asked for goes to standard output with status 0, whereas the usage after a
  // mistake goes to the error stream with status 2.
  EXPECT_EQ(aide.sortie.substr(0, 33), "usage: longemur-report [FILE...] ");

  // No configuration in the working directory.
  const Soutien::Issue sans = Soutien::lance(rapport, {}, dossier.chemin(), lot_fait_main());
  EXPECT_EQ(sans.statut, 2);
  EXPECT_TRUE(
      contient(sans.erreur, "longemur-report: cannot read the configuration of the batch: "))
      << sans.erreur;
}

TEST(LongemurReport, RefusesABatchThatDidNotRunOnTheConfiguration) {
  // The batch spent budgets of 15 generations; this configuration says 20.
  Soutien::RepertoireTemporaire dossier;
  std::string texte = Soutien::donnee("effort_m100.configuration");
  // Both texts are 7 characters long. If the data file no longer held "max: 15", find would give
  // npos and replace would throw, so the test cannot go on with an unchanged budget.
  texte.replace(texte.find("max: 15"), 7, "max: 20");
  dossier.ecrit("configuration", texte);
  const Soutien::Issue i = Soutien::lance(rapport, {}, dossier.chemin(), lot_fait_main());
  EXPECT_EQ(i.statut, 2);
  // Run 10 is named because it is the first failure: a successful run stops early and says nothing
  // of the budget, while a failed one spends it whole, here generations 0 to 14, which makes 15.
  EXPECT_EQ(i.erreur,
            "longemur-report: standard input did not run on configuration: run 10 failed after 15 "
            "generations, not the budget of 20; a batch's text output does not say which "
            "configuration it ran on: give it with --config PATH, or read the batch's log "
            "(longemur --log FILE)\n");
  EXPECT_EQ(i.sortie, "");
}

// Runs the command in-process with the given interpreters for the figure.
struct Resultat {
  int statut;
  std::string sortie, erreur;
};
// The hand-made batch is always the standard input, so results differ only by the arguments and
// the interpreters.
Resultat commande(const std::vector<std::string>& arguments,
                  std::vector<std::vector<std::string>> interpretes) {
  Rapport::TraceConfig config;
  // Each inner vector is the start of a command line: a program, then the arguments to put before
  // those of the report.
  config.interpretes = std::move(interpretes);
  std::istringstream in(lot_fait_main());
  std::ostringstream out, err;
  const int s = Rapport::commande_rapport(arguments, in, out, err, config);
  return {s, out.str(), err.str()};
}

// A missing interpreter or package does not fail the command: the table is complete, so the status
// stays 0 and the error stream explains the absent figure.
TEST(LongemurReport, MissingPlottingPackageStillPrintsTheTable) {
  Soutien::RepertoireTemporaire dossier;
  const std::string figure = (dossier.chemin() / "f.svg").string();
  const std::vector<std::string> arguments = {
      "--config", chemin_donnee("effort_m100.configuration"), "--plot", figure};
  const Resultat sans_python = commande(arguments, {{"/nonexistent/python3"}});
  EXPECT_EQ(sans_python.statut, 0);
  EXPECT_TRUE(contient(sans_python.sortie, "# minimum effort: I(M,i,z) = 6300"));
  EXPECT_EQ(sans_python.erreur, "longemur-report: no figure drawn to " + figure +
                                    ": python3 cannot be found; install the package "
                                    "python3-matplotlib (apt-get install python3-matplotlib)\n");
  // Not even an empty file may be left behind.
  EXPECT_FALSE(std::filesystem::exists(figure));

  // The checks above have already run and still count; only the second half needs a real
  // interpreter.
  if (!std::filesystem::exists("/usr/bin/python3"))
    GTEST_SKIP() << "no /usr/bin/python3 to run without its site packages";
  // -S keeps Python from its site packages, where Debian installs matplotlib.
  const Resultat sans_matplotlib = commande(arguments, {{"/usr/bin/python3", "-S"}});
  EXPECT_EQ(sans_matplotlib.statut, 0);
  EXPECT_TRUE(contient(sans_matplotlib.sortie, "# minimum effort: I(M,i,z) = 6300"));
  EXPECT_TRUE(contient(sans_matplotlib.erreur,
                       ": matplotlib cannot be imported by python3; "
                       "install the package python3-matplotlib"))
      << sans_matplotlib.erreur;
  EXPECT_FALSE(std::filesystem::exists(figure));
}

// Unlike a missing package, a script that starts and then yields no figure is an error, though the
// table is still printed.
TEST(LongemurReport, AFailingPlotScriptGivesStatusOne) {
  // A stand-in interpreter: it passes the matplotlib probe (-c), then ends
  // with the status given, writing nothing.
  Soutien::RepertoireTemporaire dossier;
  // The probe's arguments are -c and the import statement, hence the test on $2. Any other call
  // falls through to the last line and takes its status from the environment.
  const auto faux = dossier.ecrit(
      "faux_python", "#!/bin/sh\n[ \"$2\" = \"import matplotlib\" ] && exit 0\nexit $STATUT\n");
  // The file is run as a program, so it needs the execute permission.
  std::filesystem::permissions(faux, std::filesystem::perms::owner_all);
  const std::string figure = (dossier.chemin() / "f.png").string();
  const std::vector<std::string> arguments = {
      "--config", chemin_donnee("effort_m100.configuration"), "--plot", figure};
  // Status 5 is an open failure. Status 0 without a file must fail as well, which shows that the
  // exit status alone is not taken as proof of a figure.
  for (const char* statut : {"5", "0"}) {
    const Resultat r =
        commande(arguments, {{"/usr/bin/env", std::string("STATUT=") + statut, faux.string()}});
    EXPECT_EQ(r.statut, 1) << statut;
    EXPECT_TRUE(contient(r.sortie, "# minimum effort: I(M,i,z) = 6300"));
    EXPECT_TRUE(contient(r.erreur, "longemur-report: no figure drawn to " + figure + ": \""))
        << r.erreur;
    EXPECT_TRUE(contient(
        r.erreur, *statut == '5' ? "\" failed with status 5\n" : "\" ended without writing it\n"))
        << r.erreur;
  }
}

// Whether the python3 the report runs can import matplotlib.
bool matplotlib_installe() {
  Soutien::RepertoireTemporaire dossier;
  // -I isolates Python from the user's site directory and PYTHON* variables, so a private copy of
  // matplotlib does not count as installed.
  const Soutien::Issue i = Soutien::lance(std::string(Commun::interprete_python()),
                                          {"-I", "-c", "import matplotlib"}, dossier.chemin());
  // A failed import ends Python with a nonzero status.
  return i.statut == 0;
}

TEST(LongemurReport, DrawsBothPanelsWithLabelledAxes) {
  if (!matplotlib_installe())
    GTEST_SKIP() << "python3-matplotlib is not installed: the figure cannot be drawn here";
  Soutien::RepertoireTemporaire dossier;
  dossier.ecrit("configuration", Soutien::donnee("effort_m100.configuration"));
  dossier.ecrit("lot.txt", lot_fait_main());
  // Both relative paths resolve against the temporary directory, which is the working directory of
  // the process and also holds the configuration.
  const Soutien::Issue svg =
      Soutien::lance(rapport, {"lot.txt", "--plot", "effort.svg"}, dossier.chemin());
  ASSERT_EQ(svg.statut, 0) << svg.erreur;
  EXPECT_TRUE(contient(svg.sortie, "# minimum effort: I(M,i,z) = 6300"));
  const std::string figure = dossier.lit("effort.svg");
  // SVG is text, so titles, labels and legends can be searched for directly; the PNG below is
  // checked only by its signature.
  for (const char* texte :
       {"<svg", "generation i", "P(M,i): probability of success by generation i",
        "I(M,i,z): programs to evaluate (z = 0.99)", "score", "best score, median of the runs",
        "best score, first to third quartile of the runs", "mean score, median of the runs",
        "best score of each run (30 runs)", "minimum I = 6300 at generation 2", "optimum = 4"}) {
    EXPECT_TRUE(contient(figure, texte)) << texte;
  }

  const Soutien::Issue png =
      Soutien::lance(rapport, {"lot.txt", "--plot", "effort.png"}, dossier.chemin());
  ASSERT_EQ(png.statut, 0) << png.erreur;
  // These eight bytes open every PNG file, so they show that the extension chose the format and
  // not merely the file name.
  EXPECT_EQ(dossier.lit("effort.png").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  // A figure that cannot be written: the table is printed, the status is 1.
  const Soutien::Issue echec =
      Soutien::lance(rapport, {"lot.txt", "--plot", "absent/effort.svg"}, dossier.chemin());
  // The directory "absent" was never created. The figure was asked for and could not be written,
  // so the status is 1 even though the table came out.
  EXPECT_EQ(echec.statut, 1);
  EXPECT_TRUE(contient(echec.sortie, "# minimum effort: I(M,i,z) = 6300"));
  EXPECT_EQ(echec.erreur,
            "longemur-report: no figure drawn to absent/effort.svg: cannot write in "
            "absent: No such file or directory\n")
      << echec.erreur;
}

}  // namespace
