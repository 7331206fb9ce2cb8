// Settings compared through the real executables: longemur-sweep compare on a
// small study run through GNU parallel, and longemur-report --compare on two of
// its logs, both against the statistics computed from their counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "report/statistiques.hpp"
#include "tests/support/processus.hpp"
#include "tests/sweep/soutien_balayage.hpp"

namespace {

// Runs one small study once for the whole suite, then lets each test start an executable in the
// study's folder. The comparison tests read back the CSV, take the counts of successes from it and
// pass them to the Rapport functions, so the expected statistics follow whatever the runs gave.
// This ties the executables to those functions and does not check the functions against known
// values. The study's logs must exist before the two comparisons.
const std::string bin = LONGEMUR_BIN_DIR;
const std::string sweep = bin + "/longemur-sweep";
const std::string report = bin + "/longemur-report";

// The CSV rows of a comparison by setting: each row's cells.
std::map<std::string, std::vector<std::string>> lignes_csv(const std::string& csv) {
  std::map<std::string, std::vector<std::string>> m;
  std::istringstream in(csv);
  std::string l;
  std::getline(in, l);
  // The tests read cells by position, so the order of the first columns is pinned here: runs in
  // cell 1, successes in 2, the difference in 4, the interval from 5.
  EXPECT_TRUE(l.starts_with("setting,runs,successes,rate,diff,newcombe_low,")) << l;
  while (std::getline(in, l)) {
    std::vector<std::string> c;
    std::istringstream cellules(l);
    // Splits at every comma and knows no quoting: a setting name that held a comma would shift the
    // cells after it.
    for (std::string x; std::getline(cellules, x, ',');) c.push_back(x);
    // std::getline gives no cell after a final comma: "a,b," yields two. The empty third is added
    // so that later positions stay valid.
    if (l.ends_with(",")) c.push_back("");
    // A setting listed twice would overwrite its first row, which the checks on the map's size
    // then reveal.
    m[c.at(0)] = c;
  }
  return m;
}

class Comparaison : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Held by pointer so that the folder is destroyed at the suite's teardown rather than at
    // program exit.
    dossier_ = new Soutien::RepertoireTemporaire;
    dossier_->ecrit("configuration", SoutienBalayage::configuration(10));
    // Two settings by 2 batches make 4 jobs, one for each slot below; with 30 runs a batch, each
    // setting has 60 runs.
    dossier_->ecrit("etude.sweep", "config: configuration\nbatches: 2\nseed: 11\npgms: 6 40\n");
    const Soutien::Issue r =
        Soutien::lance(sweep, {"run", "etude.sweep", "--slots", "4"}, dossier_->chemin());
    ASSERT_EQ(r.statut, 0) << r.erreur;
  }
  static void TearDownTestSuite() {
    delete dossier_;
    dossier_ = nullptr;
  }
  static Soutien::RepertoireTemporaire* dossier_;
};

Soutien::RepertoireTemporaire* Comparaison::dossier_ = nullptr;

TEST_F(Comparaison, SweepComparesEverySettingWithTheBaselineByItsCounts) {
  ASSERT_TRUE(dossier_);
  // The baseline is the second value in the sweep file, so the option, not the file's order, must
  // decide.
  const Soutien::Issue r =
      Soutien::lance(sweep, {"compare", "etude.sweep", "--baseline", "pgms=40", "--csv", "c.csv"},
                     dossier_->chemin());
  ASSERT_EQ(r.statut, 0) << r.erreur;
  EXPECT_NE(r.sortie.find("each against pgms=40 (the baseline)"), std::string::npos) << r.sortie;
  EXPECT_NE(r.sortie.find("over the 1 setting compared"), std::string::npos) << r.sortie;
  const auto m = lignes_csv(dossier_->lit("c.csv"));
  ASSERT_EQ(m.size(), 2u);
  const auto& base = m.at("pgms=40");
  const auto& autre = m.at("pgms=6");
  EXPECT_EQ(base.at(4), "baseline");
  EXPECT_EQ(base.at(1), "60");
  // The successes are read from the CSV itself, so the test holds whatever the simulation
  // produced.
  const int a = std::stoi(autre.at(2)), b = std::stoi(base.at(2));
  // Fisher's p of the setting's counts, and Holm over one setting leaves it as it is.
  EXPECT_NEAR(std::stod(autre.at(7)), Rapport::fisher_bilateral(a, 60, b, 60), 1e-15);
  EXPECT_EQ(autre.at(7), autre.at(8));
  // The setting goes first and the baseline second: swapping them would negate the bounds and
  // exchange them.
  const Rapport::Intervalle ic = Rapport::newcombe(a, 60, b, 60);
  // So small a tolerance requires the CSV to carry nearly the full precision of a double; a value
  // rounded to six digits would fail.
  EXPECT_NEAR(std::stod(autre.at(5)), ic.bas, 1e-15);
  EXPECT_NEAR(std::stod(autre.at(6)), ic.haut, 1e-15);
  // The verdict follows the adjusted p, equal to the plain one here; exactly 0.05 would count as
  // not shown.
  EXPECT_EQ(autre.at(9), Rapport::fisher_bilateral(a, 60, b, 60) < 0.05 ? "differs" : "not_shown");
}

