// The text output written to a file (--output FILE) and a stopped batch
// continued from its log (--resume LOG): the same bytes as the batch run
// through at once, whatever --jobs and however it was stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"

namespace {

const std::string bin = LONGEMUR_BIN_DIR;

// Thirty short runs on the 5 x 5 room: a fraction of a second in all.
std::string configuration_courte(int max_gen = 12) {
  SoutienProgrammes::Entetes e;
  e.nb_pgms = 60;
  e.nb_immort = 6;
  e.max_gen = max_gen;
  return SoutienProgrammes::configuration(e, SoutienProgrammes::salle5);
}

// Thirty runs of up to 25 generations on a 4 x 4 room, some of them
// successful (6 under seed 21, which Reference checks): a tenth of a second in all.
std::string configuration_longue() {
  SoutienProgrammes::Entetes e;
  e.nb_pgms = 150;
  e.nb_immort = 10;
  e.max_gen = 25;
  return SoutienProgrammes::configuration(e, {"1111", "1001", "1001", "1111"});
}

std::vector<std::string> avec(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Sortie, TheTextOutputInAFileHoldsWhatStandardOutputGets) {
  Soutien::RepertoireTemporaire dir;
  dir.ecrit("configuration", configuration_courte());
  const std::vector<std::string> base = {"--seed", "11", "--no-progress"};
  const Soutien::Issue reference = Soutien::lance(bin + "/longemur", base, dir.chemin());
  ASSERT_EQ(reference.statut, 0) << reference.erreur;
  for (const char* jobs : {"1", "3"}) {
    const Soutien::Issue r = Soutien::lance(
        bin + "/longemur", avec(base, {"--jobs", jobs, "--output", "b.out", "--log", "b.jsonl"}),
        dir.chemin());
    EXPECT_EQ(r.statut, 0) << r.erreur;
    EXPECT_EQ(r.sortie, "") << "--jobs " << jobs;
    EXPECT_EQ(r.erreur, reference.erreur);
    EXPECT_EQ(dir.lit("b.out"), reference.sortie) << "--jobs " << jobs;
  }
}

TEST(Sortie, NeverOverTheConfigurationOrTheLog) {
  Soutien::RepertoireTemporaire dir;
  const std::string configuration = configuration_courte();
  dir.ecrit("configuration", configuration);
  dir.ecrit("b.jsonl", "{}\n");
  const struct {
    std::vector<std::string> arguments;
    std::string nomme;
  } cas[] = {
      {{"--output", "configuration"}, "it is the configuration configuration"},
      {{"--output", "b.jsonl", "--log", "b.jsonl"}, "it is the log b.jsonl"},
      {{"--output", "c.out", "--log", "c.out"}, "it is the output c.out"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nomme);
    const Soutien::Issue r =
        Soutien::lance(bin + "/longemur", avec({"--seed", "1"}, c.arguments), dir.chemin());
    EXPECT_EQ(r.statut, 2) << c.nomme;
    EXPECT_NE(r.erreur.find(c.nomme), std::string::npos) << r.erreur;
    EXPECT_EQ(dir.lit("configuration"), configuration);
    EXPECT_EQ(dir.lit("b.jsonl"), "{}\n");
  }
}

TEST(Sortie, AFailedWriteNamesTheFile) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Soutien::RepertoireTemporaire dir;
  dir.ecrit("configuration", configuration_courte());
  for (const char* jobs : {"1", "3"}) {
    const Soutien::Issue r = Soutien::lance(
        bin + "/longemur", {"--seed", "1", "--jobs", jobs, "--output", "/dev/full"}, dir.chemin());
    EXPECT_EQ(r.statut, 2);
    EXPECT_NE(r.erreur.find("cannot write the output /dev/full: No space left on device"),
              std::string::npos)
        << r.erreur;
  }
}

}  // namespace

