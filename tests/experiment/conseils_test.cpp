// The messages that tell a user what to do next, through the executables: the
// nearest option to a typo in every executable, the grid a log brings to
// longemur-check, --config named where a configuration is missing, how to
// continue a batch stopped by a signal, "--csv -" on standard output and a
// folder of logs given to longemur-report.
#include "experiment/conseils.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"

namespace {

namespace fs = std::filesystem;

const std::string bin = LONGEMUR_BIN_DIR;
const std::string salle10 = std::string(LONGEMUR_EXAMPLES) + "/salle10/configuration";

// One salle10 batch cut to 40 generations a run (13 of its 30 runs succeed),
// its log c.jsonl and its output c.out, in a folder without "configuration",
// made once for the suite.
class Conseils : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new Soutien::RepertoireTemporaire;
    const Soutien::Issue r =
        Soutien::lance(bin + "/longemur",
                       {"--config", salle10, "--seed", "1", "--set", "generations=40", "--log",
                        "c.jsonl", "--output", "c.out"},
                       dir_->chemin());
    ASSERT_EQ(r.statut, 0) << r.erreur;
    fs::create_directories(dir_->chemin() / "logs");
    fs::copy_file(dir_->chemin() / "c.jsonl", dir_->chemin() / "logs/c.jsonl");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static Soutien::RepertoireTemporaire* dir_;
};
Soutien::RepertoireTemporaire* Conseils::dir_ = nullptr;

struct Cas {
  std::string nom;         // what the case shows
  std::string executable;  // in the build folder
  std::vector<std::string> arguments;
  int statut;
  std::string sortie_commence;  // standard output starts with it
  std::string erreur_contient;  // standard error holds it ("" : is empty)
};

TEST_F(Conseils, EachMendedMessageThroughItsExecutable) {
  // salle10 with another count on its line 11.
  std::string faux = Soutien::lit_fichier(salle10);
  faux.replace(faux.find("nb cases adj: 32"), 16, "nb cases adj: 100");
  dir_->ecrit("faux.configuration", faux);
  const std::string sweep =
      (dir_->ecrit("t.sweep", "config: " + salle10 + "\npgms: 100 200\n")).string();
  const std::vector<Cas> cas = {
      {"a typo gets the nearest option: longemur",
       "longemur",
       {"--confg", "x"},
       2,
       "",
       "longemur: unknown option '--confg' (did you mean --config?)\nusage: longemur "},
      {"longemur-diag",
       "longemur-diag",
       {"test52", "--confg", "x"},
       2,
       "",
       "longemur-diag: unknown option '--confg' (did you mean --config?)\n"},
      {"longemur-check",
       "longemur-check",
       {"--confg", "x"},
       2,
       "",
       "longemur-check: unknown option '--confg' (did you mean --config?)\n"},
      {"longemur-report",
       "longemur-report",
       {"--confg", "x"},
       2,
       "",
       "longemur-report: unknown option '--confg' (did you mean --config?)\n"},
      {"longemur-sweep, its own options",
       "longemur-sweep",
       {"table", sweep, "--dri", "x"},
       2,
       "",
       "longemur-sweep: unknown option '--dri' (did you mean --dir?)\n"},
      {"two letters swapped",
       "longemur",
       {"--sede=3"},
       2,
       "",
       "unknown option '--sede=3' (did you mean --seed?)\n"},
      {"nothing near: no suggestion",
       "longemur",
       {"--quantum"},
       2,
       "",
       "longemur: unknown option '--quantum'\nusage:"},
      {"check --from-batch takes the grid the log records",
       "longemur-check",
       {"--from-batch", "c.jsonl"},
       0,
       "grid: the log c.jsonl (10 x 10, 60 free interior starts, 32 cells to visit)\n",
       ""},
      {"check --from-batch of a text output names --config",
       "longemur-check",
       {"--from-batch", "c.out"},
       2,
       "",
       "(no file \"configuration\" in the working folder: give the grid with --config PATH; a "
       "log read with --from-batch gives its own)"},
      {"report of a text output without configuration names --config",
       "longemur-report",
       {"c.out"},
       2,
       "",
       "longemur-report: cannot read the configuration of the batch: configuration: cannot open "
       "the file"},
      {"... and says how to give it",
       "longemur-report",
       {"c.out"},
       2,
       "",
       "give it with --config PATH, or read the batch's log)"},
      {"longemur from the build folder suggests scripts/run",
       "longemur",
       {"--seed", "1"},
       2,
       "",
       "(no file \"configuration\" in the working folder: give one with --config FILE, or run a "
       "shipped example with scripts/run EXAMPLE)"},
      {"report --csv - writes the CSV to standard output",
       "longemur-report",
       {"c.jsonl", "--csv", "-"},
       0,
       "generation,successes,runs,P,R,I\n0,0,30,0,,\n",
       ""},
      {"report --compare --csv - too (the folder holds c.jsonl itself: its seeds are shared)",
       "longemur-report",
       {"--compare", "c.jsonl", "logs", "--csv", "-"},
       0,
       "setting,baseline,runs,",
       "share 30 run seeds"},
      {"sweep table --csv - writes the CSV to standard output",
       "longemur-sweep",
       {"table", sweep, "--csv", "-"},
       0,
       "pgms,batches,runs,successes,rate,wilson_low,wilson_high,mean_generation,min_effort,min_"
       "effort_generation,cpu_seconds\n100,",
       ""},
      {"check --count-adj prints the cells to visit and the line to write",
       "longemur-check",
       {"--count-adj", salle10},
       0,
       salle10 + ": 32 cells to visit\nnb cases adj: 32\n",
       ""},
      {"... and when the file says another count, status 1",
       "longemur-check",
       {"--count-adj", "faux.configuration"},
       1,
       "faux.configuration: 32 cells to visit (its line 11 says 100)\nnb cases adj: 32\n",
       ""},
      {"--count-adj alone",
       "longemur-check",
       {"--count-adj", salle10, "--walk", "1,1"},
       2,
       "",
       "longemur-check: --count-adj takes no other option and no FILE\n"},
      {"report FOLDER reads the logs it holds",
       "longemur-report",
       {"logs"},
       0,
       "# longemur-report: logs/c.jsonl: 30 runs, 13 successful",
       ""},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const Soutien::Issue r = Soutien::lance(bin + "/" + c.executable, c.arguments, dir_->chemin());
    EXPECT_EQ(r.statut, c.statut) << r.erreur;
    EXPECT_TRUE(r.sortie.starts_with(c.sortie_commence)) << r.sortie.substr(0, 300);
    if (c.erreur_contient.empty()) {
      EXPECT_EQ(r.erreur, "");
    } else {
      EXPECT_NE(r.erreur.find(c.erreur_contient), std::string::npos) << r.erreur;
    }
  }
  // "-" is standard output, never a file of that name.
  EXPECT_FALSE(fs::exists(dir_->chemin() / "-"));
}

