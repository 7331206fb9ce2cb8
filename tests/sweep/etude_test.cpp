// A study in one command: a sweep over the height threshold and the breeding,
// with batches of 5 runs, run with its CSV table and its figure at once.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "commun/python.hpp"
#include "experiment/lecture_journal.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/sweep/soutien_balayage.hpp"

namespace {

const std::string bin = LONGEMUR_BIN_DIR;

// A final newline adds no empty element, so the sizes checked below are exact line counts; a blank
// line inside the text would still count.
std::vector<std::string> lignes(const std::string& texte) {
  std::vector<std::string> v;
  std::istringstream in(texte);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

TEST(Etude, HeightAndBreedingSweptWithTableCsvAndFigureInOneCommand) {
  Soutien::RepertoireTemporaire dir;
  dir.ecrit("configuration", SoutienBalayage::configuration(10));
  // Three heights times two breedings make 6 settings; with one batch each, that is 6 jobs of 5
  // runs.
  dir.ecrit("etude.sweep",
            "config: configuration\nbatches: 1\nseed: 5\nruns: 5\nhaut-max: 6 8 16\n"
            "breeding: mutation crossover\n");
  // Probes the interpreter for matplotlib, so that without it the sweep still runs and only the
  // figure's request and check are dropped.
  const bool figure = Soutien::lance(std::string(Commun::interprete_python()),
                                     {"-I", "-c", "import matplotlib"}, dir.chemin())
                          .statut == 0;
  std::vector<std::string> a = {"run", "etude.sweep", "--slots", "3", "--csv", "t.csv"};
  if (figure) a.insert(a.end(), {"--plot", "f.svg"});
  const Soutien::Issue r = Soutien::lance(bin + "/longemur-sweep", a, dir.chemin());
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const std::vector<std::string> table = lignes(r.sortie);
  // Three lines come before the six rows. A fatal check, since table[0] and table[3 + i] are
  // indexed without bounds below.
  ASSERT_EQ(table.size(), 3u + 6u) << r.sortie;
  EXPECT_NE(table[0].find("6 settings, 1 batch of 5 runs each"), std::string::npos) << table[0];
  // Breeding, the last key in the sweep file, varies fastest: row 3 is height 8 with crossover.
  const char* const attendus[][2] = {{"6", "mutation"},  {"6", "crossover"}, {"8", "mutation"},
                                     {"8", "crossover"}, {"16", "mutation"}, {"16", "crossover"}};
  for (std::size_t i = 0; i < 6; ++i) {
    std::istringstream rangee(table[3 + i]);
    std::string haut, elevage, lots, courses;
    // Extraction splits on whitespace, so column padding is irrelevant; lots is read only to reach
    // the runs column.
    rangee >> haut >> elevage >> lots >> courses;
    EXPECT_EQ(haut, attendus[i][0]) << table[3 + i];
    EXPECT_EQ(elevage, attendus[i][1]) << table[3 + i];
    EXPECT_EQ(courses, "5") << table[3 + i];
  }
  // The CSV written beside the sweep's own, one row per setting.
  EXPECT_EQ(dir.lit("t.csv"), dir.lit("etude.runs/table.csv"));
  // One header line plus the six settings.
  EXPECT_EQ(lignes(dir.lit("t.csv")).size(), 7u);
  if (figure) {
    EXPECT_NE(dir.lit("f.svg").find("<svg"), std::string::npos);
  }
  // Each job's log records its runs and its breeding.
  int journaux = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.chemin() / "etude.runs/logs")) {
    if (e.path().extension() != ".jsonl") continue;
    ++journaux;
    const Experience::JournalLu j = Experience::lire_journal(e.path());
    EXPECT_EQ(j.entete.nb_courses, 5);
    EXPECT_EQ(j.courses.size(), 5u);
    // The job's file name gives the expected breeding, which must match what the log's header
    // recorded.
    const bool croisement =
        e.path().filename().string().find("breeding=crossover") != std::string::npos;
    EXPECT_EQ(j.entete.schema, croisement ? "crossover" : "mutation") << e.path();
  }
  // Without this count, an empty folder would pass the loop unchecked.
  EXPECT_EQ(journaux, 6);
}

}  // namespace
