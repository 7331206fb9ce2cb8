// The text output written to a file (--output FILE) and a stopped batch
// continued from its log (--resume LOG): the same bytes as the batch run
// through at once, whatever --jobs and however it was stopped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/sortie.hpp"
#include "tests/support/fifo.hpp"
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
        bin + "/longemur",
        avec(base, {"--jobs", jobs, "--output", "b.out", "--log", "b.jsonl", "--replace"}),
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
      j.erase("cpus");  // under --jobs 0 only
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

namespace {

// Holds an exclusive flock on a file, as a writer of it does; closed on exec,
// or the child would hold it too.
class VerrouTenu {
 public:
  explicit VerrouTenu(const std::filesystem::path& f)
      : fd_(::open(f.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << f;
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << f;
  }
  ~VerrouTenu() { ::close(fd_); }
  VerrouTenu(const VerrouTenu&) = delete;
  VerrouTenu& operator=(const VerrouTenu&) = delete;

 private:
  int fd_;
};

// A batch, a resume or a batch over another's files, while another process
// holds the lock of its log or its output: refused before a byte of either
// changes, naming the process that holds it.
TEST(Verrou, ASecondWriterIsRefusedBeforeItCutsAnythingAndTheHolderIsNamed) {
  const Reference ref;
  Soutien::SortieEnfant s;
  s.signal_apres_lignes = 150;
  s.signal_envoye = SIGTERM;
  const Soutien::Issue arret = Soutien::lance_avec(
      bin + "/longemur", avec(ref.base, {"--log", "b.jsonl"}), ref.dir.chemin(), s);
  ASSERT_EQ(arret.signal, SIGTERM);
  ref.dir.ecrit("b.out", arret.sortie);
  const std::string journal = ref.dir.lit("b.jsonl");
  const std::string qui = "it is being written by process " + std::to_string(::getpid());
  const struct {
    const char* tenu;
    std::vector<std::string> arguments;
    const char* nomme;
  } cas[] = {
      {"b.jsonl", {"--resume", "b.jsonl", "--output", "b.out"}, "cannot write the log b.jsonl: "},
      {"b.out", {"--resume", "b.jsonl", "--output", "b.out"}, "cannot write the output b.out: "},
      {"b.jsonl", avec(ref.base, {"--log", "b.jsonl"}), "cannot write the log b.jsonl: "},
      {"b.out", avec(ref.base, {"--output", "b.out", "--log", "c.jsonl"}),
       "cannot write the output b.out: "},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nomme);
    const VerrouTenu v(ref.dir.chemin() / c.tenu);
    const Soutien::Issue r = Soutien::lance(bin + "/longemur", c.arguments, ref.dir.chemin());
    EXPECT_EQ(r.statut, 2);
    EXPECT_NE(r.erreur.find(c.nomme + qui +
                            " (test_experiment), which holds its lock; it is left "
                            "as it was"),
              std::string::npos)
        << r.erreur;
    EXPECT_EQ(r.sortie, "");
    EXPECT_TRUE(ref.dir.lit("b.jsonl") == journal) << "the log changed";
    EXPECT_TRUE(ref.dir.lit("b.out") == arret.sortie) << "the output changed";
    EXPECT_FALSE(std::filesystem::exists(ref.dir.chemin() / "c.jsonl"));
  }
}

// Two resumes of one stopped batch started together: one continues it, the
// other is refused; the log and the output end as the batch run through at once.
TEST(Verrou, OfTwoResumesStartedTogetherOneContinuesAndTheOtherIsRefused) {
  Soutien::RepertoireTemporaire dir;
  SoutienProgrammes::Entetes e;
  e.nb_pgms = 400;
  e.nb_immort = 10;
  e.max_gen = 40;
  dir.ecrit("configuration", SoutienProgrammes::configuration(e, SoutienProgrammes::salle5));
  const std::vector<std::string> base = {"--seed", "4", "--no-progress"};
  const Soutien::Issue ref = Soutien::lance(
      bin + "/longemur", avec(base, {"--log", "ref.jsonl", "--output", "ref.out"}), dir.chemin());
  ASSERT_EQ(ref.statut, 0) << ref.erreur;
  Soutien::SortieEnfant s;
  s.signal_apres_lignes = 30;
  s.signal_envoye = SIGTERM;
  const Soutien::Issue arret =
      Soutien::lance_avec(bin + "/longemur", avec(base, {"--log", "b.jsonl"}), dir.chemin(), s);
  ASSERT_EQ(arret.signal, SIGTERM);
  dir.ecrit("b.out", arret.sortie);
  const std::vector<std::string> reprise = {"--resume", "b.jsonl", "--output", "b.out"};
  auto a = std::async(std::launch::async,
                      [&] { return Soutien::lance(bin + "/longemur", reprise, dir.chemin()); });
  auto b = std::async(std::launch::async,
                      [&] { return Soutien::lance(bin + "/longemur", reprise, dir.chemin()); });
  const Soutien::Issue ra = a.get(), rb = b.get();
  const Soutien::Issue& suite = ra.statut == 0 ? ra : rb;
  const Soutien::Issue& refus = ra.statut == 0 ? rb : ra;
  EXPECT_EQ(suite.statut, 0) << suite.erreur;
  EXPECT_EQ(refus.statut, 2) << refus.erreur;
  EXPECT_NE(refus.erreur.find("is being written by process "), std::string::npos) << refus.erreur;
  EXPECT_NE(refus.erreur.find("(longemur), which holds its lock"), std::string::npos)
      << refus.erreur;
  EXPECT_TRUE(dir.lit("b.out") == dir.lit("ref.out")) << "the text output differs";
  EXPECT_EQ(masque(dir.lit("b.jsonl")), masque(dir.lit("ref.jsonl")));
}

}  // namespace

