// Settings compared through the real executables: longemur-sweep compare on a
// small study run through GNU parallel, and longemur-report --compare on two of
// its logs, both against the statistics computed from their counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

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

// The CSV rows of a comparison by setting: each row's cells by column name.
std::map<std::string, std::map<std::string, std::string>> lignes_csv(const std::string& csv) {
  std::map<std::string, std::map<std::string, std::string>> m;
  std::istringstream in(csv);
  std::string l;
  std::getline(in, l);
  EXPECT_TRUE(l.starts_with("setting,baseline,runs,successes,rate,rate_diff,newcombe_low,")) << l;
  std::vector<std::string> noms;
  for (std::istringstream e(l); std::getline(e, l, ',');) noms.push_back(l);
  while (std::getline(in, l)) {
    std::vector<std::string> c;
    std::istringstream cellules(l);
    for (std::string x; std::getline(cellules, x, ',');) c.push_back(x);
    if (l.ends_with(",")) c.push_back("");
    EXPECT_EQ(c.size(), noms.size()) << l;
    for (std::size_t k = 0; k < c.size() && k < noms.size(); ++k) m[c.at(0)][noms[k]] = c[k];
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
  const Soutien::Issue r =
      Soutien::lance(sweep, {"compare", "etude.sweep", "--baseline", "pgms=40", "--csv", "c.csv"},
                     dossier_->chemin());
  ASSERT_EQ(r.statut, 0) << r.erreur;
  EXPECT_NE(r.sortie.find("each against pgms=40 (the baseline)"), std::string::npos) << r.sortie;
  EXPECT_NE(r.sortie.find("Holm over 1 setting\n"), std::string::npos) << r.sortie;
  const auto m = lignes_csv(dossier_->lit("c.csv"));
  ASSERT_EQ(m.size(), 2u);
  auto base = m.at("pgms=40");
  auto autre = m.at("pgms=6");
  EXPECT_EQ(base.at("baseline"), "1");
  EXPECT_EQ(base.at("rate_diff"), "");
  EXPECT_EQ(base.at("runs"), "60");
  const int a = std::stoi(autre.at("successes")), b = std::stoi(base.at("successes"));
  // Fisher's p of the setting's counts, and Holm over one setting leaves it as it is.
  EXPECT_NEAR(std::stod(autre.at("fisher_p")), Rapport::fisher_bilateral(a, 60, b, 60), 1e-15);
  EXPECT_EQ(autre.at("fisher_p"), autre.at("fisher_holm_p"));
  EXPECT_EQ(autre.at("fisher_family"), "1");
  const Rapport::Intervalle ic = Rapport::newcombe(a, 60, b, 60);
  EXPECT_NEAR(std::stod(autre.at("newcombe_low")), ic.bas, 1e-15);
  EXPECT_NEAR(std::stod(autre.at("newcombe_high")), ic.haut, 1e-15);
  EXPECT_EQ(autre.at("rate_verdict"),
            Rapport::fisher_bilateral(a, 60, b, 60) < 0.05 ? "differs" : "not_shown");
  // Both n of the generations test are the settings' successes.
  EXPECT_EQ(autre.at("n_succ"), autre.at("successes"));
  EXPECT_EQ(autre.at("base_n_succ"), base.at("successes"));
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
  std::sort(journaux.begin(), journaux.end());
  ASSERT_EQ(journaux.size(), 2u);
  const Soutien::Issue r = Soutien::lance(
      report, {"--compare", journaux[0], journaux[1], "--csv", "r.csv"}, dossier_->chemin());
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const auto m = lignes_csv(dossier_->lit("r.csv"));
  ASSERT_EQ(m.size(), 2u);
  auto base = m.at(journaux[0]);
  auto autre = m.at(journaux[1]);
  EXPECT_EQ(base.at("runs"), "30");
  EXPECT_EQ(base.at("baseline"), "1");
  EXPECT_NEAR(std::stod(autre.at("fisher_p")),
              Rapport::fisher_bilateral(std::stoi(autre.at("successes")), 30,
                                        std::stoi(base.at("successes")), 30),
              1e-15);
  // A folder of logs pools them: the whole logs/ folder against one log.
  const Soutien::Issue d = Soutien::lance(
      report, {"--compare", journaux[0], (dossier_->chemin() / "etude.runs" / "logs").string()},
      dossier_->chemin());
  ASSERT_EQ(d.statut, 2) << "a folder pooling two settings must be refused: " << d.sortie;
  EXPECT_NE(d.erreur.find("different configurations"), std::string::npos) << d.erreur;
}

// Every CSV the report and the sweep write, read back by Python's csv module
// and by pandas (Debian's python3-pandas, run isolated): one header of
// distinct names, every row as long, and each column of one type, its words
// only in the columns meant for words; a missing value is an empty field.
TEST_F(Comparaison, EveryCsvReadsBackWithOneTypePerColumn) {
  ASSERT_TRUE(dossier_);
  const std::filesystem::path logs = dossier_->chemin() / "etude.runs" / "logs";
  std::vector<std::string> journaux;
  for (const auto& f : std::filesystem::directory_iterator(logs))
    if (f.path().extension() == ".jsonl") journaux.push_back(f.path());
  std::sort(journaux.begin(), journaux.end());
  ASSERT_GE(journaux.size(), 2u);
  const std::vector<std::pair<std::string, std::vector<std::string>>> commandes{
      {sweep, {"compare", "etude.sweep", "--csv", "t1.csv", "--curves", "t2.csv"}},
      {sweep, {"table", "etude.sweep", "--csv", "t3.csv"}},
      {report,
       {"--compare", journaux[0], journaux.back(), "--csv", "t4.csv", "--curves", "t5.csv"}},
      {report, {journaux[0], "--csv", "t6.csv", "--curves", "t7.csv"}},
  };
  for (const auto& [exe, arguments] : commandes) {
    const Soutien::Issue r = Soutien::lance(exe, arguments, dossier_->chemin());
    ASSERT_EQ(r.statut, 0) << arguments[0] << ": " << r.erreur;
  }
  const std::string mots_comparaison =
      "setting rate_verdict time_verdict mw_method succ_gen_verdict";
  const std::string script = R"(import csv, sys
try:
    import pandas
except ImportError:
    sys.exit(3)
fichiers = {"t1.csv": sys.argv[1], "t2.csv": "setting", "t3.csv": "", "t4.csv": sys.argv[1],
            "t5.csv": "setting", "t6.csv": "", "t7.csv": "setting"}
for nom, mots in fichiers.items():
    mots = set(mots.split())
    with open(nom, newline="") as f:
        lignes = list(csv.reader(f))
    entete = lignes[0]
    assert len(set(entete)) == len(entete), (nom, "names twice", entete)
    assert len(lignes) > 1, (nom, "no row")
    for l in lignes[1:]:
        assert len(l) == len(entete), (nom, "a row of another length", l)
    d = pandas.read_csv(nom)
    for c in d.columns:
        numerique = pandas.api.types.is_numeric_dtype(d[c])
        if c in mots:
            assert not numerique or d[c].isna().all(), (nom, c, "numbers in a column of words")
        else:
            assert numerique, (nom, c, "words in a column of numbers", list(d[c]))
print("ok")
)";
  const Soutien::Issue r = Soutien::lance(
      "/usr/bin/python3", {"-I", "-c", script, mots_comparaison}, dossier_->chemin());
  if (r.statut == 3) GTEST_SKIP() << "/usr/bin/python3 with pandas is needed (python3-pandas)";
  EXPECT_EQ(r.statut, 0) << r.erreur;
  EXPECT_EQ(r.sortie, "ok\n") << r.erreur;
}

