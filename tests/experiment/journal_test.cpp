// The batch's log (--log FILE): every line a JSON record read back with the
// same library, agreeing with the text output on a batch where some runs
// succeed and some fail; the same records whatever --jobs apart from times;
// a log that cannot be written ends the batch with status 2.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "commun/lecture_lot.hpp"
#include "experiment/evolution.hpp"
#include "experiment/registre.hpp"
#include "platform/sortie.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"
#include "trees/util.hpp"

namespace {

using Json = nlohmann::json;
using SoutienProgrammes::lignes;

// Runs the built executables in a temporary directory and compares the JSON log they leave with
// their exit status, standard output and error output. A log goes through lit_journal, which gives
// one value per line. The text output is read twice, by Commun::lire_lot for the statistics and by
// lit_texte for the reductions and printed programs, and the first test walks all three results in
// step. The Journal tests share only a fixture that is built afresh for each, so log names may
// repeat between them. The digest test at the end launches nothing and calls the library directly.
const std::string diag = std::string(LONGEMUR_BIN_DIR) + "/longemur-diag";

// Every line of a log, parsed; a line that is not JSON fails the test.
std::vector<Json> lit_journal(const std::string& texte) {
  std::vector<Json> v;
  for (const std::string& l : lignes(texte)) {
    // With exceptions turned off, a bad line gives a discarded value instead of throwing, so the
    // check below can show the line itself and the remaining lines are still read.
    v.push_back(Json::parse(l, nullptr, false));
    EXPECT_FALSE(v.back().is_discarded()) << l;
  }
  return v;
}

// A room where small runs succeed now and then, and whose low height limit
// makes the reductions happen.
std::string configuration_mixte() {
  return SoutienProgrammes::configuration_mixte(12);
}

class Journal : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a test that writes more files or logs into
  // dir cannot disturb another. The relative names passed as arguments are then read back through
  // dir.
  Journal() { dir.ecrit("configuration", configuration_mixte()); }
  Soutien::Issue longemur(const std::vector<std::string>& arguments) {
    return Soutien::lance(LONGEMUR_EXE, arguments, dir.chemin());
  }
  Soutien::RepertoireTemporaire dir;
};

// Per run of a text output: the generations after which a reduction line was
// printed, and the optimal programs printed with their two verdicts.
struct TexteCourse {
  std::vector<int> reductions;
  std::vector<std::string> programmes;  // each report's program, as printed
  // Parallel to programmes: entry p of both comes from the same report. The first verdict is for
  // the program as printed, the second for its simplified version.
  std::vector<std::pair<bool, bool>> verdicts;
};

// Makes one pass over the lines, keeping the last generation number seen. A reduction line carries
// no number, so it is given that one. A test heading must come before any reduction or report,
// since both are added to courses.back().
std::vector<TexteCourse> lit_texte(const std::string& sortie) {
  std::vector<TexteCourse> courses;
  int generation = -1;
  const std::vector<std::string> l = lignes(sortie);
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (l[i].starts_with("----------====test ")) courses.emplace_back();
    // The " : score" condition keeps out the closing "Generation moy : ..." line, on which
    // std::stoi would throw. The prefix is 11 characters long and stoi stops at the first
    // non-digit, so "Generation 7 : score" gives 7.
    if (l[i].starts_with("Generation ") && l[i].find(" : score") != std::string::npos)
      generation = std::stoi(l[i].substr(11));
    if (l[i] == "Programmes trop longs -> reduction ")
      courses.back().reductions.push_back(generation);
    if (l[i] == "-------------------") {
      std::string p;
      // Moves the outer loop's index too, so the lines of a report are not examined again as
      // headings. Each line gets its line feed back, so that the text can be compared with what
      // Util::affiche writes.
      for (++i; l[i] != "Verification du programme optimal"; ++i) p += l[i] + "\n";
      courses.back().programmes.push_back(p);
      while (l[i] != "OK" && l[i] != "Programme non optimal") ++i;
      const bool complet = l[i] == "OK";
      ++i;
      // The line straight after the first verdict settles the second one: it holds only if that
      // line is exactly "Version simplifiee".
      courses.back().verdicts.emplace_back(complet, l[i] == "Version simplifiee");
    }
  }
  return courses;
}

