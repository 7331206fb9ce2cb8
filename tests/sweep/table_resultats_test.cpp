// Every cell of the sweep's results table, as text and as CSV, on settings
// whose rows come from hand-made batches: one with successes, one without a
// finished batch, one without a success and one successful in generation 0,
// on two grids, one named with a comma and one with a double quote.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sortie.hpp"
#include "report/statistiques.hpp"
#include "sweep/colonnes.hpp"
#include "sweep/resultats.hpp"

namespace {

Balayage::BilanCourse course(std::optional<int> succes, int generations) {
  return {succes, generations};
}

class TableResultats : public testing::Test {
 protected:
  TableResultats() {
    b.fichier = "etude.sweep";
    b.grilles = {{"pe,tite.conf", "/s/pe,tite.conf", "pe,tite", 1},
                 {"lo\"w.conf", "/s/lo\"w.conf", "lo\"w", 2}};
    b.champs = {{"pgms", {50, 10}, 3}};
    b.lots = 2;
    p.varies = {"config", "pgms"};
    for (std::size_t g = 0; g < 2; ++g)
      for (const int m : {50, 10}) p.reglages.push_back({g, {{"pgms", m}}, ""});
    // Six runs over two batches of M = 50, successes in generations 2, 5, 3
    // and 5 (balayage_test.cpp works them out by hand): 4/6, Wilson
    // 0.29999-0.90323, mean 3.75, least effort 1500 at generation 5.
    const std::vector<Balayage::LotJournal> quatre_sur_six = {
        {50, 1, {course(2, 3), course(5, 6), course(std::nullopt, 8), course(3, 4)}, 1.5},
        {50, 31, {course(5, 6), course(std::nullopt, 8)}, 2.2}};
    // One failed run: 0/1, Wilson 0-0.79345, no mean and no effort.
    const std::vector<Balayage::LotJournal> aucun = {{50, 1, {course(std::nullopt, 8)}, 0.5}};
    // One run of two successful in generation 0: 1/2, Wilson 0.09453-0.90547,
    // mean 0, least effort 10 x 1 x 7 = 70 at generation 0.
    const std::vector<Balayage::LotJournal> zero = {
        {10, 1, {course(0, 1), course(std::nullopt, 4)}, 0.04}};
    lignes = {Balayage::resultat(0, quatre_sur_six), std::nullopt, Balayage::resultat(2, aucun),
              Balayage::resultat(3, zero)};
    // The fixture holds what the comments say.
    EXPECT_EQ(lignes[0]->succes, 4);
    EXPECT_EQ(lignes[0]->effort_min, 1500u);
    EXPECT_EQ(lignes[2]->succes, 0);
    EXPECT_FALSE(lignes[2]->effort_min);
    EXPECT_EQ(lignes[3]->generation_effort, 0);
    for (const std::size_t i : {0u, 2u, 3u}) EXPECT_LT(lignes[i]->ic.bas, lignes[i]->ic.haut);
  }