// Run k of a batch of --seed S, replayed alone by longemur-diag test52 --seed
// S+k, prints the lines of run k's section byte for byte.
TEST_F(Conseils, RunKOfABatchIsTest52WithSeedSPlusK) {
  const std::string lot = Soutien::lit_fichier(dir_->chemin() / "c.out");
  const std::string debut = "\n----------====test 3====---------\n";
  const std::size_t a = lot.find(debut);
  const std::size_t b = lot.find("\n----------====test 4====---------\n");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  const std::string section = lot.substr(a + debut.size(), b - a - debut.size());
  const Soutien::Issue r = Soutien::lance(
      bin + "/longemur-diag",
      {"test52", "--config", salle10, "--seed", "4", "--set", "generations=40"}, dir_->chemin());
  EXPECT_EQ(r.statut, 0) << r.erreur;
  EXPECT_GT(section.size(), 1000u);
  EXPECT_EQ(r.sortie, section);
}

// The page of pooled logs: a short title, every input's first seed, one block
// of the commands that replay them, and the simplified programs labelled with
// the batch's verdict as the programs found are.
TEST_F(Conseils, ThePageOfPooledLogs) {
  for (const char* graine : {"31", "61"}) {
    const Soutien::Issue r =
        Soutien::lance(bin + "/longemur",
                       {"--config", salle10, "--seed", graine, "--set", "generations=40", "--log",
                        std::string("g") + graine + ".jsonl"},
                       dir_->chemin());
    ASSERT_EQ(r.statut, 0) << r.erreur;
  }
  const Soutien::Issue r = Soutien::lance(
      bin + "/longemur-report", {"c.jsonl", "g31.jsonl", "g61.jsonl", "--html", "pooled.html"},
      dir_->chemin());
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const std::string page = Soutien::lit_fichier(dir_->chemin() / "pooled.html");
  EXPECT_NE(page.find("<title>longemur batch: c.jsonl and 2 more inputs</title>"),
            std::string::npos);
  EXPECT_NE(page.find("<h1>longemur batch: c.jsonl and 2 more inputs</h1>"), std::string::npos);
  EXPECT_NE(page.find("Seeds: run k of each input was seeded with its first seed + k: "
                      "<code>c.jsonl</code> 1, <code>g31.jsonl</code> 31, <code>g61.jsonl</code> "
                      "61.</p>"),
            std::string::npos);
  EXPECT_EQ(page.find("Seed: not recorded"), std::string::npos);
  // One replay block of three lines, one a log.
  const std::string bloc = "<pre><code class=\"replay\">";
  const std::size_t debut = page.find(bloc);
  ASSERT_NE(debut, std::string::npos);
  EXPECT_EQ(page.find(bloc, debut + 1), std::string::npos);
  const std::string commandes =
      page.substr(debut + bloc.size(), page.find("</code></pre>", debut) - debut - bloc.size());
  EXPECT_EQ(std::count(commandes.begin(), commandes.end(), '\n'), 3) << commandes;
  EXPECT_NE(commandes.find(" --seed 31\n"), std::string::npos) << commandes;
  EXPECT_NE(page.find("batch: OK; complete from"), std::string::npos);
  EXPECT_EQ(page.find("batch: Version simplifiee"), std::string::npos);
}