TEST_F(Journal, AgreesWithTheTextOutputRecordByRecord) {
  const auto r = longemur({"--seed", "11", "--log", "lot.jsonl"});
  ASSERT_EQ(r.statut, 0) << r.erreur;
  EXPECT_EQ(r.erreur, "");
  const std::vector<Json> j = lit_journal(dir.lit("lot.jsonl"));
  // An opening record and a summary are the least a finished batch can leave; this also makes
  // j.front() valid below.
  ASSERT_GE(j.size(), 2u);
  const Commun::LotLu lot = Commun::lire_lot(r.sortie, "sortie");
  const std::vector<TexteCourse> texte = lit_texte(r.sortie);
  ASSERT_EQ(lot.courses.size(), 30u);
  ASSERT_EQ(texte.size(), 30u);

  // The opening record: the configuration as read, its digest, the first seed.
  const Json& b = j.front();
  EXPECT_EQ(b["record"], "batch");
  EXPECT_EQ(b["format"], Experience::format_journal);
  EXPECT_EQ(b["batch"], "test53");
  EXPECT_EQ(b["breeding"], "mutation");
  EXPECT_EQ(b["command"], Json({LONGEMUR_EXE, "--seed", "11", "--log", "lot.jsonl"}));
  EXPECT_EQ(b["configuration"], "configuration");
  EXPECT_EQ(b["sha256"], *Experience::sha256_fichier((dir.chemin() / "configuration").string()));
  EXPECT_EQ(b["parameters"]["nb_pgms"], 40);
  EXPECT_EQ(b["parameters"]["haut_max"], 3);
  EXPECT_EQ(b["parameters"]["max_gen"], 12);
  EXPECT_EQ(b["grid"]["width"], 4);
  EXPECT_EQ(b["grid"]["height"], 3);
  EXPECT_EQ(b["grid"]["cells_to_visit"], 2);
  EXPECT_EQ(b["grid"]["rows"], Json(SoutienProgrammes::deux_cases));
  EXPECT_EQ(b["optimum"], 4);
  EXPECT_EQ(b["runs"], 30);
  EXPECT_EQ(b["first_seed"], 11);
  EXPECT_EQ(b["jobs"], 1);

  // Then each run's generations and its end, in run order, then the summary.
  std::size_t k = 1;
  // Totals over the whole batch, used after the loop to show that successes, failures and
  // reductions all really occurred; without them the comparisons could pass on a batch that
  // exercised only one case.
  int succes = 0, echecs = 0, reductions = 0;
  for (int course = 0; course < 30; ++course) {
    const Commun::CourseLue& e = lot.courses[static_cast<std::size_t>(course)];
    const TexteCourse& t = texte[static_cast<std::size_t>(course)];
    std::vector<int> reduites;
    // Restarts at 0 for each run, so the first rate is checked against a previous mean of 0. Means
    // of 1.9 then 2.3 are checked as proba_mutation(0, 1), then proba_mutation(1, 2).
    int precedente = 0;
    for (const Commun::LigneStat& s : e.generations) {
      ASSERT_LT(k, j.size());
      // The index k advances only here and at the run record, so one missing or extra record would
      // shift all that follow. The ASSERT on the record's kind stops the test at the first slip.
      const Json& g = j[k++];
      ASSERT_EQ(g["record"], "generation") << g;
      EXPECT_EQ(g["run"], course);
      EXPECT_EQ(g["seed"], 11 + course);
      EXPECT_EQ(g["generation"], s.generation);
      EXPECT_EQ(g["best"], s.score_max);
      // The text keeps one decimal while the log holds the full number, so both are put through
      // the same format: a logged 1.26 matches a printed 1.3.
      EXPECT_EQ(Plateforme::formate("%3.1f", g["mean"].get<double>()),
                Plateforme::formate("%3.1f", s.score_moy));
      EXPECT_EQ(g["tallest"], s.haut_max);
      EXPECT_EQ(Plateforme::formate("%2.1f", g["mean_height"].get<double>()),
                Plateforme::formate("%2.1f", s.haut_moy));
      // The population is 40 programs, and each has at least one node.
      EXPECT_GE(g["nodes"].get<long long>(), 40);
      const bool optimal = e.succes && *e.succes == s.generation;
      EXPECT_EQ(g["optimal"], optimal);
      EXPECT_EQ(g["optimal"], s.score_max == 4);
      // The rate follows the truncated mean from the previous generation's.
      const int moyenne = static_cast<int>(g["mean"].get<double>());
      // The optimal generation ends the run, so nothing is bred from it and its rate is null.
      if (optimal)
        EXPECT_TRUE(g["mutation_rate"].is_null());
      else
        EXPECT_EQ(g["mutation_rate"], Experience::proba_mutation(precedente, moyenne)) << g;
      precedente = moyenne;
      if (g["reduction"].get<bool>()) reduites.push_back(s.generation);
      EXPECT_GE(g["elapsed"].get<double>(), 0.0);
    }
    EXPECT_EQ(reduites, t.reductions) << "run " << course;
    reductions += static_cast<int>(reduites.size());

    ASSERT_LT(k, j.size());
    const Json& f = j[k++];
    ASSERT_EQ(f["record"], "run") << f;
    EXPECT_EQ(f["run"], course);
    EXPECT_EQ(f["seed"], 11 + course);
    EXPECT_EQ(f["success"], e.succes.has_value());
    EXPECT_EQ(f["generation"], e.succes ? Json(*e.succes) : Json(nullptr));
    // A failed run has result 0, and so does one that succeeds at generation 0; the "success"
    // field is what tells them apart.
    EXPECT_EQ(f["result"], e.succes.value_or(0));
    EXPECT_EQ(f["generations"], e.generations.size());
    // Must stop the test on a mismatch, because the loop indexes programmes and verdicts by the
    // same p.
    ASSERT_EQ(f["optimal"].size(), t.programmes.size());
    for (std::size_t p = 0; p < t.programmes.size(); ++p) {
      // The compact form is the printed program, read back and printed again.
      const Json& o = f["optimal"][p];
      std::ostringstream imprime;
      Util::affiche(Util::lire_prog(o["program"].get<std::string>()), imprime);
      EXPECT_EQ(imprime.str(), t.programmes[p]);
      EXPECT_EQ(o["verified"], t.verdicts[p].first);
      EXPECT_EQ(o["simplified_verified"], t.verdicts[p].second);
      EXPECT_TRUE(o["simplified"].is_string());
    }
    (e.succes ? succes : echecs) += 1;
  }
  // The batch mixes both outcomes, and the height limit was reached.
  EXPECT_GT(succes, 0);
  EXPECT_GT(echecs, 0);
  EXPECT_GT(reductions, 0);

  // Exactly one record may remain after the last run, the summary.
  ASSERT_EQ(k + 1, j.size());
  const Json& s = j[k];
  EXPECT_EQ(s["record"], "summary");
  const auto l = lignes(r.sortie);
  std::vector<int> resultats;
  // The output ends with 30 result lines and two closing lines, hence the last 32 lines less 2.
  // The number starts after a prefix of five characters.
  for (std::size_t i = l.size() - 32; i < l.size() - 2; ++i)
    resultats.push_back(std::stoi(l[i].substr(5)));
  EXPECT_EQ(s["results"], Json(resultats));
  int trouves = 0;
  // Counts only results above 0, so a run that succeeds at generation 0 is in "successful_runs"
  // but not in "found".
  for (const int x : resultats) trouves += x > 0 ? 1 : 0;
  EXPECT_EQ(s["found"], trouves);
  EXPECT_TRUE(l.back().starts_with(std::to_string(trouves) + " pgm trouves"));
  EXPECT_EQ(s["successful_runs"], succes);
  EXPECT_GE(s["cpu"].get<double>(), 0.0);
  // With nothing found there is no mean to compare, and the text prints nan.
  EXPECT_EQ(l[l.size() - 2],
            trouves == 0
                ? std::string("Generation moy : nan")
                : Plateforme::formate("Generation moy : %f", s["mean_generation"].get<double>()));
}