  Balayage::BalayageLu b;
  Balayage::Plan p;
  std::vector<std::optional<Balayage::LigneResultat>> lignes;
};

TEST_F(TableResultats, EveryCellOfTheTextTable) {
  std::ostringstream out;
  Balayage::imprime_table(out, p, b, lignes);
  EXPECT_EQ(out.str(),
            "# longemur-sweep: etude.sweep: 4 settings, 2 batches of 30 runs each (1 without a "
            "finished batch)\n"
            "# rate: successes / runs, with its 95% Wilson interval; effort: least I(M,i,0.99)\n"
            "config   pgms  batches  runs  successes   rate  95%_interval  mean_gen  min_effort"
            "  at_gen  cpu_s\n"
            "pe,tite  50          2     6          4  0.667   0.300-0.903      3.75        1500"
            "       5    3.7\n"
            "pe,tite  10          -     -          -      -             -         -           -"
            "       -      -\n"
            "lo\"w     50          1     1          0  0.000   0.000-0.793         -           -"
            "       -    0.5\n"
            "lo\"w     10          1     2          1  0.500   0.095-0.905      0.00          70"
            "       0    0.0\n");
}

TEST_F(TableResultats, EveryCellOfTheCsvQuotedWhereItMustBe) {
  std::ostringstream out;
  Balayage::imprime_csv(out, p, b, lignes);
  EXPECT_EQ(out.str(),
            "config,pgms,batches,runs,successes,rate,wilson_low,wilson_high,mean_generation,"
            "min_effort,min_effort_generation,cpu_seconds\n"
            "\"pe,tite\",50,2,6,4,0.66666666666666663,0.299993315138392,0.90322858889421953,3.75,"
            "1500,5,3.7\n"
            "\"pe,tite\",10,,,,,,,,,,\n"
            "\"lo\"\"w\",50,1,1,0,0,0,0.79345068562276255,,,,0.5\n"
            "\"lo\"\"w\",10,1,2,1,0.5,0.094531205734230739,0.90546879426576932,0,70,0,0.0\n");
  // Every number at full precision: the rate and the Wilson ends as computed.
  const Rapport::Intervalle w = Rapport::wilson(4, 6);
  EXPECT_NE(out.str().find(Plateforme::formate("%.17g,%.17g", w.bas, w.haut)), std::string::npos);
}

// The docs' section on the table names every column of both outputs, so a
// column added to the list without its description fails here.
TEST(ColonnesTable, TheDocsNameEveryColumnOfTheTextTableAndTheCsv) {
  std::ifstream f(std::string(LONGEMUR_SOURCE_DIR) + "/docs/sweep.md");
  ASSERT_TRUE(f) << "docs/sweep.md";
  std::string section, l;
  bool dedans = false;
  while (std::getline(f, l)) {
    if (l.starts_with("## ")) dedans = l == "## The table";
    if (dedans) section += l + "\n";
  }
  ASSERT_FALSE(section.empty()) << "no \"## The table\" section in docs/sweep.md";
  int texte = 0, csv = 0;
  for (const Balayage::ColonneTable& c : Balayage::colonnes_table()) {
    EXPECT_FALSE(c.texte.empty() && c.csv.empty()) << "a column in neither output";
    for (const std::string_view nom : {c.texte, c.csv}) {
      if (nom.empty()) continue;
      std::string cite = "`";
      cite.append(nom).push_back('`');
      EXPECT_NE(section.find(cite), std::string::npos)
          << nom << " is not described in docs/sweep.md's \"The table\"";
    }
    texte += !c.texte.empty();
    csv += !c.csv.empty();
  }
  EXPECT_EQ(texte, 9);
  EXPECT_EQ(csv, 10);
}

}  // namespace

namespace {

// A run a bound ended is a failure watched to the end of its setting's
// batches in the comparison, not censored where the bound stopped it.
TEST(EchantillonReglage, ARunABoundEndedIsWatchedToTheEndOfTheSetting) {
  Balayage::BilanCourse borne{std::nullopt, 4, true, {}};
  const std::vector<Balayage::LotJournal> lots = {{50, 1, {course(2, 3), borne}, 1.0},
                                                  {50, 31, {course(std::nullopt, 10)}, 1.0}};
  const Rapport::Echantillon e = Balayage::echantillon_reglage("s", lots);
  ASSERT_EQ(e.courses.size(), 3u);
  EXPECT_EQ(e.courses[0].generation, 2);
  EXPECT_TRUE(e.courses[0].succes);
  EXPECT_EQ(e.courses[1].generation, 9);
  EXPECT_FALSE(e.courses[1].succes);
  EXPECT_EQ(e.courses[1].graine, 2u);
  EXPECT_EQ(e.courses[2].generation, 9);
  EXPECT_EQ(e.courses[2].graine, 31u);
}

}  // namespace