namespace {

// A log with its timing fields and how the batch was started masked: what a
// resumed log must equal.
std::string masque(const std::string& journal) {
  std::string r;
  std::size_t debut = 0;
  while (debut < journal.size()) {
    const std::size_t fin = journal.find('\n', debut);
    const std::string ligne =
        journal.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(ligne, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      r += "NOT JSON: " + ligne;
    } else {
      for (const char* cle : {"elapsed", "cpu", "started", "command", "jobs", "runs_at_a_time"})
        if (j.contains(cle)) j[cle] = "T";
      r += j.dump();
    }
    r += '\n';
    if (fin == std::string::npos) break;
    debut = fin + 1;
  }
  return r;
}

void coupe(const std::filesystem::path& f, std::uintmax_t taille) {
  std::filesystem::resize_file(f, taille);
}

// A batch of the long configuration, run through at once: the reference. It
// has successful and failed runs, so that a resume goes through both.
struct Reference {
  Soutien::RepertoireTemporaire dir;
  std::string sortie, journal;
  std::vector<std::string> base = {"--seed", "21", "--no-progress"};
  Reference() {
    dir.ecrit("configuration", configuration_longue());
    const Soutien::Issue r =
        Soutien::lance(bin + "/longemur", avec(base, {"--log", "ref.jsonl"}), dir.chemin());
    EXPECT_EQ(r.statut, 0) << r.erreur;
    sortie = r.sortie;
    journal = dir.lit("ref.jsonl");
    const std::size_t resume = sortie.rfind('\n');
    int trouves = -1;
    EXPECT_EQ(std::sscanf(sortie.c_str() + resume + 1, "%d pgm trouves sur 30 essais", &trouves), 1)
        << sortie.substr(resume + 1);
    EXPECT_GT(trouves, 0) << "the reference batch has no successful run";
    EXPECT_LT(trouves, 30) << "the reference batch has no failed run";
  }
};

TEST(Reprise, ABatchStoppedAnywhereAndResumedEndsAsTheBatchRunThroughAtOnce) {
  const Reference ref;
  const std::size_t nb_lignes =
      static_cast<std::size_t>(std::count(ref.sortie.begin(), ref.sortie.end(), '\n'));
  ASSERT_GT(nb_lignes, 100u);
  std::mt19937 alea(20261225);
  struct Cas {
    int signal;
    const char* jobs;
    bool fichier;  // resumed with --output, else on standard output
    bool coupure;  // the last lines of the log and of the text cut in the middle
  };
  std::vector<Cas> table;
  for (const int s : {SIGINT, SIGTERM, SIGKILL})
    for (const char* j : {"1", "3", "0"})
      for (const bool f : {true, false}) table.push_back({s, j, f, false});
  for (const char* j : {"1", "3", "0"}) table.push_back({SIGKILL, j, true, true});
  for (const Cas& c : table) {
    // Before the last tenth, so that the signal comes before the batch ends.
    std::size_t apres = 1 + alea() % (nb_lignes * 9 / 10);
    Soutien::Issue arret;
    std::string nom;
    // Many runs at a time may all have ended before their output is written
    // and the signal comes: then again, earlier.
    for (int tentative = 0; tentative < 6; ++tentative, apres = apres / 2 + 1) {
      nom = std::string(strsignal(c.signal)) + " after " + std::to_string(apres) +
            " lines, --jobs " + c.jobs + (c.fichier ? ", --output" : "") +
            (c.coupure ? ", cut lines" : "");
      std::filesystem::remove(ref.dir.chemin() / "b.jsonl");
      Soutien::SortieEnfant s;
      s.signal_apres_lignes = apres;
      s.signal_envoye = c.signal;
      s.delai_secondes = 60;
      arret = Soutien::lance_avec(bin + "/longemur",
                                  avec(ref.base, {"--jobs", c.jobs, "--log", "b.jsonl"}),
                                  ref.dir.chemin(), s);
      if (arret.statut != 0) break;
    }
    ASSERT_EQ(arret.signal, c.signal) << nom << ": status " << arret.statut << arret.erreur;
    const auto texte = ref.dir.ecrit("b.out", arret.sortie);
    if (c.coupure) {
      // As a kill in the middle of a write leaves them.
      const std::string j = ref.dir.lit("b.jsonl");
      const std::size_t l = j.size() - 1 - j.rfind('\n', j.size() - 2);
      coupe(ref.dir.chemin() / "b.jsonl", j.size() - 1 - alea() % (l - 1));
      if (arret.sortie.size() > 10) coupe(texte, arret.sortie.size() - 1 - alea() % 5);
    }
    std::vector<std::string> reprise = {"--resume", "b.jsonl", "--jobs", c.jobs};
    if (c.fichier) reprise = avec(reprise, {"--output", "b.out"});
    const Soutien::Issue r = Soutien::lance(bin + "/longemur", reprise, ref.dir.chemin());
    ASSERT_EQ(r.statut, 0) << nom << ": " << r.erreur;
    if (c.fichier) {
      EXPECT_EQ(r.sortie, "") << nom;
      EXPECT_TRUE(ref.dir.lit("b.out") == ref.sortie) << nom << ": the text output differs";
    }
    // Runs made side by side may all be recorded before the signal comes (their
    // text is written in run order): then only the summary, or nothing, is left.
    const bool seul_resume =
        r.erreur.find("runs are done; the summary follows") != std::string::npos ||
        r.erreur.find("the batch is complete") != std::string::npos;
    if (!c.fichier) {
      // From a run's header (or the summary) to the end, what the batch prints from there.
      if (!seul_resume) {
        EXPECT_TRUE(r.sortie.starts_with("\n----------====test "))
            << nom << ": " << r.sortie.substr(0, 80);
      }
      EXPECT_TRUE(ref.sortie.ends_with(r.sortie)) << nom << ": standard output differs";
    }
    if (!seul_resume) {
      EXPECT_NE(r.erreur.find(" on from run "), std::string::npos) << nom << ": " << r.erreur;
    }
    if (c.coupure) {
      EXPECT_NE(r.erreur.find("last line is cut short"), std::string::npos) << r.erreur;
    }
    EXPECT_EQ(masque(ref.dir.lit("b.jsonl")), masque(ref.journal)) << nom << ": the log differs";
  }
}

TEST(Reprise, ACompleteBatchHasNothingToDo) {
  const Reference ref;
  ref.dir.ecrit("b.out", ref.sortie);
  for (const std::vector<std::string>& a :
       {std::vector<std::string>{"--resume", "ref.jsonl", "--output", "b.out"},
        std::vector<std::string>{"--resume", "ref.jsonl"}}) {
    const Soutien::Issue r = Soutien::lance(bin + "/longemur", a, ref.dir.chemin());
    EXPECT_EQ(r.statut, 0) << r.erreur;
    EXPECT_EQ(r.sortie, "");
    EXPECT_NE(r.erreur.find("the batch is complete"), std::string::npos) << r.erreur;
    EXPECT_EQ(ref.dir.lit("ref.jsonl"), ref.journal);
    EXPECT_EQ(ref.dir.lit("b.out"), ref.sortie);
  }
  // The text lacks its summary: run 29 is made again, and the log ends as it was.
  ref.dir.ecrit("b.out", ref.sortie.substr(0, ref.sortie.size() - 20));
  const Soutien::Issue r = Soutien::lance(
      bin + "/longemur", {"--resume", "ref.jsonl", "--output", "b.out"}, ref.dir.chemin());
  EXPECT_EQ(r.statut, 0) << r.erreur;
  EXPECT_EQ(ref.dir.lit("b.out"), ref.sortie);
  EXPECT_EQ(masque(ref.dir.lit("ref.jsonl")), masque(ref.journal));
}

TEST(Reprise, AnyDifferenceIsRefusedAndNamedWithNothingWritten) {
  const Reference ref;
  // A log stopped after a few runs, and its text.
  Soutien::SortieEnfant s;
  s.signal_apres_lignes = 100;
  s.signal_envoye = SIGTERM;
  const Soutien::Issue arret = Soutien::lance_avec(
      bin + "/longemur", avec(ref.base, {"--set", "pgms=50", "--log", "b.jsonl"}), ref.dir.chemin(),
      s);
  ASSERT_EQ(arret.signal, SIGTERM);
  ref.dir.ecrit("b.out", arret.sortie);
  const std::string journal = ref.dir.lit("b.jsonl");
  const std::string configuration = ref.dir.lit("configuration");
  const struct {
    std::vector<std::string> arguments;
    std::string message;
    std::string configuration;  // the configuration's content at the resume, when edited
  } cas[] = {
      {{"--seed", "22"}, "--seed 22 differs from the log's first seed 21", ""},
      {{"--set", "pgms=60"}, "--set pgms=60 differs from the log's override --set pgms=50", ""},
      {{"--set", "pgms=50", "--set", "generations=3"},
       "--set generations=3 is not among the log's overrides (--set pgms=50)",
       ""},
      {{"--config", "autre"},
       "--config autre differs from the log's configuration configuration",
       ""},
      {{"--log", "b.jsonl"}, "--log is not given with --resume", ""},
      {{},
       "the configuration configuration has changed since the log was written (SHA-256 ",
       configuration + "\n"},
      {{"--output", "ref.jsonl"}, "does not begin with run 0's header", ""},
      {{"--output", "configuration"}, "it is the configuration configuration", ""},
      {{"--output", "b.jsonl"}, "it is the log b.jsonl", ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.message);
    if (!c.configuration.empty()) ref.dir.ecrit("configuration", c.configuration);
    const Soutien::Issue r = Soutien::lance(
        bin + "/longemur", avec({"--resume", "b.jsonl"}, c.arguments), ref.dir.chemin());
    EXPECT_EQ(r.statut, 2) << c.message;
    EXPECT_NE(r.erreur.find(c.message), std::string::npos) << r.erreur;
    EXPECT_EQ(r.sortie, "");
    EXPECT_EQ(ref.dir.lit("b.jsonl"), journal) << c.message;
    EXPECT_EQ(ref.dir.lit("b.out"), arret.sortie) << c.message;
    EXPECT_EQ(ref.dir.lit("ref.jsonl"), ref.journal) << c.message;
    ref.dir.ecrit("configuration", configuration);
  }
  // A text output of another batch (another seed) is refused, not cut.
  const Soutien::Issue autre = Soutien::lance(bin + "/longemur", {"--seed", "5"}, ref.dir.chemin());
  ref.dir.ecrit("c.out", autre.sortie);
  const Soutien::Issue r = Soutien::lance(
      bin + "/longemur", {"--resume", "b.jsonl", "--output", "c.out"}, ref.dir.chemin());
  EXPECT_EQ(r.statut, 2);
  EXPECT_NE(r.erreur.find("it is not the text output of this log's batch"), std::string::npos)
      << r.erreur;
  EXPECT_EQ(ref.dir.lit("c.out"), autre.sortie);
}

// A batch that ended on an error (a full disk, say) left an error record
// after its last whole run: it is dropped and said, and the batch goes on.
TEST(Reprise, TheErrorRecordOfAFailedBatchIsDroppedAndSaid) {
  const Reference ref;
  Soutien::SortieEnfant s;
  s.signal_apres_lignes = 200;
  s.signal_envoye = SIGTERM;
  const Soutien::Issue arret = Soutien::lance_avec(
      bin + "/longemur", avec(ref.base, {"--log", "b.jsonl"}), ref.dir.chemin(), s);
  ASSERT_EQ(arret.signal, SIGTERM);
  ref.dir.ecrit("b.out", arret.sortie);
  ref.dir.ecrit("b.jsonl", ref.dir.lit("b.jsonl") +
                               "{\"record\":\"error\",\"message\":\"cannot write standard output: "
                               "No space left on device\",\"elapsed\":0.5}\n");
  const Soutien::Issue r =
      Soutien::lance(bin + "/longemur", {"--resume", "b.jsonl", "--output", "b.out", "--jobs", "3"},
                     ref.dir.chemin());
  ASSERT_EQ(r.statut, 0) << r.erreur;
  EXPECT_NE(r.erreur.find("the batch ended on an error (\"cannot write standard output: No space "
                          "left on device\"); it is dropped"),
            std::string::npos)
      << r.erreur;
  EXPECT_TRUE(ref.dir.lit("b.out") == ref.sortie);
  EXPECT_EQ(masque(ref.dir.lit("b.jsonl")), masque(ref.journal));
}

}  // namespace
