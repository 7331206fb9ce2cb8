// A run of a batch that reaches a bound of the run: a failed run, said on its
// last line and in its log record, and the batch goes on to its summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "commun/lecture_lot.hpp"
#include "commun/python.hpp"
#include "experiment/contexte.hpp"
#include "experiment/lecture_journal.hpp"
#include "experiment/limites.hpp"
#include "experiment/lot.hpp"
#include "platform/generateur.hpp"
#include "platform/sortie.hpp"
#include "tests/support/exceptions.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"

namespace {

// The tiny configuration cut to 40 generations: with a node bound of 900 its
// batch holds successes, runs that spend their budget and a run the bound ends.
struct LotBorne {
  std::string sortie, journal;
};
LotBorne lot_borne(long long max_noeuds, int jobs, const Soutien::RepertoireTemporaire& dir) {
  std::ostringstream err;
  Experience::Contexte ctx;
  ctx.graines = Plateforme::source_suite(7);
  ctx.graine_lot = 7;
  ctx.commande = {"longemur", "--seed", "7"};
  ctx.configuration = Soutien::chemin_donnee("run_vecteurs.configuration");
  ctx.surcharges = {Experience::lire_surcharge("generations=40")};
  ctx.err = &err;
  ctx.jobs = jobs;
  ctx.journal = (dir.chemin() / "l.jsonl").string();
  ctx.sortie = (dir.chemin() / "b.out").string();
  ctx.bornes.max_noeuds = max_noeuds;
  Experience::test53(ctx);
  EXPECT_EQ(err.str(), "");
  return {dir.lit("b.out"), dir.lit("l.jsonl")};
}
LotBorne lot_borne(long long max_noeuds, int jobs) {
  Soutien::RepertoireTemporaire dir;
  return lot_borne(max_noeuds, jobs, dir);
}

// The sections of a batch's text: run k's from its header to the next one.
std::vector<std::string> sections(const std::string& sortie) {
  std::vector<std::string> s;
  std::size_t debut = 0;
  for (int k = 1;; ++k) {
    const std::size_t fin = sortie.find(Plateforme::formate("\n----------====test %d====", k));
    if (fin == std::string::npos) {
      s.push_back(sortie.substr(debut, sortie.find("\n 0 |  ") - debut));
      return s;
    }
    s.push_back(sortie.substr(debut, fin - debut));
    debut = fin;
  }
}

// The run record of run k.
nlohmann::json record_course(const std::string& journal, int k) {
  std::istringstream in(journal);
  for (std::string ligne; std::getline(in, ligne);) {
    const auto j = nlohmann::json::parse(ligne);
    if (j["record"] == "run" && j["run"] == k) return j;
  }
  return nullptr;
}

TEST(BornesLot, ARunPastTheNodeBoundFailsAndTheBatchGoesOn) {
  const LotBorne borne = lot_borne(900, 1);
  const LotBorne libre = lot_borne(Experience::max_noeuds_population, 1);
  const auto avec = sections(borne.sortie), sans = sections(libre.sortie);
  ASSERT_EQ(avec.size(), 30u);
  ASSERT_EQ(sans.size(), 30u);

  // Both readers see the same outcomes, and the summary counts the bound's run failed.
  const Experience::JournalLu j = Experience::lire_journal_texte(borne.journal, "l.jsonl");
  const Commun::LotLu t = Commun::lire_lot(borne.sortie, "sortie");
  int bornees = 0, reussies = 0, budget = 0;
  for (int k = 0; k < 30; ++k) {
    SCOPED_TRACE("run " + std::to_string(k));
    const auto& c = j.courses[static_cast<std::size_t>(k)];
    const nlohmann::json r = record_course(borne.journal, k);
    EXPECT_EQ(t.courses[static_cast<std::size_t>(k)].borne,
              c.borne ? std::optional<std::string>("node_bound") : std::nullopt);
    if (!c.borne) {
      // A run the bound did not reach prints what it prints without it.
      EXPECT_EQ(avec[static_cast<std::size_t>(k)], sans[static_cast<std::size_t>(k)]);
      EXPECT_EQ(r["ended"], c.succes ? "optimum" : "generations");
      EXPECT_TRUE(r["bound"].is_null());
      ++(c.succes ? reussies : budget);
      continue;
    }
    ++bornees;
    // Its statistics lines as far as the bound, then the bound's line.
    const std::string ligne = Plateforme::formate(
        "Run ended by the node bound in generation %d (a failed run): the 50 programs hold more "
        "than 900 nodes, the most a population may hold in memory\n",
        c.borne->generation);
    const std::string& s = avec[static_cast<std::size_t>(k)];
    ASSERT_TRUE(s.ends_with(ligne)) << s;
    EXPECT_TRUE(
        sans[static_cast<std::size_t>(k)].starts_with(s.substr(0, s.size() - ligne.size())));
    EXPECT_FALSE(c.succes);
    EXPECT_EQ(c.resultat, 0);
    EXPECT_EQ(c.generations, c.borne->generation);
    EXPECT_EQ(r["ended"], "node_bound");
    EXPECT_EQ(r["bound"]["limit"], 900);
    EXPECT_GT(r["bound"]["value"].get<long long>(), 900);
    EXPECT_EQ(r["bound"]["generation"], c.borne->generation);
  }
  // The case holds every outcome.
  EXPECT_GT(bornees, 0);
  EXPECT_GT(reussies, 0);
  EXPECT_GT(budget, 0);
  EXPECT_TRUE(borne.sortie.ends_with(
      Plateforme::formate("%d pgm trouves sur 30 essais", j.resume->trouves)));
  // Side by side, the same bytes.
  EXPECT_EQ(lot_borne(900, 3).sortie, borne.sortie);
}

// A batch stopped just after the run the bound ended is continued from its
// log: the runs after it reach no bound, and the batch ends as run through.
TEST(BornesLot, ABatchStoppedAfterARunTheBoundEndedIsContinued) {
  Soutien::RepertoireTemporaire dir;
  const LotBorne entier = lot_borne(900, 1, dir);
  const Experience::JournalLu j = Experience::lire_journal_texte(entier.journal, "l.jsonl");
  const auto k = std::find_if(j.courses.begin(), j.courses.end(),
                              [](const auto& c) { return c.borne.has_value(); });
  ASSERT_NE(k, j.courses.end());
  dir.ecrit("l.jsonl", entier.journal.substr(0, k->octets_fin));
  const Soutien::Issue r =
      Soutien::lance(std::string(LONGEMUR_BIN_DIR) + "/longemur",
                     {"--resume", "l.jsonl", "--output", "b.out"}, dir.chemin());
  EXPECT_EQ(r.statut, 0) << r.erreur;
  EXPECT_EQ(dir.lit("b.out"), entier.sortie);
  const Experience::JournalLu repris = Experience::lire_journal(dir.chemin() / "l.jsonl");
  ASSERT_EQ(repris.courses.size(), 30u);
  EXPECT_TRUE(repris.courses[k->numero].borne.has_value());
  EXPECT_EQ(repris.resume->resultats, j.resume->resultats);
}

// The log of a batch with a run the bound ended matches the log's schema, and
// its run record with the bound's figures left out, or a bound on a run that
// no bound ended, is refused by the log reader.
TEST(BornesLot, TheRecordOfARunTheBoundEndedIsCheckedWhenReadBack) {
  Soutien::RepertoireTemporaire dir;
  const LotBorne l = lot_borne(900, 1, dir);
  const Soutien::Issue v = Soutien::lance(
      std::string(Commun::interprete_python()),
      {"-I", "-c",
       "import json, sys\n"
       "try:\n    import jsonschema\nexcept ImportError:\n    sys.exit(77)\n"
       "v = jsonschema.Draft202012Validator(json.load(open(sys.argv[1])))\n"
       "e = [x.message for l in open(sys.argv[2]) for x in v.iter_errors(json.loads(l))]\n"
       "print(e[:3]); sys.exit(1 if e else 0)\n",
       std::string(LONGEMUR_SOURCE_DIR) + "/docs/log.schema.json", "l.jsonl"},
      dir.chemin());
  if (v.statut != 77) {
    EXPECT_EQ(v.statut, 0) << v.sortie << v.erreur;
  }
  struct Cas {
    const char* avant;
    const char* apres;
    const char* refus;
  };
  const Cas cas[] = {
      {"\"ended\":\"node_bound\"", "\"ended\":\"generations\"",
       "expected \"bound\": null for a run that no bound ended"},
      {"\"ended\":\"node_bound\"", "\"ended\":\"disk_bound\"",
       "expected \"ended\": \"generations\" or the name of a bound"},
      {"\"limit\":900", "\"limit\":90000", "expected a \"value\" above the \"limit\" 90000"},
      {"\"bound\":{\"generation\":", "\"bound\":{\"generation\":1",
       "expected the bound met in generation"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.apres);
    std::string forge = l.journal;
    const std::size_t p = forge.find(c.avant);
    ASSERT_NE(p, std::string::npos);
    forge.replace(p, std::strlen(c.avant), c.apres);
    EXPECT_THROW_MSG_HAS(Experience::lire_journal_texte(forge, "f.jsonl"), Commun::ErreurLot,
                         c.refus);
  }
}

}  // namespace
