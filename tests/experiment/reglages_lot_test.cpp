// The batch's own choices as --set keys: its number of runs (runs=N) and its
// breeding (breeding=crossover), through the batch, its log, the log reader,
// the report and a resume.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "commun/options.hpp"
#include "experiment/configuration.hpp"
#include "experiment/contexte.hpp"
#include "experiment/lecture_journal.hpp"
#include "experiment/lot.hpp"
#include "platform/generateur.hpp"
#include "platform/sortie.hpp"
#include "tests/support/exceptions.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"

namespace {

const std::string bin = LONGEMUR_BIN_DIR;

// A batch of the tiny configuration with the overrides given, its text and
// log in dir (b.out, l.jsonl).
std::string lot(void (*batch)(Experience::Contexte&), const std::vector<std::string>& surcharges,
                const Soutien::RepertoireTemporaire& dir) {
  Experience::Contexte ctx;
  ctx.graines = Plateforme::source_suite(40);
  ctx.graine_lot = 40;
  ctx.commande = {"longemur", "--seed", "40"};
  ctx.configuration = Soutien::chemin_donnee("run_vecteurs.configuration");
  for (const std::string& s : surcharges) ctx.surcharges.push_back(Experience::lire_surcharge(s));
  std::ostringstream err;
  ctx.err = &err;
  ctx.journal = (dir.chemin() / "l.jsonl").string();
  ctx.sortie = (dir.chemin() / "b.out").string();
  batch(ctx);
  return dir.lit("b.out");
}

// The runs' sections of a batch's text, without their headers, and its summary table.
struct Sections {
  std::vector<std::string> courses;
  std::string resume;
};
Sections sections(const std::string& sortie) {
  Sections s;
  std::size_t debut = sortie.find("====---------\n");
  for (int k = 1;; ++k) {
    debut += 14;
    const std::size_t fin = sortie.find(Plateforme::formate("----------====test %d====", k), debut);
    if (fin == std::string::npos) {
      const std::size_t r = sortie.find("\n 0 |  ", debut);
      s.courses.push_back(sortie.substr(debut, r + 1 - debut));
      s.resume = sortie.substr(r + 1);
      return s;
    }
    // The run ends before the header's leading line feed, when it has one.
    const std::size_t corps =
        fin > 0 && sortie[fin - 1] == '\n' && sortie.compare(fin - 2, 2, "\n\n") == 0 ? fin - 1
                                                                                      : fin;
    s.courses.push_back(sortie.substr(debut, corps - debut));
    debut = sortie.find("====---------\n", fin);
  }
}

TEST(ReglagesLot, KeysAreCheckedAsTheOthers) {
  struct Cas {
    const char* texte;
    int champ, valeur;
  };
  for (const Cas c : {Cas{"runs=10", Experience::champ_courses, 10},
                      Cas{"runs=1000", Experience::champ_courses, 1000},
                      Cas{"breeding=mutation", Experience::champ_elevage, 0},
                      Cas{"breeding=crossover", Experience::champ_elevage, 1}}) {
    SCOPED_TRACE(c.texte);
    const Experience::Surcharge s = Experience::lire_surcharge(c.texte);
    EXPECT_EQ(s.champ, c.champ);
    EXPECT_EQ(s.valeur, c.valeur);
    EXPECT_TRUE(Experience::est_reglage_lot(s));
  }
  struct Refus {
    const char* texte;
    const char* message;
  };
  for (const Refus r :
       {Refus{"runs=0", "--set runs=0: runs expects an integer from 1 to 1000"},
        Refus{"runs=1001", "--set runs=1001: runs expects an integer from 1 to 1000"},
        Refus{"runs=-3", "--set runs=-3: runs expects an integer from 1 to 1000"},
        Refus{"runs=1e3", "--set runs=1e3: runs expects an integer from 1 to 1000"},
        Refus{"runs", "--set runs needs a value: --set runs=VALUE"},
        Refus{"breeding=Crossover",
              "--set breeding=Crossover: breeding expects mutation or crossover"},
        Refus{"breeding=", "--set breeding=: breeding expects mutation or crossover"}}) {
    SCOPED_TRACE(r.texte);
    EXPECT_THROW_MSG(Experience::lire_surcharge(r.texte), Commun::ErreurOptions, r.message);
  }
  EXPECT_EQ(Experience::texte_valeur("breeding", 1), "crossover");
  EXPECT_EQ(Experience::texte_valeur("runs", 10), "10");
}

// runs=10: the first ten runs of the batch of thirty, and their summary.
TEST(ReglagesLot, TenRunsAreTheFirstTenOfTheBatch) {
  Soutien::RepertoireTemporaire dix, trente;
  const Sections s10 = sections(lot(Experience::test53, {"runs=10"}, dix));
  const Sections s30 = sections(lot(Experience::test53, {}, trente));
  ASSERT_EQ(s10.courses.size(), 10u);
  ASSERT_EQ(s30.courses.size(), 30u);
  const Experience::JournalLu j30 = Experience::lire_journal(trente.chemin() / "l.jsonl");
  std::vector<int> resultats;
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(s10.courses[k], s30.courses[k]) << "run " << k;
    resultats.push_back(j30.courses[k].resultat);
  }
  std::ostringstream resume;
  Experience::resume_lot(resultats, resume);
  EXPECT_EQ(s10.resume, resume.str());
  EXPECT_TRUE(s10.resume.ends_with("sur 10 essais"));
  // The log says so and reads back; the report and the comparison read it.
  const Experience::JournalLu j = Experience::lire_journal(dix.chemin() / "l.jsonl");
  EXPECT_EQ(j.entete.nb_courses, 10);
  EXPECT_EQ(j.courses.size(), 10u);
  EXPECT_EQ(j.resume->resultats, resultats);
  const Soutien::Issue rapport =
      Soutien::lance(bin + "/longemur-report", {"l.jsonl"}, dix.chemin());
  EXPECT_EQ(rapport.statut, 0) << rapport.erreur;
  EXPECT_NE(rapport.sortie.find(": 10 runs, "), std::string::npos) << rapport.sortie;
  const std::filesystem::path l30 = trente.chemin() / "l.jsonl";
  const Soutien::Issue compare = Soutien::lance(
      bin + "/longemur-report", {"--compare", l30.string(), "l.jsonl"}, dix.chemin());
  EXPECT_EQ(compare.statut, 0) << compare.erreur;
  std::istringstream ligne(compare.sortie.substr(compare.sortie.find("\nl.jsonl ") + 1));
  std::string nom, courses;
  ligne >> nom >> courses;
  EXPECT_EQ(courses, "10") << compare.sortie;
  // A batch of ten stopped after run 3 is continued to the same ten.
  const std::string entier = dix.lit("b.out");
  dix.ecrit("l.jsonl", dix.lit("l.jsonl").substr(0, j.courses[3].octets_fin));
  const Soutien::Issue r =
      Soutien::lance(bin + "/longemur", {"--resume", "l.jsonl", "--output", "b.out"}, dix.chemin());
  EXPECT_EQ(r.statut, 0) << r.erreur;
  EXPECT_EQ(dix.lit("b.out"), entier);
  EXPECT_EQ(Experience::lire_journal(dix.chemin() / "l.jsonl").resume->resultats, resultats);
}

