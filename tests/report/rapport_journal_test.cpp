// longemur-report on logs and on several inputs: a log gives the table its
// text output gives, with no --config; two seeded batches pooled give the
// table of their 60 runs computed here by hand; inputs of different
// configurations are refused with the difference named; the CSV gives the
// table back; logs that are cut short or inconsistent are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sortie.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"

namespace {

using SoutienProgrammes::lignes;
using Json = nlohmann::json;

const std::string rapport = std::string(LONGEMUR_BIN_DIR) + "/longemur-report";
const std::string diag = std::string(LONGEMUR_BIN_DIR) + "/longemur-diag";

// Small runs on the two-cell room: some succeed, some do not.
std::string configuration(int nb_pgms = 40) {
  return SoutienProgrammes::configuration_mixte(12, nb_pgms);
}

class RapportJournal : public testing::Test {
 protected:
  RapportJournal() { dir.ecrit("c/configuration", configuration()); }
  // A seeded batch of c/configuration (and arguments), its text and its log in
  // nom.txt and nom.jsonl.
  void lot(const std::string& nom, const std::string& graine,
           std::vector<std::string> arguments = {}, const std::string& programme = LONGEMUR_EXE) {
    arguments.insert(arguments.end(),
                     {"--config", "c/configuration", "--seed", graine, "--log", nom + ".jsonl"});
    const auto r = Soutien::lance(programme, arguments, dir.chemin());
    ASSERT_EQ(r.statut, 0) << r.erreur;
    dir.ecrit(nom + ".txt", r.sortie);
  }
  Soutien::Issue report(const std::vector<std::string>& arguments) {
    return Soutien::lance(rapport, arguments, dir.chemin());
  }
  Soutien::RepertoireTemporaire dir;
};

// The data lines of a table (the comments left out).
std::vector<std::string> donnees(const std::string& table) {
  std::vector<std::string> v;
  for (const std::string& l : lignes(table))
    if (!l.starts_with("#")) v.push_back(l);
  return v;
}

TEST_F(RapportJournal, ALogGivesTheTableOfItsTextWithoutTheConfiguration) {
  lot("a", "1");
  const auto texte = report({"a.txt", "--config", "c/configuration"});
  ASSERT_EQ(texte.statut, 0) << texte.erreur;
  // No configuration in the working directory: the log has its own.
  const auto journal = report({"a.jsonl"});
  ASSERT_EQ(journal.statut, 0) << journal.erreur;
  EXPECT_EQ(journal.erreur, "");
  EXPECT_EQ(donnees(journal.sortie), donnees(texte.sortie));
  EXPECT_TRUE(journal.sortie.starts_with("# longemur-report: a.jsonl: 30 runs, "))
      << journal.sortie;
  const auto l = lignes(texte.sortie);
  EXPECT_EQ(lignes(journal.sortie).back(), l.back());
  // From standard input too.
  const auto entree = Soutien::lance(rapport, {}, dir.chemin(), dir.lit("a.jsonl"));
  EXPECT_EQ(donnees(entree.sortie), donnees(texte.sortie));
}

// The successful generation of every run of a log (empty for a failure).
std::vector<std::optional<int>> succes(const std::string& log) {
  std::vector<std::optional<int>> v;
  for (const std::string& l : lignes(log)) {
    const Json r = Json::parse(l);
    if (r["record"] != "run") continue;
    v.push_back(r["success"].get<bool>() ? std::optional<int>(r["generation"].get<int>())
                                         : std::nullopt);
  }
  return v;
}

TEST_F(RapportJournal, TwoBatchesPooledGiveTheTableOfTheirSixtyRuns) {
  lot("a", "1");
  lot("b", "31");  // runs seeded 31 to 60: no run is in both
  std::vector<std::optional<int>> s = succes(dir.lit("a.jsonl"));
  for (const auto& x : succes(dir.lit("b.jsonl"))) s.push_back(x);
  ASSERT_EQ(s.size(), 60u);

  // The table by hand: P = successes by i / 60, R = ceil(ln 0.01 / ln(1 - P)),
  // I = 40 (i + 1) R, over the generations of the longest run (12 for a failure).
  int derniere = 11, trouves = 0;
  for (const auto& x : s) {
    if (x) ++trouves;
  }
  ASSERT_GT(trouves, 0);
  ASSERT_LT(trouves, 60);
  std::vector<std::string> attendu;
  for (int i = 0; i <= derniere; ++i) {
    int n = 0;
    for (const auto& x : s) n += x && *x <= i ? 1 : 0;
    const double p = n / 60.0;
    std::string r = "-", effort = "-";
    if (n > 0) {
      const long long courses =
          n == 60 ? 1 : static_cast<long long>(std::ceil(std::log(0.01) / std::log(1 - p) - 1e-9));
      r = std::to_string(courses);
      effort = std::to_string(40LL * (i + 1) * courses);
    }
    attendu.push_back(
        Plateforme::formate("%12d %9d %9.6f %12s %16s", i, n, p, r.c_str(), effort.c_str()));
  }

  const auto deux = report({"a.jsonl", "b.jsonl"});
  ASSERT_EQ(deux.statut, 0) << deux.erreur;
  EXPECT_EQ(deux.erreur, "");
  EXPECT_EQ(donnees(deux.sortie), attendu);
  EXPECT_TRUE(deux.sortie.starts_with(
      Plateforme::formate("# longemur-report: a.jsonl + b.jsonl: 60 runs, %d successful", trouves)))
      << deux.sortie;
  // A text output and a log of the same configuration pool the same way.
  const auto mixte = report({"a.txt", "b.jsonl", "--config", "c/configuration"});
  ASSERT_EQ(mixte.statut, 0) << mixte.erreur;
  EXPECT_EQ(donnees(mixte.sortie), attendu);

  // The same batch twice: its runs would count twice, which one line says.
  const auto double_ = report({"a.jsonl", "a.jsonl"});
  EXPECT_EQ(double_.statut, 0);
  EXPECT_EQ(double_.erreur,
            "longemur-report: warning: 30 runs have the seed of another run (a.jsonl run 0 and "
            "a.jsonl run 0 have the seed 1, ...): the same runs, counted twice\n");
  // A text output and its own log: a text output has no seeds, its runs' statistics tell.
  const auto propre = report({"a.txt", "a.jsonl", "--config", "c/configuration"});
  EXPECT_EQ(propre.statut, 0);
  EXPECT_EQ(propre.erreur,
            "longemur-report: warning: a.txt and a.jsonl hold the same 30 runs, generation by "
            "generation: the same batch given twice (a text output and its own log?), counted "
            "twice\n");
  EXPECT_NE(propre.sortie.find("60 runs"), std::string::npos) << propre.sortie;
  // Two batches of different seeds, text and log: no warning.
  EXPECT_EQ(mixte.erreur, "");
}

TEST_F(RapportJournal, InputsOfDifferentConfigurationsAreRefused) {
  lot("a", "1");
  lot("b", "31", {"--set", "pgms=30"});
  lot("x", "1", {"test51"}, diag);
  dir.ecrit("autre", SoutienProgrammes::configuration(SoutienProgrammes::Entetes{},
                                                      {"11111", "10001", "10001", "11111"}));
  std::string grille = configuration();
  grille.replace(grille.rfind("1 0 0 1"), 7, "1 0 1 1");
  dir.ecrit("grille", grille);
  struct Cas {
    std::vector<std::string> arguments;
    std::string message;
  };
  for (const Cas& c : {
           Cas{{"a.jsonl", "b.jsonl"},
               "longemur-report: a.jsonl and b.jsonl are batches of different configurations: nb "
               "de pgms is 40 in a.jsonl and 30 in b.jsonl; only batches of one configuration can "
               "be pooled\n"},
           Cas{{"a.jsonl", "x.jsonl"},
               "longemur-report: a.jsonl and x.jsonl are batches of different configurations: "
               "the breeding is mutation in a.jsonl and crossover in x.jsonl; only batches of one "
               "configuration can be pooled\n"},
           Cas{{"a.jsonl", "--config", "grille"},
               "longemur-report: a.jsonl did not run on grille: the grids differ at cell (2,1): "
               "free in a.jsonl, a wall in grille\n"},
       }) {
    const auto r = report(c.arguments);
    EXPECT_EQ(r.statut, 2) << c.arguments[1];
    // (The changed grid also draws the reader's warning on its count of cells to visit.)
    EXPECT_TRUE(r.erreur.ends_with(c.message)) << r.erreur;
    EXPECT_EQ(r.sortie, "");
  }
  // A text output with a configuration its runs cannot come from.
  const auto t = report({"a.txt", "--config", "autre"});
  EXPECT_EQ(t.statut, 2);
  EXPECT_TRUE(t.erreur.starts_with("longemur-report: a.txt did not run on autre: ")) << t.erreur;
}

// --compare reads a folder of logs one at a time, keeping a few bytes a run:
// from 200 to 2000 logs (hard links to one), its peak memory grows by far
// less than the logs it read would hold, and every run is counted.
TEST_F(RapportJournal, CompareKeepsAFewBytesARunOfAFolderOfLogs) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer keeps what is freed: the peak says nothing of the bound";
#endif
  lot("a", "1");
  lot("b", "500");
  long pic[2] = {0, 0};
  const int nombres[2] = {200, 2000};
  for (int k = 0; k < 2; ++k) {
    const std::string nom = std::to_string(nombres[k]) + "logs";
    const std::filesystem::path d = dir.chemin() / nom;
    std::filesystem::create_directory(d);
    for (int i = 0; i < nombres[k]; ++i)
      std::filesystem::create_hard_link(dir.chemin() / "a.jsonl",
                                        d / (std::to_string(i) + ".jsonl"));
    const auto r = report({"--compare", "b.jsonl", nom, "--csv", "-"});
    ASSERT_EQ(r.statut, 0) << r.erreur;
    const std::string courses = std::to_string(30 * nombres[k]);
    EXPECT_NE(r.sortie.find(',' + courses + ','), std::string::npos) << r.sortie;
    EXPECT_NE(
        r.erreur.find(std::to_string(30 * nombres[k] - 30) + " runs have the seed of another run"),
        std::string::npos)
        << r.erreur;
    pic[k] = r.memoire_max_ko - r.memoire_parent_ko;
  }
  const auto taille = static_cast<long>(std::filesystem::file_size(dir.chemin() / "a.jsonl"));
  // The 1800 logs more, held whole, would take their size at least.
  EXPECT_LT(pic[1] - pic[0], 1800 * taille / 1024 / 10) << pic[0] << " KiB, then " << pic[1];
}