namespace {

// The log at f with its opening record's field cle set to valeur.
void edite_entete(const Soutien::RepertoireTemporaire& dir, const std::string& f,
                  const std::string& cle, const nlohmann::ordered_json& valeur) {
  std::string j = dir.lit(f);
  const std::size_t fin = j.find('\n');
  nlohmann::ordered_json e = nlohmann::ordered_json::parse(j.substr(0, fin));
  e[cle] = valeur;
  dir.ecrit(f, e.dump() + j.substr(fin));
}

// Starts argv, sends it signal after a pause, and says how it ended: it must
// end by that signal, well within the watchdog's time, never hang the test.
void finit_par_le_signal(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                         int signal, const std::string& quoi) {
  const pid_t pid = Soutien::demarre(argv, dir);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ::kill(pid, signal);
  int statut = 0;
  const bool fini = Soutien::attend([&] { return ::waitpid(pid, &statut, WNOHANG) == pid; },
                                    std::chrono::seconds(30));
  if (!fini) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &statut, 0);
  }
  EXPECT_TRUE(fini) << quoi << ": still running 30 s after " << strsignal(signal);
  EXPECT_TRUE(WIFSIGNALED(statut) && WTERMSIG(statut) == signal) << quoi << ": status " << statut;
}

// A log naming as its configuration what cannot be checked again (a device
// with no end, a FIFO with no writer) is refused at once, nothing read.
TEST(Reprise, AConfigurationThatIsNotARegularFileIsRefusedAtOnce) {
  const Reference ref;
  Soutien::SortieEnfant s;
  s.signal_apres_lignes = 100;
  s.signal_envoye = SIGTERM;
  const Soutien::Issue arret = Soutien::lance_avec(
      bin + "/longemur", avec(ref.base, {"--log", "b.jsonl"}), ref.dir.chemin(), s);
  ASSERT_EQ(arret.signal, SIGTERM);
  const std::string journal = ref.dir.lit("b.jsonl");
  const std::filesystem::path fifo = ref.dir.chemin() / "tube";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& config : {std::string("/dev/zero"), fifo.string()}) {
    SCOPED_TRACE(config);
    ref.dir.ecrit("b.jsonl", journal);
    edite_entete(ref.dir, "b.jsonl", "configuration", config);
    const std::string edite = ref.dir.lit("b.jsonl");
    Soutien::SortieEnfant garde;
    garde.delai_secondes = 30;  // a watchdog: a hash of /dev/zero would never end
    const Soutien::Issue r =
        Soutien::lance_avec(bin + "/longemur", {"--resume", "b.jsonl"}, ref.dir.chemin(), garde);
    EXPECT_FALSE(r.expire);
    EXPECT_EQ(r.statut, 2);
    EXPECT_NE(r.erreur.find(", which b.jsonl records, is not a regular file: its content cannot "
                            "be checked again"),
              std::string::npos)
        << r.erreur;
    EXPECT_TRUE(ref.dir.lit("b.jsonl") == edite);
  }
  // A huge regular file: its hash ends on the first SIGTERM.
  const std::filesystem::path grande = ref.dir.chemin() / "grande";
  std::filesystem::copy_file(ref.dir.chemin() / "configuration", grande);
  std::filesystem::resize_file(grande, std::uintmax_t{1} << 40);  // sparse: costs nothing
  ref.dir.ecrit("b.jsonl", journal);
  edite_entete(ref.dir, "b.jsonl", "configuration", grande.string());
  finit_par_le_signal({bin + "/longemur", "--resume", "b.jsonl"}, ref.dir.chemin(), SIGTERM,
                      "a hash of 1 TiB");
}

