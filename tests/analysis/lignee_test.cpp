// Lines of descent end to end: each ends at its optimal program node for node
// and starts in generation 0, one step a generation; a copy is its parent (or
// the parent simplified, where the run simplified); each step's behaviour is
// its program's; the effects follow from the behaviours and exact scores; the
// outputs are the same whatever --jobs.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/programme_exact.hpp"
#include "experiment/configuration.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"
#include "trees/util.hpp"
#include "world/eval.hpp"

namespace {

using Json = nlohmann::ordered_json;
using SoutienProgrammes::lignes;

const std::string bin = LONGEMUR_BIN_DIR;
const std::string salle10 = std::string(LONGEMUR_EXAMPLES) + "/salle10/configuration";

// One letter per reading pattern, in the order of g.motifs: action 0 gives '.', 1 'N', 2 'O', 3
// 'E' and 4 'S'. An index in this string is therefore a pattern's index, which is what the
// "changed" lists hold.
std::string comportement(const Analyse::LecturesGrille& g, const Typage::prog& p) {
  Analyse::Atelier a;
  const Analyse::Exact x = Analyse::analyse_programme(p, g, a);
  std::string r;
  for (std::size_t i = 0; i < g.motifs.size(); ++i) r += ".NOES"[x.comportement[i]];
  return r;
}

TEST(Lignee, EachDescentRunsFromGenerationZeroToItsOptimalProgram) {
  Soutien::RepertoireTemporaire dir;
  ASSERT_EQ(Soutien::lance(bin + "/longemur",
                           {"--config", salle10, "--seed", "3", "--set", "generations=25", "--set",
                            "haut-max=9", "--log", "b.jsonl"},
                           dir.chemin())
                .statut,
            0);
  std::string sorties[2];
  // Round 0 runs with --jobs 1 and writes l1.jsonl, round 1 with --jobs 0 and writes l0.jsonl.
  // Printed output and records are joined, so one comparison covers both.
  for (const int k : {0, 1}) {
    const std::string nom = k == 0 ? "l1.jsonl" : "l0.jsonl";
    const Soutien::Issue a = Soutien::lance(
        bin + "/longemur-analyse",
        {"b.jsonl", "--lineage", "--jobs", k == 0 ? "1" : "0", "--jsonl", nom}, dir.chemin());
    ASSERT_EQ(a.statut, 0) << a.erreur;
    sorties[k] = a.sortie + dir.lit(nom);
  }
  EXPECT_EQ(sorties[0], sorties[1]);
  // The runs' reductions, from the log.
  std::map<std::pair<int, int>, bool> reduction;
  for (const std::string& l : lignes(dir.lit("b.jsonl"))) {
    const Json j = Json::parse(l);
    if (j["record"] == "generation") reduction[{j["run"], j["generation"]}] = j["reduction"];
  }
  const Analyse::LecturesGrille g = Analyse::lectures_grille(
      Eval::fait_terrain(Experience::lire_configuration(salle10, nullptr).grille));
  // Filled from the "run" records and read by the "descent" records in the same pass: a run's
  // record has to come before its descents, or at() throws and the test fails.
  std::map<std::pair<int, int>, std::string> optimaux;
  std::map<int, int> succes;
  int descentes = 0, copies = 0, mutations = 0, reduites = 0;
  for (const std::string& l : lignes(dir.lit("l1.jsonl"))) {
    const Json j = Json::parse(l);
    if (j["record"] == "run") {
      if (j["success"]) succes[j["run"]] = j["generation"];
      for (const Json& o : j["optimal"]) optimaux[{j["run"], o["position"]}] = o["program"];
    }
    if (j["record"] != "descent") continue;
    ++descentes;
    const int run = j["run"];
    SCOPED_TRACE("run " + std::to_string(run) + " position " + j["position"].dump());
    const Json& e = j["steps"];
    // Both ends count: a run that succeeds in generation 12 has 13 steps, 0 to 12.
    ASSERT_EQ(e.size(), static_cast<std::size_t>(succes.at(run)) + 1);
    EXPECT_EQ(e.back()["program"], optimaux.at({run, j["position"]}));
    EXPECT_EQ(e.back()["position"], j["position"]);
    EXPECT_EQ(e.front()["operator"], "initial");
    for (std::size_t s = 0; s < e.size(); ++s) {
      EXPECT_EQ(e[s]["generation"], static_cast<int>(s));
      const Typage::prog p = Util::lire_prog(e[s]["program"].get<std::string>());
      EXPECT_EQ(e[s]["size"], Typage::taille(p));
      EXPECT_EQ(e[s]["behaviour"], comportement(g, p));
      // The first step has no parent; everything below compares a step with the one before it.
      if (s == 0) continue;
      const Json& avant = e[s - 1];
      if (e[s]["operator"] == "copy") {
        ++copies;
        // The flag is that of the parent's generation: a copy standing in generation 5 is
        // simplified or not according to generation 4's record.
        const bool reduit = reduction.at({run, static_cast<int>(s) - 1});
        // Without a reduction the parent's text must come back unchanged; with one, it is read,
        // simplified and written again in the compact form the records use.
        const std::string parent =
            reduit ? Util::compact(
                         Util::simpl_prog(Util::lire_prog(avant["program"].get<std::string>())))
                   : avant["program"].get<std::string>();
        EXPECT_EQ(e[s]["program"], parent);
        reduites += reduit ? 1 : 0;
      } else {
        // After step 0, anything that is not a copy must be a mutation; another operator in the
        // records fails here.
        EXPECT_EQ(e[s]["operator"], "mutation");
        ++mutations;
      }
      std::vector<int> changees;
      const std::string a = avant["behaviour"], b = e[s]["behaviour"];
      // For example, "NNES" followed by "NOES" gives the list [1].
      for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) changees.push_back(static_cast<int>(i));
      EXPECT_EQ(e[s]["changed"].get<std::vector<int>>(), changees);
      const double x = e[s]["exact"], y = avant["exact"];
      // The order of the cases matters. An unchanged behaviour is "neutral" before any score is
      // looked at; "silent" is a changed behaviour with exactly the same score, hence the plain
      // equality of doubles.
      const std::string effet = changees.empty() ? "neutral"
                                : x == y         ? "silent"
                                : x > y          ? "better"
                                                 : "worse";
      EXPECT_EQ(e[s]["effect"], effet);
    }
  }
  // optimaux has one entry per run and position, so as many descents are expected as optimal
  // programs over all the runs.
  EXPECT_EQ(descentes, static_cast<int>(optimaux.size()));
  // These floors keep the test from passing on a log with too few descents, or with no copy or no
  // mutation to check.
  EXPECT_GT(descentes, 3);
  EXPECT_GT(copies, 0);
  EXPECT_GT(mutations, 0);
}

}  // namespace