TEST_F(RapportJournal, TheCsvGivesTheTableBack) {
  lot("a", "1");
  const auto r = report({"a.jsonl", "--csv", "effort.csv"});
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const auto table = donnees(r.sortie);
  const auto csv = lignes(dir.lit("effort.csv"));
  ASSERT_EQ(csv.size(), table.size() + 1);
  EXPECT_EQ(csv[0], "generation,successes,runs,P,R,I");
  for (std::size_t k = 0; k < table.size(); ++k) {
    std::vector<std::string> champs;
    std::stringstream s(csv[k + 1]);
    for (std::string c; std::getline(s, c, ',');) champs.push_back(c);
    if (csv[k + 1].ends_with(",")) champs.emplace_back();
    ASSERT_EQ(champs.size(), 6u) << csv[k + 1];
    EXPECT_EQ(champs[2], "30");
    // P holds every digit: successes / runs exactly.
    EXPECT_EQ(std::stod(champs[3]), std::stod(champs[1]) / 30.0);
    const auto ou_tiret = [](const std::string& c) { return c.empty() ? std::string("-") : c; };
    EXPECT_EQ(Plateforme::formate("%12d %9d %9.6f %12s %16s", std::stoi(champs[0]),
                                  std::stoi(champs[1]), std::stod(champs[3]),
                                  ou_tiret(champs[4]).c_str(), ou_tiret(champs[5]).c_str()),
              table[k]);
  }
  // A table that cannot be written: status 2 and the reason.
  const auto echec = report({"a.jsonl", "--csv", "absent/effort.csv"});
  EXPECT_EQ(echec.statut, 2);
  EXPECT_NE(echec.erreur.find("longemur-report: no table written to absent/effort.csv: "),
            std::string::npos)
      << echec.erreur;
}

