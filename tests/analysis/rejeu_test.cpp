// longemur-analyse on real logs: the golden runs replay, their generations
// giving back the reference output's statistics; a log with one changed
// mean is refused naming its line; a log without its configuration is
// refused; --jobs changes no byte of any output.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sortie.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"

namespace {

using Json = nlohmann::ordered_json;
using SoutienProgrammes::lignes;

// The CMake-style macro gives the directory of the built executables, so these tests drive the
// real tool as a separate process and see only its exit status, its two output streams and the
// files it writes.
const std::string analyse = std::string(LONGEMUR_BIN_DIR) + "/longemur-analyse";

class Rejeu : public testing::Test {
 protected:
  // A batch of the reference configuration from seed 101: its run 0 is the
  // golden run of seed 101, its run 6 that of seed 107.
  void SetUp() override {
    // The batch is started without --config, so its parameters and grid must already lie under the
    // name configuration in its working directory.
    dir.ecrit("configuration", Soutien::donnee("run_vecteurs.configuration"));
    const Soutien::Issue b =
        Soutien::lance(LONGEMUR_EXE, {"--seed", "101", "--log", "b.jsonl"}, dir.chemin());
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to read the
    // b.jsonl of a failed batch.
    ASSERT_EQ(b.statut, 0) << b.erreur;
  }
  // Runs the analyser inside dir, which is why the tests can pass bare names such as b.jsonl and
  // read the results back with dir.lit.
  Soutien::Issue lance(const std::vector<std::string>& a) {
    return Soutien::lance(analyse, a, dir.chemin());
  }
  // GoogleTest builds a new fixture for each test, so each one has its own directory and its own
  // batch, and files written by one test cannot reach another.
  Soutien::RepertoireTemporaire dir;
};

TEST_F(Rejeu, TheGoldenRunsReplayGenerationByGeneration) {
  const Soutien::Issue a = lance({"b.jsonl", "--jsonl", "a.jsonl"});
  ASSERT_EQ(a.statut, 0) << a.erreur;
  EXPECT_EQ(a.erreur, "");
  // One list per run of the batch, indexed by the record's run number, which goes from 0 to 29.
  std::vector<std::vector<std::string>> par_course(30);
  for (const std::string& l : lignes(dir.lit("a.jsonl"))) {
    const Json j = Json::parse(l);
    if (j["record"] != "generation") continue;
    // Each record is put back into the reference's printed form, so the comparison has the
    // precision of that text: generation 4, best 12, mean 3.5 gives "Generation  4 : score max= 12
    // moy=3.5".
    par_course[j["run"].get<std::size_t>()].push_back(
        Plateforme::formate("Generation %2d : score max=%3d moy=%3.1f", j["generation"].get<int>(),
                            j["best"].get<int>(), j["mean"].get<double>()));
  }
  for (const auto& [course, fichier] :
       {std::pair{0, "golden_test52_seed101.txt"}, std::pair{6, "golden_test52_seed107.txt"}}) {
    SCOPED_TRACE(fichier);
    std::vector<std::string> attendues;
    // A reference line goes on with tree heights after " / ", which are not compared here; a line
    // without that separator would be kept whole, since find then returns npos.
    for (const std::string& l : lignes(Soutien::donnee(fichier)))
      if (l.starts_with("Generation ")) attendues.push_back(l.substr(0, l.find(" / ")));
    // Comparing whole vectors also checks the order and the number of generations, so a replay
    // that stops early or runs on fails too.
    EXPECT_EQ(par_course[static_cast<std::size_t>(course)], attendues);
  }
}

TEST_F(Rejeu, ALogWithOneChangedMeanIsRefusedNamingItsLine) {
  std::vector<std::string> l = lignes(dir.lit("b.jsonl"));
  // Holds the changed line's number counted from 1, as in the error message, which leaves 0 free
  // to mean not found and to end the loop at the first match.
  std::size_t cible = 0;
  for (std::size_t i = 0; i < l.size() && cible == 0; ++i) {
    Json j = Json::parse(l[i]);
    if (j["record"] == "generation" && j["run"] == 3 && j["generation"] == 4) {
      j["mean"] = j["mean"].get<double>() + 0.25;
      // The ordered JSON type keeps the fields in the order they were read, so the rewritten
      // record keeps the layout of the log.
      l[i] = j.dump();
      cible = i + 1;
    }
  }
  ASSERT_GT(cible, 0u);
  std::string texte;
  for (const std::string& x : l) texte += x + "\n";
  dir.ecrit("change.jsonl", texte);
  const Soutien::Issue a = lance({"change.jsonl"});
  EXPECT_EQ(a.statut, 2);
  // Nothing may reach standard output: the disagreement has to be found before any part of the
  // report is printed.
  EXPECT_EQ(a.sortie, "");
  EXPECT_TRUE(a.erreur.starts_with("longemur-analyse: change.jsonl:" + std::to_string(cible) +
                                   ": the replay of run 3 disagrees with the log: generation 4 "
                                   "has \"mean\" "))
      << a.erreur;
}

TEST_F(Rejeu, ALogWithoutItsConfigurationIsRefused) {
  // Feeding the configuration through standard input lets the batch itself succeed while its log
  // has no configuration to record.
  const Soutien::Issue b =
      Soutien::lance(LONGEMUR_EXE, {"--config", "/dev/stdin", "--seed", "3", "--log", "p.jsonl"},
                     dir.chemin(), Soutien::donnee("run_vecteurs.configuration"));
  ASSERT_EQ(b.statut, 0) << b.erreur;
  const Soutien::Issue a = lance({"p.jsonl"});
  EXPECT_EQ(a.statut, 2);
  EXPECT_EQ(a.erreur,
            "longemur-analyse: p.jsonl:1: the log records no configuration (the batch read it "
            "from something other than a regular file): its runs cannot be replayed\n");
}

TEST_F(Rejeu, EveryOutputIsTheSameWhateverTheJobs) {
  std::vector<std::string> sorties;
  for (const char* jobs : {"1", "0", "3"}) {
    // Each value of --jobs gets its own CSV directory and JSONL file, so no run can be compared
    // with leftovers of another.
    const std::string d = std::string("csv") + jobs;
    std::filesystem::create_directory(dir.chemin() / d);
    const Soutien::Issue a = lance(
        {"b.jsonl", "--jobs", jobs, "--jsonl", std::string("a") + jobs + ".jsonl", "--csv", d});
    ASSERT_EQ(a.statut, 0) << a.erreur;
    // Joining the report, the records and the CSV table lets one equality cover all three outputs.
    sorties.push_back(a.sortie + dir.lit(std::string("a") + jobs + ".jsonl") +
                      dir.lit(d + "/generations.csv"));
  }
  EXPECT_EQ(sorties[0], sorties[1]);
  EXPECT_EQ(sorties[0], sorties[2]);
  // Guards against three outputs that agree only because they are empty or nearly so.
  EXPECT_GT(sorties[0].size(), 10000u);
}

TEST_F(Rejeu, RunsCanBeChosen) {
  // The runs are asked for out of order, as 6 then 2 to 3, while the report lists them by number:
  // run 2 is in l[1] and run 6 in l[3].
  const Soutien::Issue a = lance({"b.jsonl", "--runs", "6,2-3"});
  ASSERT_EQ(a.statut, 0) << a.erreur;
  const std::vector<std::string> l = lignes(a.sortie);
  // The header, a line a run, the optimal programs, then their one class (3 lines).
  ASSERT_EQ(l.size(), 8u) << a.sortie;
  EXPECT_EQ(l[4], "optimal programs reported: 1, in 1 behaviour and 1 function");
  EXPECT_TRUE(l[1].starts_with("run  2: ")) << l[1];
  EXPECT_TRUE(l[3].starts_with("run  6: success in generation 14, 15 generations")) << l[3];
  // 30 is one past the last run of the batch, the nearest number that must be refused.
  const Soutien::Issue m = lance({"b.jsonl", "--runs", "30"});
  EXPECT_EQ(m.statut, 2);
  EXPECT_NE(m.erreur.find("--runs expects all, or run numbers and ranges from 0 to 29"),
            std::string::npos)
      << m.erreur;
}

}  // namespace
