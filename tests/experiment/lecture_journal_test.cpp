// The log reader's own interface, on a real log: what each option keeps, the
// byte offsets of the runs' ends, and a stopped batch's log read as unfinished
// (the finished runs, a last line cut short left out).
#include "experiment/lecture_journal.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"

namespace {

class LectureJournal : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new Soutien::RepertoireTemporaire;
    dir->ecrit("configuration", SoutienProgrammes::configuration_mixte(8));
    const Soutien::Issue r =
        Soutien::lance(LONGEMUR_EXE, {"--seed", "12", "--set", "generations=7", "--log", "l.jsonl"},
                       dir->chemin());
    ASSERT_EQ(r.statut, 0) << r.erreur;
    texte = new std::string(dir->lit("l.jsonl"));
  }
  static void TearDownTestSuite() {
    delete texte;
    delete dir;
  }
  static Soutien::RepertoireTemporaire* dir;
  static std::string* texte;
};

Soutien::RepertoireTemporaire* LectureJournal::dir = nullptr;
std::string* LectureJournal::texte = nullptr;

TEST_F(LectureJournal, AWholeLogWithWhatEachOptionKeeps) {
  const Experience::JournalLu j = Experience::lire_journal_texte(*texte, "l.jsonl");
  const Experience::EnteteJournal& e = j.entete;
  EXPECT_EQ(e.lot, "test53");
  EXPECT_EQ(e.schema, "mutation");
  EXPECT_EQ(e.graine, 12u);
  EXPECT_EQ(e.surcharges, std::vector<std::string>{"generations=7"});
  ASSERT_TRUE(e.configuration);
  EXPECT_EQ(e.configuration->p.max_gen, 7);
  EXPECT_EQ(e.configuration->p.nb_pgms, 40);
  ASSERT_TRUE(e.sha256);
  EXPECT_EQ(e.sha256->size(), 64u);
  ASSERT_EQ(j.courses.size(), 30u);
  ASSERT_TRUE(j.resume);
  EXPECT_EQ(j.octets, texte->size());
  EXPECT_FALSE(j.ligne_coupee);
  std::uint64_t avant = 0;
  for (std::size_t k = 0; k < j.courses.size(); ++k) {
    const Experience::CourseJournal& r = j.courses[k];
    EXPECT_EQ(r.graine, 12u + k);
    EXPECT_EQ(static_cast<int>(j.lot.courses[k].generations.size()), r.generations);
    EXPECT_TRUE(r.details.empty());
    // Each run ends on a whole line of the text.
    EXPECT_GT(r.octets_fin, avant);
    EXPECT_EQ((*texte)[r.octets_fin - 1], '\n');
    const std::size_t debut = texte->rfind('\n', r.octets_fin - 2) + 1;
    EXPECT_EQ(texte->compare(debut, 15, "{\"record\":\"run\""), 0) << k;
    avant = r.octets_fin;
  }
  int reussis = 0;
  for (const Experience::CourseJournal& r : j.courses) reussis += r.succes ? 1 : 0;
  EXPECT_EQ(j.resume->courses_reussies, reussis);
  EXPECT_EQ(j.progs.empty(), reussis == 0);

  Experience::OptionsJournal o;
  o.statistiques = false;
  o.programmes = false;
  o.details = true;
  const Experience::JournalLu peu = Experience::lire_journal_texte(*texte, "l.jsonl", o);
  EXPECT_TRUE(peu.progs.empty());
  for (std::size_t k = 0; k < peu.courses.size(); ++k) {
    EXPECT_TRUE(peu.lot.courses[k].generations.empty());
    EXPECT_EQ(peu.courses[k].generations, j.courses[k].generations);
    ASSERT_EQ(peu.courses[k].details.size(), static_cast<std::size_t>(j.courses[k].generations));
    for (std::size_t g = 0; g < peu.courses[k].details.size(); ++g) {
      const Experience::DetailsGeneration& d = peu.courses[k].details[g];
      EXPECT_GT(d.noeuds, 0);
      // Mutation breeds after every generation but the optimal one.
      EXPECT_EQ(d.taux_mutation.has_value(),
                !(j.courses[k].succes && *j.courses[k].succes == int(g)));
    }
  }
  // From the file, and the opening record alone.
  const Experience::JournalLu f = Experience::lire_journal(dir->chemin() / "l.jsonl");
  EXPECT_EQ(f.octets, j.octets);
  const Experience::EnteteJournal seul = Experience::lire_entete_journal(dir->chemin() / "l.jsonl");
  EXPECT_EQ(seul.sha256, e.sha256);
  EXPECT_EQ(seul.commande, e.commande);
}

// A batch stopped after run 10: its log holds whole runs, then perhaps part
// of run 11 and a line cut short. Read as unfinished, it gives runs 0 to 10;
// read as a whole log, it is refused naming where it stops.
TEST_F(LectureJournal, AStoppedBatchsLogReadAsUnfinished) {
  const Experience::JournalLu j = Experience::lire_journal_texte(*texte, "l.jsonl");
  const std::uint64_t fin10 = j.courses[10].octets_fin;
  const std::size_t ligne_suivante = texte->find('\n', fin10) + 1;
  struct Cas {
    std::size_t taille;
    bool coupee;
  };
  for (const Cas c : {Cas{fin10, false}, Cas{fin10 + 20, true}, Cas{ligne_suivante, false}}) {
    SCOPED_TRACE(testing::Message() << "cut after " << c.taille << " bytes");
    const std::string t = texte->substr(0, c.taille);
    Experience::OptionsJournal o;
    o.inacheve = true;
    const Experience::JournalLu i = Experience::lire_journal_texte(t, "l.jsonl", o);
    EXPECT_EQ(i.courses.size(), 11u) << c.taille;
    EXPECT_FALSE(i.resume);
    EXPECT_EQ(i.ligne_coupee, c.coupee);
    EXPECT_EQ(i.courses.back().octets_fin, fin10);
    try {
      Experience::lire_journal_texte(t, "l.jsonl");
      ADD_FAILURE() << "an unfinished log read as a whole one";
    } catch (const Commun::ErreurLot& e) {
      const std::string m = e.what();
      EXPECT_TRUE(m.starts_with("l.jsonl")) << m;
      EXPECT_NE(m.find(c.coupee ? "a last line cut short" : "cut short: the log ends after line"),
                std::string::npos)
          << m;
    }
  }
  // The opening record alone is an unfinished log of no run; nothing at all is no log.
  Experience::OptionsJournal o;
  o.inacheve = true;
  EXPECT_TRUE(Experience::lire_journal_texte(texte->substr(0, texte->find('\n') + 1), "l.jsonl", o)
                  .courses.empty());
  EXPECT_THROW(Experience::lire_journal_texte(std::string_view(), "l.jsonl", o), Commun::ErreurLot);
}

}  // namespace