TEST_F(RapportJournal, ThePageOfALogShowsItsSeedAndItsPrograms) {
  lot("a", "1");
  const auto r = report({"a.jsonl", "--html", "a.html"});
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const std::string page = dir.lit("a.html");
  EXPECT_NE(page.find("Seed 1: run k was seeded with 1 + k"), std::string::npos);
  // Every optimal program of the log, in its compact form, and its simplified one.
  int programmes = 0;
  for (const std::string& l : lignes(dir.lit("a.jsonl"))) {
    const Json j = Json::parse(l);
    if (j["record"] != "run") continue;
    for (const Json& o : j["optimal"]) {
      for (const char* forme : {"program", "simplified"}) {
        EXPECT_NE(page.find(o[forme].get<std::string>()), std::string::npos) << o[forme];
      }
      ++programmes;
    }
  }
  EXPECT_GT(programmes, 0);
}

TEST_F(RapportJournal, LogsCutShortOrInconsistentAreRefused) {
  lot("a", "1");
  const std::vector<std::string> l = lignes(dir.lit("a.jsonl"));
  const auto joint = [](const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += x + "\n";
    return s;
  };
  std::vector<std::string> coupe(l.begin(), l.end() - 5);
  std::vector<std::string> faux = l;
  faux[3] = "{\"record\": \"generation\", ";
  std::vector<std::string> resume = l;
  resume.back().replace(resume.back().find("\"results\":[") + 11, 1, "7");
  std::vector<std::string> erreur(l.begin(), l.begin() + 4);
  erreur.push_back(R"({"record":"error","message":"cannot write standard output","elapsed":1})");
  std::vector<std::string> format = l;
  format[0].replace(format[0].find("\"format\":1"), 10, "\"format\":9");
  // The page shows the overrides and the command: they must be lists of texts.
  std::vector<std::string> surcharges = l;
  surcharges[0].replace(surcharges[0].find("\"overrides\":[]"), 14, "\"overrides\":[5]");
  std::vector<std::string> commande = l;
  commande[0].replace(commande[0].find("\"command\":["), 11, "\"command\":\"x\",\"y\":[");
  struct Cas {
    std::string texte, debut;
  };
  for (const Cas& c : {
           Cas{joint(coupe), "longemur-report: log.jsonl: cut short: the log ends after line " +
                                 std::to_string(coupe.size())},
           Cas{joint(faux),
               "longemur-report: log.jsonl:4: expected the generation record 2 of "
               "run 0 or its run record (a JSON object on one line), found"},
           Cas{joint(resume), "longemur-report: log.jsonl:" + std::to_string(l.size()) +
                                  ": expected the results ["},
           Cas{joint(erreur),
               "longemur-report: log.jsonl:5: expected the generation record 3 of "
               "run 0 or its run record, found the error record of a batch that "
               "ended on a fatal error: \"cannot write standard output\""},
           Cas{joint(format),
               "longemur-report: log.jsonl:1: expected a log of format 1, found "
               "format 9"},
           Cas{joint(surcharges),
               "longemur-report: log.jsonl:1: expected a \"overrides\" field that is a list of "
               "texts, found an array"},
           Cas{joint(commande),
               "longemur-report: log.jsonl:1: expected a \"command\" field that is a list of "
               "texts, found \"x\""},
       }) {
    dir.ecrit("log.jsonl", c.texte);
    const auto r = report({"log.jsonl"});
    EXPECT_EQ(r.statut, 2);
    EXPECT_TRUE(r.erreur.starts_with(c.debut)) << r.erreur;
    EXPECT_EQ(r.sortie, "");
  }
}

}  // namespace