// breeding=crossover: the runs of the crossover batch under the batch's headers.
TEST(ReglagesLot, CrossoverBreedingMakesTheCrossoverBatchsRuns) {
  Soutien::RepertoireTemporaire a, b;
  const Sections croisement = sections(lot(Experience::test53, {"breeding=crossover"}, a));
  const Sections test51 = sections(lot(Experience::test51, {}, b));
  EXPECT_EQ(croisement.courses, test51.courses);
  EXPECT_EQ(croisement.resume, test51.resume);
  const Experience::JournalLu j = Experience::lire_journal(a.chemin() / "l.jsonl");
  EXPECT_EQ(j.entete.schema, "crossover");
  EXPECT_EQ(j.entete.lot, "test53");
  // breeding=mutation on the crossover batch gives the batch's runs.
  Soutien::RepertoireTemporaire c, d;
  EXPECT_EQ(sections(lot(Experience::test51, {"breeding=mutation"}, c)).courses,
            sections(lot(Experience::test53, {}, d)).courses);
}

// A log whose runs or breeding are not those its overrides set is refused.
TEST(ReglagesLot, TheLogReaderHoldsTheLogToItsOverrides) {
  Soutien::RepertoireTemporaire dir;
  lot(Experience::test53, {"runs=3", "breeding=crossover"}, dir);
  const std::string journal = dir.lit("l.jsonl");
  struct Cas {
    const char* avant;
    const char* apres;
    const char* refus;
  };
  for (const Cas c :
       {Cas{"\"runs\":3", "\"runs\":30",
            "expected a batch of 3 runs, as --set runs says, found 30"},
        Cas{"\"breeding\":\"crossover\"", "\"breeding\":\"mutation\"",
            "expected \"breeding\": \"crossover\", as --set breeding says, found \"mutation\""},
        Cas{"\"runs=3\",", "", "expected a batch of 30 runs, found 3"}}) {
    SCOPED_TRACE(c.apres);
    std::string forge = journal;
    const std::size_t p = forge.find(c.avant);
    ASSERT_NE(p, std::string::npos);
    forge.replace(p, std::string(c.avant).size(), c.apres);
    EXPECT_THROW_MSG_HAS(Experience::lire_journal_texte(forge, "f.jsonl"), Commun::ErreurLot,
                         c.refus);
  }
}

}  // namespace