// The log without the fields that tell how and when the batch was made.
std::string sans_temps(const std::string& texte) {
  std::string r;
  for (Json j : lit_journal(texte)) {
    // Erasing a key that a record does not have does nothing, so the same three calls serve for
    // all kinds of record.
    j.erase("elapsed");
    j.erase("started");
    j.erase("cpu");
    if (j["record"] == "batch") {
      for (const char* c : {"command", "jobs", "runs_at_a_time", "cpus"}) j.erase(c);
    }
    // This JSON type keeps its keys sorted, so the comparison covers names and values but not the
    // order of fields in the log.
    r += j.dump() + "\n";
  }
  return r;
}

TEST_F(Journal, SameRecordsForEveryNumberOfRunsAtATime) {
  std::string reference;
  for (const char* jobs : {"1", "3", "0"}) {
    const std::string nom = std::string("lot") + jobs + ".jsonl";
    const auto r = longemur({"--seed", "3", "--jobs", jobs, "--log", nom});
    ASSERT_EQ(r.statut, 0) << r.erreur;
    const std::string log = dir.lit(nom);
    const auto j = lit_journal(log);
    EXPECT_EQ(j.front()["jobs"], std::stoi(jobs));
    // Index 0 is the executable, then come "--seed" and "3", which puts "--jobs" at 3.
    EXPECT_EQ(j.front()["command"][3], "--jobs");
    if (reference.empty()) {
      // An empty reference marks the first pass; the later logs are compared with the one from
      // --jobs 1.
      reference = sans_temps(log);
      EXPECT_EQ(j.size(), lignes(log).size());
    } else {
      EXPECT_EQ(sans_temps(log), reference) << "--jobs " << jobs;
    }
  }
}