namespace {

// The words of a line, split on blanks; the program, last, may hold blanks.
std::vector<std::string> mots(const std::string& l, std::size_t avant_programme) {
  std::vector<std::string> v;
  std::istringstream in(l);
  for (std::string m; v.size() < avant_programme && in >> m;) v.push_back(m);
  std::string reste;
  std::getline(in, reste);
  v.push_back(reste.substr(reste.find_first_not_of(' ')));
  return v;
}

// --runs: the runs table, each line what the log's run record says, a text
// output's lines without what it does not record, and two logs pooled
// numbered on.
TEST_F(RapportJournal, TheRunsTableIsWhatTheRunRecordsSay) {
  lot("a", "1");
  lot("b", "31");
  const auto r = report({"a.jsonl", "b.jsonl", "--runs"});
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const std::vector<std::string> t = donnees(r.sortie);
  ASSERT_EQ(t.size(), 61u) << r.sortie;
  EXPECT_EQ(mots(t[0], 9), (std::vector<std::string>{"run", "seed", "ended", "success_gen",
                                                     "generations", "best_score", "best_gen",
                                                     "best_size", "best_height", "best_program"}));
  std::size_t k = 1;
  for (const std::string nom : {"a.jsonl", "b.jsonl"}) {
    std::istringstream in(dir.lit(nom));
    for (std::string l; std::getline(in, l);) {
      const Json j = Json::parse(l);
      if (j["record"] != "run") continue;
      ASSERT_LT(k, t.size());
      const std::vector<std::string> c = mots(t[k], 9);
      SCOPED_TRACE(t[k]);
      EXPECT_EQ(c[0], std::to_string(k - 1));
      EXPECT_EQ(c[1], std::to_string(j["seed"].get<std::uint64_t>()));
      EXPECT_EQ(c[2], j["ended"].get<std::string>());
      EXPECT_EQ(c[3], j["success"].get<bool>() ? std::to_string(j["generation"].get<int>()) : "-");
      EXPECT_EQ(c[4], std::to_string(j["generations"].get<int>()));
      const Json& m = j["best"];
      EXPECT_EQ(c[5], std::to_string(m["score"].get<int>()));
      EXPECT_EQ(c[6], std::to_string(m["generation"].get<int>()));
      EXPECT_EQ(c[7], std::to_string(m["size"].get<long long>()));
      EXPECT_EQ(c[8], std::to_string(m["height"].get<int>()));
      EXPECT_EQ(c[9], m["program"].get<std::string>());
      ++k;
    }
  }
  EXPECT_EQ(k, t.size());
  // A text output records neither seeds nor best programs.
  const auto texte = report({"a.txt", "--config", "c/configuration", "--runs"});
  ASSERT_EQ(texte.statut, 0) << texte.erreur;
  const std::vector<std::string> u = donnees(texte.sortie);
  ASSERT_EQ(u.size(), 31u);
  for (std::size_t i = 1; i < u.size(); ++i) {
    const std::vector<std::string> c = mots(u[i], 9);
    const std::vector<std::string> l = mots(t[i], 9);
    EXPECT_EQ(c[1], "-");
    EXPECT_EQ((std::vector<std::string>{c[0], c[2], c[3], c[4]}),
              (std::vector<std::string>{l[0], l[2], l[3], l[4]}));
    EXPECT_EQ((std::vector<std::string>{c[5], c[6], c[7], c[8], c[9]}),
              std::vector<std::string>(5, "-"));
  }
  // Without --runs, the effort table as before; --runs goes with one set of runs
  // and leaves standard output to itself.
  EXPECT_EQ(report({"a.jsonl"}).sortie.find("best_program"), std::string::npos);
  for (const std::vector<std::string>& a :
       {std::vector<std::string>{"--compare", "a.jsonl", "b.jsonl", "--runs"},
        std::vector<std::string>{"a.jsonl", "--runs", "--csv", "-"}}) {
    const auto e = report(a);
    EXPECT_EQ(e.statut, 2) << a.back();
    EXPECT_NE(e.erreur.find("usage: longemur-report"), std::string::npos) << e.erreur;
  }
}

}  // namespace