// A batch stopped by SIGINT says how to go on: the command that continues it
// from its log, which then ends as the uninterrupted batch does.
TEST_F(Conseils, ABatchStoppedBySigintSaysHowToContinue) {
  Soutien::SortieEnfant s;
  s.signal_apres_lignes = 200;
  s.signal_envoye = SIGINT;
  const std::vector<std::string> lot = {"--config", salle10, "--seed",
                                        "1",        "--set", "generations=40"};
  std::vector<std::string> avec_journal = lot;
  avec_journal.insert(avec_journal.end(), {"--log", "arret.jsonl"});
  const Soutien::Issue r = Soutien::lance_avec(bin + "/longemur", avec_journal, dir_->chemin(), s);
  ASSERT_EQ(r.signal, SIGINT) << r.statut << r.erreur;
  EXPECT_TRUE(r.erreur.ends_with("longemur: stopped by SIGINT; continue with: " + bin +
                                 "/longemur --resume arret.jsonl\n"))
      << r.erreur;
  const Soutien::Issue suite =
      Soutien::lance(bin + "/longemur", {"--resume", "arret.jsonl"}, dir_->chemin());
  EXPECT_EQ(suite.statut, 0) << suite.erreur;
  // (What it prints repeats the run the stop cut, so only its end is compared.)
  const std::string entier = Soutien::lit_fichier(dir_->chemin() / "c.out");
  EXPECT_TRUE(suite.sortie.ends_with(entier.substr(entier.rfind('\n') + 1))) << suite.sortie;

  // Without a log nothing can be continued, and it says so.
  const Soutien::Issue sans = Soutien::lance_avec(bin + "/longemur", lot, dir_->chemin(), s);
  ASSERT_EQ(sans.signal, SIGINT);
  EXPECT_TRUE(sans.erreur.ends_with(
      "longemur: stopped by SIGINT; without a log this batch cannot be continued: run it again "
      "with --log FILE to be able to continue it after a stop\n"))
      << sans.erreur;
}

// The command to continue with names --output when the batch had one, each
// word quoted for the shell when it needs to be.
TEST(LigneReprise, NamesTheLogAndTheOutputQuotedForTheShell) {
  Experience::Contexte ctx;
  ctx.commande = {"longemur", "--log", "b.jsonl"};
  ctx.journal = "b.jsonl";
  EXPECT_EQ(Experience::ligne_reprise(ctx, SIGTERM),
            "longemur: stopped by SIGTERM; continue with: longemur --resume b.jsonl\n");
  ctx.journal = "mes lots/l'essai.jsonl";
  ctx.sortie = "c.out";
  EXPECT_EQ(Experience::ligne_reprise(ctx, SIGINT),
            "longemur: stopped by SIGINT; continue with: longemur --resume 'mes "
            "lots/l'\\''essai.jsonl' --output c.out\n");
  EXPECT_EQ(Experience::mot_shell("a\x1b[2Jb"), "a\\x1b[2Jb");
  EXPECT_EQ(Experience::mot_shell(""), "''");
}

}  // namespace