// The curves of a comparison on one figure, through both programs.
TEST_F(Comparaison, CompareDrawsTheSuccessCurvesOnOneFigure) {
  ASSERT_TRUE(dossier_);
  if (Soutien::lance("/usr/bin/python3", {"-I", "-c", "import matplotlib"}, ".").statut != 0)
    GTEST_SKIP() << "/usr/bin/python3 with matplotlib is needed (python3-matplotlib)";
  const Soutien::Issue r = Soutien::lance(
      sweep, {"compare", "etude.sweep", "--plot", "courbes.svg"}, dossier_->chemin());
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const std::string svg = dossier_->lit("courbes.svg");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  // Both settings in the legend, the figure's text kept as text.
  EXPECT_NE(svg.find("pgms=6 ("), std::string::npos);
  EXPECT_NE(svg.find("pgms=40 ("), std::string::npos);
}

// The same seeds watched for 10 and for 20 generations: the same process, so
// the log-rank test must not report a difference in time to success (the
// conditional Mann-Whitney test may, and says what it conditions on); the
// shared seeds are warned about. The comparison replays byte for byte, and a
// batch run with other --jobs gives the same table, bootstrap included.
TEST(ComparaisonBudgets, TheSameRunsAtTwiceTheGenerationsAreNotReportedAsDiffering) {
  Soutien::RepertoireTemporaire d;
  d.ecrit("configuration", SoutienBalayage::configuration(10));
  const std::string exe = bin + "/longemur";
  for (const auto& [journal, generations, jobs] :
       {std::tuple{"court.jsonl", "10", "1"}, std::tuple{"long.jsonl", "20", "1"},
        std::tuple{"j4/long.jsonl", "20", "4"}}) {
    std::filesystem::create_directories(d.chemin() / "j4");
    const Soutien::Issue r = Soutien::lance(
        exe,
        {"--config", "configuration", "--seed", "5", "--set",
         std::string("generations=") + generations, "--jobs", jobs, "--log", journal},
        d.chemin());
    ASSERT_EQ(r.statut, 0) << r.erreur;
  }
  const auto compare = [&](const std::string& b) {
    return Soutien::lance(report, {"--compare", "court.jsonl", b, "--csv", "/dev/stdout"},
                          d.chemin());
  };
  const Soutien::Issue r = compare("long.jsonl");
  ASSERT_EQ(r.statut, 0) << r.erreur;
  EXPECT_NE(r.erreur.find("share 30 run seeds"), std::string::npos) << r.erreur;
  const std::string csv = r.sortie.substr(r.sortie.find("\nsetting,baseline,") + 1);
  const auto m = lignes_csv(csv);
  const auto& l = m.at("long.jsonl");
  EXPECT_EQ(l.at("gens_watched"), "20");
  EXPECT_EQ(m.at("court.jsonl").at("gens_watched"), "10");
  ASSERT_NE(l.at("logrank_p"), "") << r.sortie;
  EXPECT_GT(std::stod(l.at("logrank_p")), 0.05) << r.sortie;
  EXPECT_EQ(l.at("time_verdict"), "not_shown");
  EXPECT_NE(r.sortie.find("generations of the successful runs only: conditional on success"),
            std::string::npos);
  // Byte-identical across calls, and against the batch run with --jobs 4.
  EXPECT_EQ(compare("long.jsonl").sortie, r.sortie);
  std::filesystem::copy_file(d.chemin() / "court.jsonl", d.chemin() / "j4" / "court.jsonl");
  const Soutien::Issue j4 =
      Soutien::lance(report, {"--compare", "court.jsonl", "long.jsonl", "--csv", "/dev/stdout"},
                     d.chemin() / "j4");
  ASSERT_EQ(j4.statut, 0) << j4.erreur;
  const std::string& attendu = r.sortie;
  EXPECT_EQ(j4.sortie, attendu);
}

TEST_F(Comparaison, RefusalsNameWhatIsWrong) {
  ASSERT_TRUE(dossier_);
  dossier_->ecrit("vide/lisez-moi.txt", "no log here\n");
  struct Cas {
    std::string executable;
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Cas> table{
      {sweep,
       {"compare", "etude.sweep", "--baseline", "pgms=7"},
       "no such setting in the sweep (its settings: pgms=6, pgms=40)"},
      {sweep,
       {"table", "etude.sweep", "--baseline", "pgms=6"},
       "--baseline applies to compare and to --html only"},
      {sweep,
       {"status", "etude.sweep", "--plot", "f.png"},
       "--plot applies to table, run and compare only"},
      {sweep, {"table", "etude.sweep", "--curves", "c.csv"}, "--curves applies to compare only"},
      {sweep, {"compare", "etude.sweep", "--curves", "-"}, "--curves expects a file name"},
      {report, {"--compare", "a.jsonl"}, "--compare expects two inputs"},
      {report, {"--compare", "a", "b", "--html", "p.html"}, "--html is for one set of runs"},
      {report, {"a.jsonl", "--curves", "-"}, "--curves expects a file name"},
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
