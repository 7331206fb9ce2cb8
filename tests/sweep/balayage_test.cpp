// The sweep's pieces: the sweep file, the settings and jobs with their seeds
// and commands, the Slurm array, the Wilson interval, the effort per row and
// the logs read back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "sweep/grappe.hpp"
#include "sweep/resultats.hpp"
#include "tests/support/exceptions.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/sweep/soutien_balayage.hpp"

namespace {

using Balayage::BalayageLu;

// A sweep file written in a temporary folder beside two configuration files.
class Fichier : public testing::Test {
 protected:
  Fichier() {
    dir.ecrit("salle/configuration", "x");
    dir.ecrit("autre.cfg", "y");
  }
  BalayageLu lit(const std::string& texte) {
    return Balayage::lire_balayage(dir.ecrit("etude.sweep", texte));
  }
  // The message of the error lire_balayage throws, empty when it does not.
  std::string erreur(const std::string& texte) {
    try {
      lit(texte);
    } catch (const Balayage::ErreurBalayage& e) {
      return e.what();
    }
    return "";
  }
  Soutien::RepertoireTemporaire dir;
};

TEST_F(Fichier, ReadsFieldsRangesAndGridsInHeaderOrder) {
  const BalayageLu b =
      lit("# a study\n"
          "config: salle/configuration   # the room\n"
          "config: autre.cfg\n"
          "participants: 3 7\n"
          "batches: 4\n"
          "seed: 0x10\n"
          "pgms: 100..300/100 50\n"
          "generations: 20\n");
  EXPECT_EQ(b.lots, 4);
  EXPECT_EQ(b.graine, 16u);
  ASSERT_EQ(b.grilles.size(), 2u);
  EXPECT_EQ(b.grilles[0].nom, "salle");
  EXPECT_EQ(b.grilles[1].nom, "autre");
  EXPECT_EQ(b.grilles[0].absolu, std::filesystem::canonical(dir.chemin() / "salle/configuration"));
  ASSERT_EQ(b.champs.size(), 3u);
  EXPECT_EQ(b.champs[0].cle, "pgms");
  EXPECT_EQ(b.champs[0].valeurs, (std::vector<int>{100, 200, 300, 50}));
  EXPECT_EQ(b.champs[1].cle, "participants");
  EXPECT_EQ(b.champs[2].cle, "generations");
  EXPECT_EQ(b.champs[2].valeurs, (std::vector<int>{20}));
}

TEST_F(Fichier, RefusesWhatIsNotASweepNamingTheLine) {
  struct Cas {
    std::string texte;
    std::string message;  // after "etude.sweep:"
  };
  const std::vector<Cas> cas = {
      {"pgms: 10\n", "1: no \"config: PATH\" line"},
      {"config: absent\n", "1: config: no configuration file at "},
      {"config: autre.cfg\nconfig: ./autre.cfg\n", "2: config: ./autre.cfg is given twice"},
      {"config: autre.cfg\nbatches\n", "2: expected NAME: VALUE, found \"batches\""},
      {"config: autre.cfg\nbatches:\n", "2: batches: a value is needed"},
      {"config: autre.cfg\nbatches: 0\n",
       "2: batches: expected a number of batches from 1 to 1000"},
      {"config: autre.cfg\nbatches: 1001\n", "2: batches: expected a number of batches"},
      {"config: autre.cfg\nbatches: 2\nbatches: 3\n", "3: batches: given twice"},
      {"config: autre.cfg\nseed: -1\n", "2: seed: expected an unsigned 64-bit integer"},
      {"config: autre.cfg\ntaille: 3\n",
       "2: expected config, batches, seed or one of the keys pgms essais"},
      {"config: autre.cfg\npgms: 10\n\npgms: 20\n", "4: pgms: given twice (first on line 2)"},
      {"config: autre.cfg\npgms: 10 abc\n", "2: pgms=abc: nb de pgms expects an integer"},
      {"config: autre.cfg\npgms: 0\n", "2: pgms=0: nb de pgms must be at least 1"},
      {"config: autre.cfg\nlargeur: 3 2\n", "2: largeur=2: largeur(x) must be at least 3"},
      {"config: autre.cfg\npgms: 10 20 10\n", "2: pgms: the value 10 is given twice"},
      {"config: autre.cfg\npgms: 30..10\n", "2: expected a range A..B or A..B/STEP"},
      {"config: autre.cfg\npgms: 10..30/0\n", "2: expected a range A..B or A..B/STEP"},
      {"config: autre.cfg\npgms: 10..x\n", "2: expected a range A..B or A..B/STEP"},
      {"config: autre.cfg\npgms: 1..2000\n", "2: pgms: more than 1000 values"},
      {"config: autre.cfg\npgms: 1..1000 5000\n", "2: pgms: more than 1000 values"},
  };
  for (const Cas& c : cas) {
    const std::string e = erreur(c.texte);
    EXPECT_NE(e.find("etude.sweep:" + c.message), std::string::npos) << c.texte << "\n" << e;
  }
  EXPECT_NE(erreur(std::string(2 << 20, '#')).find("more than 1048576 bytes"), std::string::npos);
}

// "#" starts a comment at the start of a line or after a blank only, so that
// a path may hold one.
TEST_F(Fichier, AHashInsideAPathIsPartOfIt) {
  dir.ecrit("a#b/c#d.cfg", "x");
  const BalayageLu b =
      lit("  # a study\nconfig: a#b/c#d.cfg\t# the grid\npgms: 10 #20\n#pgms: 30\n");
  ASSERT_EQ(b.grilles.size(), 1u);
  EXPECT_EQ(b.grilles[0].chemin, "a#b/c#d.cfg");
  EXPECT_EQ(b.grilles[0].ligne, 2);
  EXPECT_EQ(b.grilles[0].nom, "c_d");
  ASSERT_EQ(b.champs.size(), 1u);
  EXPECT_EQ(b.champs[0].valeurs, std::vector<int>{10});
  EXPECT_NE(erreur("config: autre.cfg\npgms: 10#20\n").find("2: pgms=10#20: nb de pgms expects"),
            std::string::npos);
}

TEST_F(Fichier, OneJobPerBatchOfEverySettingWithItsOwnSeedAndFiles) {
  const std::string texte =
      "config: salle/configuration\nconfig: autre.cfg\nbatches: 2\nseed: 5\n"
      "pgms: 10 20\nparticipants: 2 3\ngenerations: 7\n";
  const BalayageLu b = lit(texte);
  const Balayage::Plan p = Balayage::planifie(b, "/bin/longemur", "/d");
  EXPECT_EQ(p.varies, (std::vector<std::string>{"config", "pgms", "participants"}));
  ASSERT_EQ(p.reglages.size(), 8u);
  ASSERT_EQ(p.taches.size(), 16u);
  // The last dimension fastest; every field in each setting, fixed ones included.
  EXPECT_EQ(p.reglages[0].nom, "salle_pgms=10_participants=2");
  EXPECT_EQ(p.reglages[1].nom, "salle_pgms=10_participants=3");
  EXPECT_EQ(p.reglages[2].nom, "salle_pgms=20_participants=2");
  EXPECT_EQ(p.reglages[7].nom, "autre_pgms=20_participants=3");
  EXPECT_EQ(p.reglages[7].grille, 1u);
  EXPECT_EQ(p.reglages[7].valeurs, (std::vector<std::pair<std::string, int>>{
                                       {"pgms", 20}, {"participants", 3}, {"generations", 7}}));
  std::set<std::uint64_t> graines;
  std::set<std::string> journaux;
  for (const Balayage::Tache& t : p.taches) {
    EXPECT_EQ(t.numero, static_cast<int>(&t - p.taches.data()));
    EXPECT_EQ(t.reglage, static_cast<std::size_t>(t.numero / 2));
    EXPECT_EQ(t.lot, t.numero % 2);
    // The runs of a batch take 30 seeds from its own.
    for (std::uint64_t k = 0; k < 30; ++k) EXPECT_TRUE(graines.insert(t.graine + k).second);
    EXPECT_TRUE(journaux.insert(t.journal.filename().string()).second);
    EXPECT_EQ(t.journal.parent_path(), "/d/logs");
    EXPECT_EQ(t.sortie.extension(), ".out");
  }
  EXPECT_EQ(p.taches[1].graine, p.taches[0].graine + 30);
  const Balayage::Tache& t = p.taches[5];
  EXPECT_EQ(t.arguments, (std::vector<std::string>{
                             "/bin/longemur", "--config", b.grilles[0].absolu.string(), "--set",
                             "pgms=20", "--set", "participants=2", "--set", "generations=7",
                             "--seed", std::to_string(t.graine), "--log", t.journal.string()}));
  EXPECT_TRUE(t.journal.filename().string().starts_with("salle_pgms=20_participants=2_b1_"));

  // A setting keeps its seeds and files when the sweep grows around it, and
  // changes them when its own fixed fields change.
  const Balayage::Plan plus = Balayage::planifie(lit(texte + "essais: 3\n"), "/bin/longemur", "/d");
  const Balayage::Plan autre =
      Balayage::planifie(lit("config: salle/configuration\nconfig: autre.cfg\nbatches: 3\nseed: 5\n"
                             "pgms: 5 10 20\nparticipants: 2 3\ngenerations: 7\n"),
                         "/bin/longemur", "/d");
  ASSERT_EQ(autre.taches.size(), 36u);
  // salle, pgms=10, participants=3, batch 1: setting 3 of 12 there, 1 of 8 here.
  EXPECT_EQ(autre.taches[3 * 3 + 1].graine, p.taches[3].graine);
  EXPECT_EQ(autre.taches[3 * 3 + 1].journal, p.taches[3].journal);
  EXPECT_NE(plus.taches[1].graine, p.taches[1].graine);
  EXPECT_NE(plus.taches[1].journal, p.taches[1].journal);
}

TEST_F(Fichier, WithoutVariedFieldOneSettingNamedBase) {
  const Balayage::Plan p = Balayage::planifie(lit("config: autre.cfg\npgms: 12\n"), "l", "/d");
  ASSERT_EQ(p.reglages.size(), 1u);
  EXPECT_TRUE(p.varies.empty());
  EXPECT_EQ(p.reglages[0].nom, "base");
  ASSERT_EQ(p.taches.size(), 1u);
  // The SHA-256 of "y", the file's content.
  EXPECT_EQ(
      p.taches[0].graine,
      Balayage::graine_tache(
          0, "sha256=a1fce4363854ff888cff4b8e7875d600c2682390412a8cf79b37d0b11148b0fa pgms=12", 0));
}

// The seeds follow the study, not how its paths are written: another
// spelling of the same configuration, or a copy of it elsewhere, gives the
// same jobs; another content gives others.
TEST_F(Fichier, SeedsFollowTheConfigurationsContentNotItsPath) {
  dir.ecrit("copie/ailleurs.cfg", "y");
  const auto graines = [&](const std::string& config) {
    std::vector<std::uint64_t> v;
    for (const auto& t :
         Balayage::planifie(lit("config: " + config + "\nseed: 3\npgms: 5 9\n"), "l", "/d").taches)
      v.push_back(t.graine);
    return v;
  };
  const auto base = graines("autre.cfg");
  EXPECT_EQ(graines("./autre.cfg"), base);
  EXPECT_EQ(graines((dir.chemin() / "salle" / ".." / "autre.cfg").string()), base);
  EXPECT_EQ(graines("copie/ailleurs.cfg"), base);
  EXPECT_NE(graines("salle/configuration"), base);
  EXPECT_NE(base[0], base[1]);
}

TEST_F(Fichier, RefusesMoreJobsThanTheBound) {
  EXPECT_THROW_MSG_HAS(
      Balayage::planifie(lit("config: autre.cfg\nbatches: 11\npgms: 1..1000\n"), "l", "/d"),
      Balayage::ErreurBalayage, "more than 10000 jobs");
}

// Every argument comes back from the shell exactly as it was.
TEST(CiteShell, AShellGivesBackEveryArgumentUnchanged) {
  const std::vector<std::string> arguments = {"plain",
                                              "/a/b-c_d.e=f:g,h+i@j%k",
                                              "",
                                              "two words",
                                              "it's",
                                              "$HOME",
                                              "`id`",
                                              "a\"b",
                                              "back\\slash",
                                              "semi;colon",
                                              "*",
                                              "new\nline",
                                              "'",
                                              "-n"};
  Soutien::RepertoireTemporaire dir;
  for (const std::string& a : arguments) {
    const std::string c = Balayage::cite_shell(a);
    const Soutien::Issue r = Soutien::lance("/bin/sh", {"-c", "printf '%s|' " + c}, dir.chemin());
    EXPECT_EQ(r.statut, 0) << c;
    EXPECT_EQ(r.sortie, a + "|") << c;
  }
  EXPECT_EQ(Balayage::cite_shell("pgms=10"), "pgms=10");
  EXPECT_EQ(Balayage::cite_shell("it's"), "'it'\\''s'");
}

TEST(Slurm, ArrayRangesAndTheSweepsOwnCommand) {
  Balayage::Plan p;
  for (int i = 0; i < 3; ++i) {
    Balayage::Tache t;
    t.numero = i;
    t.arguments = {"/b/longemur", "--seed", std::to_string(i)};
    t.sortie = "/d/logs/x y" + std::to_string(i) + ".out";
    p.taches.push_back(t);
  }
  const std::string id = "0123456789abcdef";
  const std::string s = Balayage::script_slurm(p, std::vector<int>{0, 2}, "/d", "etude.sweep",
                                               "/b/longemur-sweep", id);
  EXPECT_TRUE(s.starts_with("#!/bin/bash\n")) << s;
  // The jobs left, 0 and 2, are tasks 0 and 1 of the array.
  EXPECT_NE(s.find("\n#SBATCH --array=0-1\n"), std::string::npos) << s;
  // A minute before the time limit the script is sent SIGTERM, which it passes on.
  EXPECT_NE(s.find("\n#SBATCH --signal=B:TERM@60\n"), std::string::npos) << s;
  EXPECT_NE(s.find("\n#SBATCH --output=/d/slurm/%A_%a.txt\n"), std::string::npos) << s;
  // Only job numbers reach the jobs: no path of the jobs is in the script.
  EXPECT_TRUE(
      s.ends_with("\ncase \"${SLURM_ARRAY_TASK_ID:?submit with sbatch, or set "
                  "SLURM_ARRAY_TASK_ID}\" in\n"
                  "  0) jobs='0' ;;\n"
                  "  1) jobs='2' ;;\n"
                  "  *) echo \"longemur-sweep: no task $SLURM_ARRAY_TASK_ID in this array (0 to "
                  "1)\" >&2; exit 2 ;;\n"
                  "esac\n"
                  "status=0\n"
                  "arret=\n"
                  "enfant=\n"
                  "trap 'arret=1; if [ -n \"$enfant\" ]; then kill -TERM \"$enfant\" 2>/dev/null "
                  "|| :; fi' TERM\n"
                  "for job in $jobs; do\n"
                  "  [ -z \"$arret\" ] || break\n"
                  "  /b/longemur-sweep job /d \"$job\" --record " +
                  id +
                  " &\n"
                  "  enfant=$!\n"
                  "  while :; do\n"
                  "    wait \"$enfant\" && code=0 || code=$?\n"
                  "    kill -0 \"$enfant\" 2>/dev/null || break\n"
                  "  done\n"
                  "  enfant=\n"
                  "  [ \"$code\" -eq 0 ] || status=1\n"
                  "done\n"
                  "exit \"$status\"\n"))
      << s;
  EXPECT_EQ(s.find("x y"), std::string::npos) << s;
  // Folders Slurm would read otherwise keep its output where it is submitted;
  // every path is quoted for bash.
  const std::string q =
      Balayage::script_slurm(p, std::vector<int>{1}, "/d 100%/it's", "a b.sweep", "/b/s", id);
  EXPECT_EQ(q.find("#SBATCH --output"), std::string::npos) << q;
  EXPECT_NE(q.find("\n  /b/s job '/d 100%/it'\\''s' \"$job\""), std::string::npos) << q;
  EXPECT_NE(q.find("from 'a b.sweep': 3 jobs"), std::string::npos) << q;
  // A control character would end the comment or the #SBATCH block: refused.
  for (const auto& [dossier, source] : std::vector<std::pair<std::string, std::string>>{
           {"/d", "x\ntouch X\n.sweep"}, {"/d\nexec id", "e.sweep"}, {"/d\r", "e.sweep"}}) {
    SCOPED_TRACE(dossier + " " + source);
    EXPECT_THROW_MSG_HAS(
        Balayage::script_slurm(p, std::vector<int>{0}, dossier, source, "/b/s", id),
        Balayage::ErreurBalayage, "holds a control character");
  }
}

// The words cite_shell writes come back as they were, and nothing else is taken for one.
TEST(CiteShell, ReadsBackItsOwnWordsOnly) {
  for (const std::string a : {"plain", "", "it's", "a b", "$x", "''", "\\", "%A"})
    EXPECT_EQ(Balayage::decite_shell(Balayage::cite_shell(a)), a) << a;
  for (const std::string m : {"a b", "'open", "$x", "a;b", ""})
    EXPECT_FALSE(Balayage::decite_shell(m)) << m;
}

// Published 95% Wilson intervals (Newcombe 1998, method 3), and the ends of
// the scale met exactly.
TEST(Wilson, AgreesWithPublishedIntervals) {
  struct Cas {
    int succes, n;
    double bas, haut;
  };
  for (const Cas& c :
       {Cas{81, 263, 0.2553, 0.3662}, Cas{15, 148, 0.0624, 0.1605}, Cas{0, 20, 0.0, 0.1611},
        Cas{1, 29, 0.0061, 0.1718}, Cas{3, 10, 0.1078, 0.6032}}) {
    const Rapport::Intervalle i = Rapport::wilson(c.succes, c.n);
    EXPECT_NEAR(i.bas, c.bas, 5e-5) << c.succes << "/" << c.n;
    EXPECT_NEAR(i.haut, c.haut, 5e-5) << c.succes << "/" << c.n;
  }
  EXPECT_EQ(Rapport::wilson(0, 30).bas, 0.0);
  EXPECT_EQ(Rapport::wilson(30, 30).haut, 1.0);
  EXPECT_NEAR(Rapport::wilson(30, 30).bas, 0.8865, 5e-5);
}

Balayage::BilanCourse course(std::optional<int> succes, int generations) {
  return {succes, generations};
}

// Six runs over two batches of M = 50: successes in generations 2, 3, 5 and
// 5. By hand, with R(z) = ceil(ln(0.01) / ln(1 - P)):
//   i = 2: P = 1/6, R = ceil(25.26) = 26, I = 50 x 3 x 26 = 3900
//   i = 3: P = 2/6, R = ceil(11.36) = 12, I = 50 x 4 x 12 = 2400
//   i = 5: P = 4/6, R = ceil(4.19) = 5,   I = 50 x 6 x 5 = 1500
//   i = 6, 7: P = 4/6, I = 1750, 2000
// so the least effort is 1500, at generation 5; the mean generation of
// success is (2 + 3 + 5 + 5) / 4 = 3.75.
TEST(Resultat, RateIntervalMeanGenerationEffortAndTimeByHand) {
  const std::vector<Balayage::LotJournal> lots = {
      {50, 1, {course(2, 3), course(5, 6), course(std::nullopt, 8), course(3, 4)}, 1.5},
      {50, 31, {course(5, 6), course(std::nullopt, 8)}, 2.25}};
  const Balayage::LigneResultat l = Balayage::resultat(3, lots);
  EXPECT_EQ(l.reglage, 3u);
  EXPECT_EQ(l.lots, 2);
  EXPECT_EQ(l.courses, 6);
  EXPECT_EQ(l.succes, 4);
  EXPECT_DOUBLE_EQ(l.taux, 4.0 / 6.0);
  EXPECT_NEAR(l.ic.bas, 0.3000, 5e-5);
  EXPECT_NEAR(l.ic.haut, 0.9032, 5e-5);
  ASSERT_TRUE(l.generation_moyenne);
  EXPECT_DOUBLE_EQ(*l.generation_moyenne, 3.75);
  ASSERT_TRUE(l.effort_min);
  EXPECT_EQ(*l.effort_min, 1500u);
  EXPECT_EQ(l.generation_effort, 5);
  EXPECT_DOUBLE_EQ(l.secondes_cpu, 3.75);

  // No success: no mean, no effort; the interval still says something.
  const std::vector<Balayage::LotJournal> aucun = {{50, 1, {course(std::nullopt, 8)}, 0.5}};
  const Balayage::LigneResultat z = Balayage::resultat(0, aucun);
  EXPECT_EQ(z.succes, 0);
  EXPECT_FALSE(z.generation_moyenne);
  EXPECT_FALSE(z.effort_min);
  EXPECT_NEAR(z.ic.haut, 0.7935, 5e-5);
  // A success in generation 0 counts, unlike in the batch's summary line.
  const std::vector<Balayage::LotJournal> zero = {
      {10, 1, {course(0, 1), course(std::nullopt, 4)}, 0}};
  const Balayage::LigneResultat g0 = Balayage::resultat(0, zero);
  EXPECT_EQ(g0.succes, 1);
  EXPECT_DOUBLE_EQ(*g0.generation_moyenne, 0.0);
  // i = 0: P = 1/2, R = ceil(6.64) = 7, I = 10 x 1 x 7 = 70.
  EXPECT_EQ(*g0.effort_min, 70u);
  EXPECT_EQ(g0.generation_effort, 0);
}

// A sweep of one setting and two batches on a quick configuration, whose
// first job's log is made by running the job's own command.
class JournalTache : public testing::Test {
 protected:
  JournalTache() {
    dir.ecrit("configuration", SoutienBalayage::configuration(6));
    fichier = dir.ecrit("etude.sweep", "config: configuration\nbatches: 2\nseed: 5\npgms: 20\n");
    b = Balayage::lire_balayage(fichier);
    p = Balayage::planifie(b, LONGEMUR_EXE, dir.chemin() / "etude.runs");
    std::filesystem::create_directories(dir.chemin() / "etude.runs" / "logs");
    const Balayage::Tache& t = p.taches[0];
    const std::vector<std::string> args(t.arguments.begin() + 1, t.arguments.end());
    const Soutien::Issue i = Soutien::lance(t.arguments[0], args, dir.chemin());
    EXPECT_EQ(i.statut, 0) << i.erreur;
    texte = Soutien::lit_fichier(t.journal);
  }
  // The message lire_lot_tache throws for job t, empty when it reads the log.
  std::string erreur(const Balayage::Tache& t) {
    Balayage::Attentes a(p, b);
    try {
      Balayage::lire_lot_tache(t, a);
    } catch (const Balayage::ErreurBalayage& e) {
      return e.what();
    }
    return "";
  }
  Soutien::RepertoireTemporaire dir;
  std::filesystem::path fichier;
  Balayage::BalayageLu b;
  Balayage::Plan p;
  std::string texte;
};

TEST_F(JournalTache, ReadsTheJobsRunsWithTheirSeeds) {
  const Balayage::Tache& t = p.taches[0];
  Balayage::Attentes a(p, b);
  const Balayage::LotJournal l = Balayage::lire_lot_tache(t, a);
  EXPECT_EQ(l.nb_pgms, 20);
  EXPECT_EQ(l.premiere_graine, t.graine);
  ASSERT_EQ(l.courses.size(), 30u);
  for (const Balayage::BilanCourse& r : l.courses) {
    EXPECT_LE(r.generations, 6);
    if (r.succes)
      EXPECT_EQ(*r.succes + 1, r.generations);
    else
      EXPECT_EQ(r.generations, 6);
  }
  EXPECT_GE(l.secondes_cpu, 0);
  EXPECT_EQ(Balayage::etat(t), Balayage::EtatTache::Finie);
  EXPECT_EQ(Balayage::etat(p.taches[1]), Balayage::EtatTache::Absente);
  Balayage::Attentes attentes(p, b);
  EXPECT_NO_THROW(Balayage::refuse_journaux_etrangers(p, attentes));
}

// The state comes from the last line.
TEST_F(JournalTache, StateFromTheLastLine) {
  const Balayage::Tache& t = p.taches[1];
  struct Cas {
    std::string texte;
    Balayage::EtatTache etat;
  };
  const std::string premiere = texte.substr(0, texte.find('\n') + 1);
  const std::vector<Cas> cas = {
      {"", Balayage::EtatTache::Incomplete},
      {premiere, Balayage::EtatTache::Incomplete},
      {texte.substr(0, texte.size() - 1), Balayage::EtatTache::Incomplete},
      {premiere + "{\"record\":\"error\",\"message\":\"bad\",\"elapsed\":0}\n",
       Balayage::EtatTache::Echouee},
      {texte, Balayage::EtatTache::Finie},
  };
  for (const Cas& c : cas) {
    dir.ecrit(t.journal.lexically_relative(dir.chemin()).string(), c.texte);
    EXPECT_EQ(Balayage::etat(t), c.etat) << c.texte.substr(0, 200);
  }
  // A FIFO in a log's place is not read (it would block): not a finished log;
  // the reader refuses it without waiting for a writer.
  std::filesystem::remove(t.journal);
  ASSERT_EQ(::mkfifo(t.journal.c_str(), 0600), 0);
  EXPECT_EQ(Balayage::etat(t), Balayage::EtatTache::Incomplete);
  EXPECT_NE(erreur(t).find(t.journal.string() + ": not a regular file"), std::string::npos)
      << erreur(t);
}

// A log is pooled only when it is the batch the job runs now: its seed, its
// configuration's SHA-256, its overrides.
TEST_F(JournalTache, ALogOfAnotherBatchIsNotPooled) {
  const Balayage::Tache& t = p.taches[0];
  const std::string j = t.journal.string();
  // Job 1's place holding job 0's log: another seed.
  dir.ecrit(p.taches[1].journal.lexically_relative(dir.chemin()).string(), texte);
  EXPECT_NE(erreur(p.taches[1])
                .find(p.taches[1].journal.string() +
                      ":1: not the batch of job 1: the batch of seed " + std::to_string(t.graine)),
            std::string::npos)
      << erreur(p.taches[1]);
  std::filesystem::remove(p.taches[1].journal);
  // The configuration edited after the job ran.
  const std::string avant = Soutien::lit_fichier(dir.chemin() / "configuration");
  dir.ecrit("configuration", avant + "\n");
  EXPECT_NE(erreur(t).find(j + ":1: not the batch of job 0: it ran on a configuration of "
                               "SHA-256 "),
            std::string::npos)
      << erreur(t);
  EXPECT_THROW_MSG_HAS(
      {
        Balayage::Attentes a(p, b);
        Balayage::refuse_journaux_etrangers(p, a);
      },
      Balayage::ErreurBalayage, "1 finished job (0) does not hold the batch");
  dir.ecrit("configuration", avant);
  EXPECT_EQ(erreur(t), "");
}

}  // namespace