TEST_F(Journal, TheDiagnosticBatchesKeepOneToo) {
  const auto r = Soutien::lance(diag, {"test51", "--seed", "2", "--log", "x.jsonl", "--jobs", "2"},
                                dir.chemin());
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const auto j = lit_journal(dir.lit("x.jsonl"));
  EXPECT_EQ(j.front()["batch"], "test51");
  EXPECT_EQ(j.front()["breeding"], "crossover");
  EXPECT_EQ(j.back()["record"], "summary");
  for (const Json& g : j) {
    if (g["record"] == "generation") {
      // This batch breeds by crossover, so no generation has a mutation rate, optimal or not.
      EXPECT_TRUE(g["mutation_rate"].is_null());
    }
  }
  // Not for a single run.
  const auto un = Soutien::lance(diag, {"test52", "--log", "y.jsonl"}, dir.chemin());
  EXPECT_EQ(un.statut, 2);
  EXPECT_NE(un.erreur.find("--log applies to the batches test53 and test51 only"),
            std::string::npos)
      << un.erreur;
}

TEST_F(Journal, TheParametersAreTheOnesTheRunsUse) {
  const auto r =
      longemur({"--seed", "1", "--set", "pgms=30", "--set=generations=5", "--log", "s.jsonl"});
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const auto j = lit_journal(dir.lit("s.jsonl"));
  // Both spellings of the option, "--set X" and "--set=X", are recorded as the bare setting, in
  // command-line order.
  EXPECT_EQ(j.front()["overrides"], Json({"pgms=30", "generations=5"}));
  EXPECT_EQ(j.front()["parameters"]["nb_pgms"], 30);
  EXPECT_EQ(j.front()["parameters"]["max_gen"], 5);
  // Not overridden, so it keeps the value from the configuration file.
  EXPECT_EQ(j.front()["parameters"]["nb_essais"], 2);
  for (const Json& g : j) {
    if (g["record"] == "generation") {
      // Generations count from 0, so a limit of 5 allows 0 to 4.
      EXPECT_LT(g["generation"], 5);
    }
  }
}

TEST_F(Journal, ALogThatCannotBeWrittenEndsTheBatchWithStatusTwo) {
  struct Cas {
    std::string chemin;
    std::string message;
  };
  // The two cases fail at different moments: /dev/full opens but refuses the data written to it,
  // while the second path cannot be opened because its directory does not exist.
  for (const Cas& c : {Cas{"/dev/full",
                           "Fatal error: exception cannot write the log /dev/full: "
                           "No space left on device\n"},
                       Cas{"absent/lot.jsonl",
                           "Fatal error: exception cannot open the log "
                           "absent/lot.jsonl: No such file or directory\n"}}) {
    for (const char* jobs : {"1", "4"}) {
      const auto r = longemur({"--seed", "1", "--log", c.chemin, "--jobs", jobs});
      EXPECT_EQ(r.statut, 2) << c.chemin;
      // Compares the whole error output, so with 4 jobs too the message must appear once and
      // alone.
      EXPECT_EQ(r.erreur, c.message);
      EXPECT_EQ(r.sortie, "");
    }
  }
}

TEST_F(Journal, AFailedRunEndsTheLogWithAnErrorRecord) {
  // Run 0 reads the file and fails: the log says so after its opening record.
  dir.ecrit("mauvaise", "nb de pgms: 50\nnb d essais: 2\n");
  const auto r = longemur({"--seed", "1", "--log", "lot.jsonl", "--config", "mauvaise"});
  EXPECT_EQ(r.statut, 2);
  const auto j = lit_journal(dir.lit("lot.jsonl"));
  // Two records exactly: no generation, run or summary record may follow the failure.
  ASSERT_EQ(j.size(), 2u);
  EXPECT_TRUE(j[0]["parameters"].is_null());
  EXPECT_TRUE(j[0]["configuration_error"].is_string());
  EXPECT_EQ(j[1]["record"], "error");
  // The log holds the bare message; the error output wraps the same text in its prefix and a line
  // feed.
  EXPECT_EQ("Fatal error: exception " + j[1]["message"].get<std::string>() + "\n", r.erreur);
}

TEST(Sha256, KnownDigests) {
  Soutien::RepertoireTemporaire dir;
  // The FIPS 180-2 examples, and a file larger than one read.
  const std::map<std::string, std::string> cas = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [texte, empreinte] : cas) {
    SCOPED_TRACE(testing::Message() << texte.size() << " bytes");
    // The same file is rewritten each time. The map's order puts the million-byte text before
    // "abc", so the shorter content must replace the longer one entirely.
    const auto chemin = dir.ecrit("f", texte);
    EXPECT_EQ(Experience::sha256_fichier(chemin.string()), empreinte) << texte.size();
  }
  // A file that cannot be read gives no digest, which differs from the digest of an empty file
  // checked above.
  EXPECT_EQ(Experience::sha256_fichier((dir.chemin() / "absent").string()), std::nullopt);
}

}  // namespace