// A batch waiting for the reader of its --output FIFO ends on the first SIGTERM or SIGINT.
TEST(Sortie, ASignalEndsTheWaitForAFifosReader) {
  Soutien::RepertoireTemporaire dir;
  dir.ecrit("configuration", configuration_courte());
  const std::filesystem::path fifo = dir.chemin() / "tube";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const int signal : {SIGTERM, SIGINT})
    finit_par_le_signal({bin + "/longemur", "--seed", "1", "--output", "tube"}, dir.chemin(),
                        signal, "--output FIFO");
  // With a reader, the batch is written there as ever.
  Soutien::LecteurFifo lecteur(fifo);
  const Soutien::Issue r =
      Soutien::lance(bin + "/longemur", {"--seed", "1", "--output", "tube"}, dir.chemin());
  EXPECT_EQ(r.statut, 0) << r.erreur;
  const Soutien::Issue ref = Soutien::lance(bin + "/longemur", {"--seed", "1"}, dir.chemin());
  EXPECT_TRUE(lecteur.attend().value_or("(no end)") == ref.sortie);
}

}  // namespace

namespace {

using Json = nlohmann::ordered_json;

std::vector<std::string> lignes_de(const std::string& texte) {
  std::vector<std::string> v;
  std::size_t debut = 0;
  while (debut < texte.size()) {
    std::size_t fin = texte.find('\n', debut);
    if (fin == std::string::npos) fin = texte.size();
    v.push_back(texte.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return v;
}

std::string texte_de(const std::vector<std::string>& lignes) {
  std::string t;
  for (const std::string& l : lignes) t += l + '\n';
  return t;
}

// A log and a text cut after run k, as a stop there leaves them, edited four
// ways that keep the records in agreement with each other: each is refused,
// naming the line and what differs, and nothing is written.
TEST(Reprise, ALogWhoseRecordsAreNotWhatItsConfigurationAndSeedsMakeIsRefused) {
  const Reference ref;
  const std::vector<std::string> journal = lignes_de(ref.journal);
  // The first successful run, and the lines of each run's first and last records.
  int succes = -1;
  std::vector<std::size_t> premiere(30, 0), fin(30, 0);
  for (std::size_t i = 1; i < journal.size(); ++i) {
    const Json r = Json::parse(journal[i]);
    if (!r.contains("run")) continue;
    const int n = r["run"];
    if (premiere[n] == 0) premiere[n] = i;
    if (r["record"] == "run") {
      fin[n] = i;
      if (succes < 0 && r["success"] == true) succes = n;
    }
  }
  ASSERT_GE(succes, 0);
  const int k = std::max(succes, 3);
  ASSERT_LT(k, 29);
  std::vector<std::string> coupe(journal.begin(), journal.begin() + fin[k] + 1);
  // The text up to run k + 1's header, which ends run k.
  const std::string entete = Plateforme::formate("\n----------====test %d====---------\n", k + 1);
  const std::string texte = ref.sortie.substr(0, ref.sortie.find(entete) + entete.size());
  const auto edite = [&](std::size_t ligne, const std::function<void(Json&)>& f) {
    std::vector<std::string> v = coupe;
    Json j = Json::parse(v[ligne]);
    f(j);
    v[ligne] = j.dump();
    return v;
  };
  const std::string graine = std::to_string(21 + k);
  const std::string rejoue = "its replay from seed ";
  const std::string pas_fait = "the log is not what its configuration and first seed make";
  // Run k's generation 1 and its best score, edited.
  const Json g1 = Json::parse(coupe[premiere[k] + 1]);
  const int best = g1["best"];
  std::vector<std::string> autre_graine = coupe;
  for (std::string& l : autre_graine) {
    Json j = Json::parse(l);
    for (const char* c : {"first_seed", "seed"})
      if (j.contains(c)) j[c] = j[c].get<long long>() + 1000;
    l = j.dump();
  }
  const struct {
    std::string nom;
    std::vector<std::string> journal;
    std::vector<std::string> attendus;  // in the message
    // In the message when the text output is given, if not the same: the
    // text's line, which the log's edit no longer accounts for, comes first.
    std::vector<std::string> attendus_sortie = {};
  } cas[] = {
      {"the overrides and parameters of the opening record",
       edite(0,
             [](Json& j) {
               j["overrides"] = {"pgms=149"};
               j["parameters"]["nb_pgms"] = 149;
             }),
       {Plateforme::formate("b.jsonl:%zu: run %d's generation 0 \"", premiere[k] + 1, k),
        rejoue + graine + " gives", pas_fait}},
      {"the first seed, the records' seeds renumbered",
       autre_graine,
       {Plateforme::formate("b.jsonl:%zu: run %d's generation 0 \"", premiere[k] + 1, k),
        rejoue + std::to_string(1021 + k) + " gives", pas_fait}},
      {"an optimal program replaced, still verified",
       edite(fin[succes], [](Json& j) { j["optimal"][0]["program"] = "Nord"; }),
       {Plateforme::formate("b.jsonl:%zu: run %d's optimal program 0 \"verified\" records true, "
                            "walked again from every start it is false",
                            fin[succes] + 1, succes)}},
      {"a generation's best score",
       edite(premiere[k] + 1, [&](Json& j) { j["best"] = best > 0 ? best - 1 : best + 1; }),
       {Plateforme::formate("b.jsonl:%zu: run %d's generation 1 \"best\" records %d, ",
                            premiere[k] + 2, k, best > 0 ? best - 1 : best + 1),
        rejoue + graine + " gives " + std::to_string(best), pas_fait},
       {"the output b.out:", "\" where b.jsonl accounts for \"Generation  1 : score max="}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    for (const bool sortie : {false, true}) {
      const std::string log = texte_de(c.journal);
      ref.dir.ecrit("b.jsonl", log);
      ref.dir.ecrit("b.out", texte);
      std::vector<std::string> a = {"--resume", "b.jsonl"};
      if (sortie) a = avec(a, {"--output", "b.out"});
      const Soutien::Issue r = Soutien::lance(bin + "/longemur", a, ref.dir.chemin());
      EXPECT_EQ(r.statut, 2) << r.erreur;
      for (const std::string& m :
           sortie && !c.attendus_sortie.empty() ? c.attendus_sortie : c.attendus)
        EXPECT_NE(r.erreur.find(m), std::string::npos) << m << "\n" << r.erreur;
      EXPECT_TRUE(ref.dir.lit("b.jsonl") == log) << "the log changed";
      EXPECT_TRUE(ref.dir.lit("b.out") == texte) << "the text changed";
    }
  }
  // Unedited, it is continued to the batch run through at once.
  ref.dir.ecrit("b.jsonl", texte_de(coupe));
  const Soutien::Issue r = Soutien::lance(
      bin + "/longemur", {"--resume", "b.jsonl", "--output", "b.out"}, ref.dir.chemin());
  EXPECT_EQ(r.statut, 0) << r.erreur;
  EXPECT_TRUE(ref.dir.lit("b.out") == ref.sortie);
  EXPECT_EQ(masque(ref.dir.lit("b.jsonl")), masque(ref.journal));
}

// Every line kept of the text output is one the log accounts for: a line
// inserted anywhere in the runs kept, or after the summary, is refused by
// its line number, nothing cut.
TEST(Reprise, ATextLineTheLogDoesNotAccountForIsRefusedByItsNumber) {
  const Reference ref;
  const std::vector<std::string> texte = lignes_de(ref.sortie);
  std::mt19937 alea(3);
  for (int essai = 0; essai < 6; ++essai) {
    // Between two lines of runs 0 to 28, below the last run's header.
    const std::size_t limite = static_cast<std::size_t>(std::count(
        ref.sortie.begin(),
        ref.sortie.begin() + static_cast<std::ptrdiff_t>(ref.sortie.find("====test 29====")),
        '\n'));
    const std::size_t n = 1 + alea() % (limite - 2);
    std::vector<std::string> v = texte;
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(n), "hello");
    const std::string edite = texte_de(v);
    SCOPED_TRACE(Plateforme::formate("after line %zu", n));
    ref.dir.ecrit("b.out", edite.substr(0, edite.size() - 1));  // the summary has no line feed
    const Soutien::Issue r = Soutien::lance(
        bin + "/longemur", {"--resume", "ref.jsonl", "--output", "b.out"}, ref.dir.chemin());
    EXPECT_EQ(r.statut, 2) << r.erreur;
    EXPECT_NE(r.erreur.find(Plateforme::formate(
                                "b.out:%zu: \"hello\" where ref.jsonl accounts for \"", n + 1) +
                            texte[n] + "\": it is not the text output of this log's batch"),
              std::string::npos)
        << r.erreur;
    EXPECT_TRUE(ref.dir.lit("b.out") == edite.substr(0, edite.size() - 1));
  }
  ref.dir.ecrit("b.out", ref.sortie + "\nhello");
  const Soutien::Issue r = Soutien::lance(
      bin + "/longemur", {"--resume", "ref.jsonl", "--output", "b.out"}, ref.dir.chemin());
  EXPECT_EQ(r.statut, 2) << r.erreur;
  EXPECT_NE(r.erreur.find("after the summary, which ends the batch ref.jsonl records"),
            std::string::npos)
      << r.erreur;
}

}  // namespace