TEST_F(Comparaison, ReportComparesTwoLogsAsTheSweepComparesTheirSettings) {
  ASSERT_TRUE(dossier_);
  // One batch of each setting: its log, and the same pair as a one-batch comparison.
  std::vector<std::string> journaux;
  for (const auto& f :
       std::filesystem::directory_iterator(dossier_->chemin() / "etude.runs" / "logs"))
    if (f.path().extension() == ".jsonl" &&
        f.path().filename().string().find("_b0_") != std::string::npos)
      journaux.push_back(f.path());
  // A directory is listed in no set order; sorting fixes which log comes first and so serves as
  // the baseline.
  std::sort(journaux.begin(), journaux.end());
  ASSERT_EQ(journaux.size(), 2u);
  const Soutien::Issue r = Soutien::lance(
      report, {"--compare", journaux[0], journaux[1], "--csv", "r.csv"}, dossier_->chemin());
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const auto m = lignes_csv(dossier_->lit("r.csv"));
  ASSERT_EQ(m.size(), 2u);
  // The report names each row by the input path exactly as it was given.
  const auto& base = m.at(journaux[0]);
  const auto& autre = m.at(journaux[1]);
  EXPECT_EQ(base.at(1), "30");
  EXPECT_EQ(base.at(4), "baseline");
  EXPECT_NEAR(std::stod(autre.at(7)),
              Rapport::fisher_bilateral(std::stoi(autre.at(2)), 30, std::stoi(base.at(2)), 30),
              1e-15);
  // A folder of logs pools them: the whole logs/ folder against one log.
  const Soutien::Issue d = Soutien::lance(
      report, {"--compare", journaux[0], (dossier_->chemin() / "etude.runs" / "logs").string()},
      dossier_->chemin());
  // The logs folder mixes pgms=6 with pgms=40, and runs of different settings cannot be pooled
  // into one rate.
  ASSERT_EQ(d.statut, 2) << "a folder pooling two settings must be refused: " << d.sortie;
  EXPECT_NE(d.erreur.find("different configurations"), std::string::npos) << d.erreur;
}

TEST_F(Comparaison, RefusalsNameWhatIsWrong) {
  ASSERT_TRUE(dossier_);
  // The folder exists and is not empty, so the refusal must come from the lack of .jsonl files.
  dossier_->ecrit("vide/lisez-moi.txt", "no log here\n");
  struct Cas {
    std::string executable;
    std::vector<std::string> arguments;
    std::string message;
  };
  // The inputs a, b and a.jsonl are never created, so those refusals must come from the options
  // before a file is looked for.
  const std::vector<Cas> table{
      {sweep,
       {"compare", "etude.sweep", "--baseline", "pgms=7"},
       "no such setting in the sweep (its settings: pgms=6, pgms=40)"},
      {sweep,
       {"table", "etude.sweep", "--baseline", "pgms=6"},
       "--baseline applies to compare only"},
      {sweep, {"compare", "etude.sweep", "--plot", "f.png"}, "--plot applies to table only"},
      {report, {"--compare", "a.jsonl"}, "--compare expects two inputs"},
      {report,
       {"--compare", "a", "b", "--html", "p.html"},
       "--plot and --html are for one set of runs"},
      {report, {"--compare", "vide", "vide"}, "holds no log (*.jsonl)"},
  };
  for (const Cas& c : table) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    const Soutien::Issue r = Soutien::lance(c.executable, c.arguments, dossier_->chemin());
    EXPECT_EQ(r.statut, 2);
    EXPECT_NE(r.erreur.find(c.message), std::string::npos) << r.erreur;
    EXPECT_EQ(r.sortie, "");
  }
}

}  // namespace
