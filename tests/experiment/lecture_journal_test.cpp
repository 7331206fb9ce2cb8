// The log reader's own interface, on a real log: what each option keeps, the
// byte offsets of the runs' ends, and a stopped batch's log read as unfinished
// (the finished runs, a last line cut short left out).
#include "experiment/lecture_journal.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/essais_driver.hpp"
#include "tests/support/processus.hpp"

namespace {

class LectureJournal : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new Essais::RepertoireTemporaire;
    dir->ecrit("configuration", EssaisDriver::configuration_mixte(8));
    const Essais::Issue r =
        Essais::lance(LONGEMUR_EXE, {"--seed", "12", "--set", "generations=7", "--log", "l.jsonl"},
                      dir->chemin());
    ASSERT_EQ(r.statut, 0) << r.erreur;
    texte = new std::string(dir->lit("l.jsonl"));
  }
  static void TearDownTestSuite() {
    delete texte;
    delete dir;
  }
  static Essais::RepertoireTemporaire* dir;
  static std::string* texte;
};

Essais::RepertoireTemporaire* LectureJournal::dir = nullptr;
std::string* LectureJournal::texte = nullptr;

TEST_F(LectureJournal, AWholeLogWithWhatEachOptionKeeps) {
  const Main::journal_lu j = Main::lire_journal(*texte, "l.jsonl");
  const Main::entete_journal& e = j.entete;
  EXPECT_EQ(e.lot, "test53");
  EXPECT_EQ(e.schema, "mutation");
  EXPECT_EQ(e.graine, 12u);
  EXPECT_EQ(e.surcharges, std::vector<std::string>{"generations=7"});
  ASSERT_TRUE(e.configuration);
  EXPECT_EQ(e.configuration->p.max_gen, 7);
  EXPECT_EQ(e.configuration->p.nb_pgms, 40);
  ASSERT_TRUE(e.sha256);
  EXPECT_EQ(e.sha256->size(), 64u);
  ASSERT_EQ(j.runs.size(), 30u);
  ASSERT_TRUE(j.resume);
  EXPECT_EQ(j.octets, texte->size());
  EXPECT_FALSE(j.ligne_coupee);
  std::uint64_t avant = 0;
  for (std::size_t k = 0; k < j.runs.size(); ++k) {
    const Main::run_journal& r = j.runs[k];
    EXPECT_EQ(r.graine, 12u + k);
    EXPECT_EQ(static_cast<int>(j.lot.essais[k].generations.size()), r.generations);
    EXPECT_TRUE(r.details.empty());
    // Each run ends on a whole line of the text.
    EXPECT_GT(r.octets_fin, avant);
    EXPECT_EQ((*texte)[r.octets_fin - 1], '\n');
    const std::size_t debut = texte->rfind('\n', r.octets_fin - 2) + 1;
    EXPECT_EQ(texte->compare(debut, 15, "{\"record\":\"run\""), 0) << k;
    avant = r.octets_fin;
  }
  int reussis = 0;
  for (const Main::run_journal& r : j.runs) reussis += r.succes ? 1 : 0;
  EXPECT_EQ(j.resume->runs_reussis, reussis);
  EXPECT_EQ(j.progs.empty(), reussis == 0);

  Main::options_journal o;
  o.statistiques = false;
  o.programmes = false;
  o.details = true;
  const Main::journal_lu peu = Main::lire_journal(*texte, "l.jsonl", o);
  EXPECT_TRUE(peu.progs.empty());
  for (std::size_t k = 0; k < peu.runs.size(); ++k) {
    EXPECT_TRUE(peu.lot.essais[k].generations.empty());
    EXPECT_EQ(peu.runs[k].generations, j.runs[k].generations);
    ASSERT_EQ(peu.runs[k].details.size(), static_cast<std::size_t>(j.runs[k].generations));
    for (std::size_t g = 0; g < peu.runs[k].details.size(); ++g) {
      const Main::details_generation& d = peu.runs[k].details[g];
      EXPECT_GT(d.noeuds, 0);
      // Mutation breeds after every generation but the optimal one.
      EXPECT_EQ(d.taux_mutation.has_value(), !(j.runs[k].succes && *j.runs[k].succes == int(g)));
    }
  }
  // From the file, and the opening record alone.
  const Main::journal_lu f = Main::lire_journal(dir->chemin() / "l.jsonl");
  EXPECT_EQ(f.octets, j.octets);
  const Main::entete_journal seul = Main::lire_entete_journal(dir->chemin() / "l.jsonl");
  EXPECT_EQ(seul.sha256, e.sha256);
  EXPECT_EQ(seul.commande, e.commande);
}

// A batch stopped after run 10: its log holds whole runs, then perhaps part
// of run 11 and a line cut short. Read as unfinished, it gives runs 0 to 10;
// read as a whole log, it is refused naming where it stops.
TEST_F(LectureJournal, AStoppedBatchsLogReadAsUnfinished) {
  const Main::journal_lu j = Main::lire_journal(*texte, "l.jsonl");
  const std::uint64_t fin10 = j.runs[10].octets_fin;
  const std::size_t ligne_suivante = texte->find('\n', fin10) + 1;
  struct Cas {
    std::size_t taille;
    bool coupee;
  };
  for (const Cas c : {Cas{fin10, false}, Cas{fin10 + 20, true}, Cas{ligne_suivante, false}}) {
    SCOPED_TRACE(testing::Message() << "cut after " << c.taille << " bytes");
    const std::string t = texte->substr(0, c.taille);
    Main::options_journal o;
    o.inacheve = true;
    const Main::journal_lu i = Main::lire_journal(t, "l.jsonl", o);
    EXPECT_EQ(i.runs.size(), 11u) << c.taille;
    EXPECT_FALSE(i.resume);
    EXPECT_EQ(i.ligne_coupee, c.coupee);
    EXPECT_EQ(i.runs.back().octets_fin, fin10);
    try {
      Main::lire_journal(t, "l.jsonl");
      ADD_FAILURE() << "an unfinished log read as a whole one";
    } catch (const Main::ErreurLot& e) {
      const std::string m = e.what();
      EXPECT_TRUE(m.starts_with("l.jsonl")) << m;
      EXPECT_NE(m.find(c.coupee ? "a last line cut short" : "cut short: the log ends after line"),
                std::string::npos)
          << m;
    }
  }
  // The opening record alone is an unfinished log of no run; nothing at all is no log.
  Main::options_journal o;
  o.inacheve = true;
  EXPECT_TRUE(
      Main::lire_journal(texte->substr(0, texte->find('\n') + 1), "l.jsonl", o).runs.empty());
  EXPECT_THROW(Main::lire_journal(std::string_view(), "l.jsonl", o), Main::ErreurLot);
}

}  // namespace
