// Every output option through the real executables, on every kind of target:
// --log, longemur-report --csv and --html, longemur-check --svg and
// longemur-sweep table --csv. A FIFO stays a FIFO and its reader gets the
// output; /dev/null stays the device it was and /dev/full gives a clear error;
// an output that is one of the run's inputs is refused and the input left
// intact; a link planted by another user in a folder others may write is
// neither followed nor replaced; names with escape sequences are shown
// escaped; a report with no input named does not read a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "report/effort.hpp"
#include "tests/support/fifo.hpp"
#include "tests/support/processus.hpp"
#include "tests/support/programmes.hpp"

namespace {

namespace fs = std::filesystem;

const std::string bin = LONGEMUR_BIN_DIR;

// One output option: the command that writes to SORTIE, what its output
// holds, and the inputs it reads (which it must never replace).
struct Option {
  std::string nom;
  std::string executable;
  std::vector<std::string> arguments;  // "SORTIE" stands for the output's path
  std::string marque;                  // a text the output holds
  std::vector<std::string> entrees;    // files of the folder the command reads
};

const std::vector<Option>& options() {
  static const std::vector<Option> v = {
      {"--log",
       bin + "/longemur",
       {"--config", "c", "--seed", "1", "--no-progress", "--log", "SORTIE"},
       "{\"record\":\"batch\"",
       {"c"}},
      {"report --csv",
       bin + "/longemur-report",
       {"l.jsonl", "--csv", "SORTIE"},
       "generation,successes,runs,P,R,I\n",
       {"l.jsonl"}},
      {"report --html",
       bin + "/longemur-report",
       {"l.jsonl", "--html", "SORTIE"},
       "<html",
       {"l.jsonl"}},
      {"check --svg",
       bin + "/longemur-check",
       {"--config", "c", "--svg", "SORTIE", "p.txt"},
       "<svg",
       {"c", "p.txt"}},
      {"sweep table --csv",
       bin + "/longemur-sweep",
       {"table", "s.sweep", "--csv", "SORTIE"},
       "pgms,batches,runs",
       {"s.sweep"}},
  };
  return v;
}

// A folder with the inputs of every option: a configuration c, a batch's log
// l.jsonl, a program p.txt and a sweep file s.sweep.
class SortiesSures : public ::testing::Test {
 protected:
  void SetUp() override {
    SoutienProgrammes::Entetes e;
    e.max_gen = 4;
    dir_.ecrit("c", SoutienProgrammes::configuration(e, SoutienProgrammes::deux_cases));
    dir_.ecrit("p.txt", "Si(E, Ouest, Est)\n");
    dir_.ecrit("s.sweep", "config: c\npgms: 20 40\n");
    const Soutien::Issue r = Soutien::lance(
        bin + "/longemur", {"--config", "c", "--seed", "1", "--no-progress", "--log", "l.jsonl"},
        dir_.chemin());
    ASSERT_EQ(r.statut, 0) << r.erreur;
  }

  Soutien::Issue lance(const Option& o, const std::string& sortie, int delai = 60) {
    std::vector<std::string> a = o.arguments;
    for (std::string& x : a)
      if (x == "SORTIE") x = sortie;
    Soutien::SortieEnfant s;
    s.delai_secondes = delai;
    return Soutien::lance_avec(o.executable, a, dir_.chemin(), s);
  }

  // The content of every input of o, to be compared after the command.
  std::vector<std::string> contenus(const Option& o) const {
    std::vector<std::string> v;
    for (const std::string& e : o.entrees) v.push_back(dir_.lit(e));
    return v;
  }

  Soutien::RepertoireTemporaire dir_;
};

struct stat etat(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st;
}

void meme_noeud(const struct stat& a, const struct stat& b) {
  EXPECT_EQ(a.st_mode, b.st_mode);
  EXPECT_EQ(a.st_ino, b.st_ino);
  EXPECT_EQ(a.st_rdev, b.st_rdev);
  EXPECT_EQ(a.st_uid, b.st_uid);
}

TEST_F(SortiesSures, AFifoStaysAFifoAndItsReaderGetsTheOutput) {
  for (const Option& o : options()) {
    SCOPED_TRACE(o.nom);
    const fs::path fifo = dir_.chemin() / "tube";
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Soutien::LecteurFifo lecteur(fifo);
    const Soutien::Issue r = lance(o, "tube");
    EXPECT_EQ(r.statut, 0) << r.erreur;
    EXPECT_FALSE(r.expire);
    const std::optional<std::string> lu = lecteur.attend();
    ASSERT_TRUE(lu.has_value()) << "the reader got no end of file";
    EXPECT_NE(lu->find(o.marque), std::string::npos) << *lu;
    EXPECT_TRUE(S_ISFIFO(etat(fifo).st_mode));
  }
}

TEST_F(SortiesSures, DevNullIsWrittenInPlaceAndDevFullGivesAClearError) {
  const struct stat null_avant = etat("/dev/null");
  const bool full = fs::exists("/dev/full");
  const struct stat full_avant = full ? etat("/dev/full") : null_avant;
  for (const Option& o : options()) {
    SCOPED_TRACE(o.nom);
    const Soutien::Issue r = lance(o, "/dev/null");
    EXPECT_EQ(r.statut, 0) << r.erreur;
    meme_noeud(etat("/dev/null"), null_avant);
    if (!full) continue;
    const Soutien::Issue f = lance(o, "/dev/full");
    EXPECT_EQ(f.statut, 2) << f.erreur;
    EXPECT_NE(f.erreur.find("/dev/full: No space left on device"), std::string::npos) << f.erreur;
    meme_noeud(etat("/dev/full"), full_avant);
  }
}

TEST_F(SortiesSures, AnOutputThatIsAnInputIsRefusedAndTheInputKept) {
  fs::create_symlink("l.jsonl", dir_.chemin() / "lien.jsonl");
  for (const Option& o : options()) {
    const std::vector<std::string> avant = contenus(o);
    std::vector<std::string> cibles = o.entrees;
    if (o.entrees.front() == "l.jsonl") cibles.push_back("lien.jsonl");
    for (const std::string& cible : cibles) {
      SCOPED_TRACE(o.nom + " " + cible);
      const Soutien::Issue r = lance(o, cible);
      EXPECT_EQ(r.statut, 2) << r.erreur;
      EXPECT_NE(r.erreur.find(" " + cible + ": it is "), std::string::npos) << r.erreur;
      EXPECT_NE(r.erreur.find(", which this run reads; it is left as it was"), std::string::npos)
          << r.erreur;
      EXPECT_EQ(contenus(o), avant);
    }
  }
  EXPECT_TRUE(fs::is_symlink(dir_.chemin() / "lien.jsonl"));
}

// The new user's mistake: "longemur-report --csv batch.jsonl", meaning to
// read the log. From a terminal nothing is read and the log is kept; from a
// pipe, the CSV would replace a log: refused too.
TEST_F(SortiesSures, AReportThatNamesNoInputNeitherReadsATerminalNorReplacesALog) {
  const std::string log = dir_.lit("l.jsonl");
  const fs::path copie = dir_.ecrit("batch.jsonl", log);
  const std::string report = bin + "/longemur-report";

  const int maitre = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(maitre, 0);
  ASSERT_EQ(::grantpt(maitre), 0);
  ASSERT_EQ(::unlockpt(maitre), 0);
  const std::string esclave = ::ptsname(maitre);
  int tube[2];
  ASSERT_EQ(::pipe(tube), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int tty = ::open(esclave.c_str(), O_RDWR | O_NOCTTY);
    if (tty < 0 || ::chdir(dir_.chemin().c_str()) != 0) ::_exit(120);
    ::dup2(tty, 0);
    ::dup2(tube[1], 2);
    ::dup2(tube[1], 1);
    ::close(tube[0]);
    ::execl(report.c_str(), report.c_str(), "--csv", "batch.jsonl", static_cast<char*>(nullptr));
    ::_exit(121);
  }
  ::close(tube[1]);
  // Bounded: a report that waits on the terminal is killed after 20 s.
  int statut = 0;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  pid_t fini = 0;
  while ((fini = ::waitpid(pid, &statut, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (fini == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &statut, 0);
    ADD_FAILURE() << "longemur-report waited on the terminal";
  }
  std::string erreur;
  char tampon[4096];
  for (ssize_t n; (n = ::read(tube[0], tampon, sizeof tampon)) > 0;)
    erreur.append(tampon, static_cast<std::size_t>(n));
  ::close(tube[0]);
  ::close(maitre);
  EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 2) << statut << " " << erreur;
  EXPECT_NE(erreur.find("no batch output or log named, and standard input is a terminal"),
            std::string::npos)
      << erreur;
  EXPECT_EQ(dir_.lit("batch.jsonl"), log);

  // Standard input from another log: the CSV is not written over a log.
  const Soutien::Issue r = Soutien::lance(report, {"--csv", "batch.jsonl"}, dir_.chemin(), log);
  EXPECT_EQ(r.statut, 2) << r.erreur;
  EXPECT_NE(r.erreur.find("cannot write batch.jsonl: it holds a longemur log"), std::string::npos)
      << r.erreur;
  EXPECT_EQ(r.sortie, "") << "refused before the table is printed";
  EXPECT_EQ(dir_.lit("batch.jsonl"), log);
  // Nor over a batch's text output.
  const Soutien::Issue texte = Soutien::lance(
      bin + "/longemur", {"--config", "c", "--seed", "2", "--no-progress"}, dir_.chemin());
  dir_.ecrit("batch.out", texte.sortie);
  const Soutien::Issue r2 =
      Soutien::lance(report, {"--config", "c", "--html", "batch.out"}, dir_.chemin(), texte.sortie);
  EXPECT_EQ(r2.statut, 2) << r2.erreur;
  EXPECT_NE(r2.erreur.find("it holds a longemur batch output"), std::string::npos) << r2.erreur;
  EXPECT_EQ(dir_.lit("batch.out"), texte.sortie);
}

// A batch's --log and --output refuse a file that holds a longemur log or
// batch output, whichever option names it, and leave every file as it was:
// the other output, examined first or not, is not even made. --replace lets
// them replace it; a file that holds anything else is replaced as before.
TEST_F(SortiesSures, ABatchReplacesAnOlderLogOrOutputOnlyUnderReplace) {
  const std::string longemur = bin + "/longemur";
  const std::vector<std::string> base = {"--config", "c", "--seed", "1", "--no-progress"};
  const std::string log = dir_.lit("l.jsonl");
  const Soutien::Issue texte = Soutien::lance(longemur, base, dir_.chemin());
  ASSERT_EQ(texte.statut, 0) << texte.erreur;
  struct Cas {
    std::string option, nom, contenu;
    const char* quoi;  // what the refusal says it holds; null: replaced
  };
  const Cas cas[] = {
      {"--log", "a.jsonl", log, "the log a.jsonl: it holds a longemur log"},
      {"--output", "a.out", texte.sortie, "the output a.out: it holds a longemur batch output"},
      {"--log", "a.jsonl", texte.sortie, "the log a.jsonl: it holds a longemur batch output"},
      {"--output", "a.out", log, "the output a.out: it holds a longemur log"},
      {"--log", "a.jsonl", "notes\n", nullptr},
      {"--output", "a.out", "\n\n", nullptr},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.option + " over " + (c.quoi ? c.quoi : "another file"));
    for (const char* f : {"a.jsonl", "a.out", "b.jsonl", "b.out"}) fs::remove(dir_.chemin() / f);
    dir_.ecrit(c.nom, c.contenu);
    std::vector<std::string> a = base;
    a.insert(a.end(), {c.option, c.nom});
    if (c.option == "--log")
      a.insert(a.end(), {"--output", "b.out"});
    else
      a.insert(a.end(), {"--log", "b.jsonl"});
    const Soutien::Issue r = Soutien::lance(longemur, a, dir_.chemin());
    if (c.quoi == nullptr) {
      EXPECT_EQ(r.statut, 0) << r.erreur;
      EXPECT_NE(dir_.lit(c.nom), c.contenu);
      continue;
    }
    EXPECT_EQ(r.statut, 2);
    EXPECT_NE(r.erreur.find(std::string("cannot open ") + c.quoi +
                            " (to continue a stopped batch: longemur --resume LOG; to replace "
                            "it: --replace); it is left as it was"),
              std::string::npos)
        << r.erreur;
    EXPECT_EQ(r.sortie, "");
    EXPECT_EQ(dir_.lit(c.nom), c.contenu);
    EXPECT_FALSE(fs::exists(dir_.chemin() / (c.option == "--log" ? "b.out" : "b.jsonl")));
    a.push_back("--replace");
    const Soutien::Issue remplace = Soutien::lance(longemur, a, dir_.chemin());
    EXPECT_EQ(remplace.statut, 0) << remplace.erreur;
    EXPECT_EQ(dir_.lit(c.option == "--log" ? "b.out" : "a.out"), texte.sortie);
  }
  // A resume continues its own log and output: --replace has no sense there.
  const Soutien::Issue r =
      Soutien::lance(longemur, {"--resume", "l.jsonl", "--replace"}, dir_.chemin());
  EXPECT_EQ(r.statut, 2);
  EXPECT_NE(r.erreur.find("--replace is not given with --resume"), std::string::npos) << r.erreur;
  EXPECT_EQ(dir_.lit("l.jsonl"), log);
}

// /dev/stdout is standard output itself, even a regular file: the CSV comes
// after the table, which it does not overwrite.
TEST_F(SortiesSures, DevStdoutIsStandardOutputEvenARegularFile) {
  const fs::path fichier = dir_.chemin() / "sortie.txt";
  Soutien::SortieEnfant s;
  s.fichier = fichier;
  const Soutien::Issue r = Soutien::lance_avec(
      bin + "/longemur-report", {"l.jsonl", "--csv", "/dev/stdout"}, dir_.chemin(), s);
  EXPECT_EQ(r.statut, 0) << r.erreur;
  const std::string texte = dir_.lit("sortie.txt");
  const std::size_t table = texte.find("# longemur-report: l.jsonl");
  const std::size_t csv = texte.find("generation,successes,runs,P,R,I\n");
  EXPECT_EQ(table, 0u) << texte;
  EXPECT_NE(csv, std::string::npos) << texte;
  EXPECT_GT(csv, table);
  const Soutien::Issue p = lance(options()[1], "/dev/stdout");
  EXPECT_NE(p.sortie.find("generation,successes,runs,P,R,I\n"), std::string::npos) << p.erreur;
}

// Standard output appended to the input itself ("longemur-report l.jsonl
// --csv /dev/stdout >> l.jsonl"): /dev/stdout is then the input, and the CSV
// is refused before anything is printed, the log left as it was.
TEST_F(SortiesSures, DevStdoutOntoAnInputIsRefused) {
  const std::string log = dir_.lit("l.jsonl");
  const Soutien::Issue r =
      Soutien::lance("/bin/bash",
                     {"-c", "exec \"$0\" \"$@\" >> l.jsonl", bin + "/longemur-report", "l.jsonl",
                      "--csv", "/dev/stdout"},
                     dir_.chemin());
  EXPECT_EQ(r.statut, 2) << r.erreur;
  EXPECT_NE(
      r.erreur.find("cannot write /dev/stdout: it is the input l.jsonl, which this run reads"),
      std::string::npos)
      << r.erreur;
  EXPECT_EQ(dir_.lit("l.jsonl"), log);
}

// An output named like the file standard output goes to ("longemur --log out
// > out"): refused, what was printed kept.
TEST_F(SortiesSures, AnOutputThatIsStandardOutputsFileByNameIsRefused) {
  for (const Option& o : options()) {
    SCOPED_TRACE(o.nom);
    const fs::path fichier = dir_.chemin() / "out.txt";
    fs::remove(fichier);
    Soutien::SortieEnfant s;
    s.fichier = fichier;
    std::vector<std::string> a = o.arguments;
    for (std::string& x : a)
      if (x == "SORTIE") x = "out.txt";
    const Soutien::Issue r = Soutien::lance_avec(o.executable, a, dir_.chemin(), s);
    EXPECT_EQ(r.statut, 2) << r.erreur;
    EXPECT_NE(r.erreur.find("out.txt: it is standard output, which this run writes too"),
              std::string::npos)
        << r.erreur;
    EXPECT_EQ(dir_.lit("out.txt").find(o.marque), std::string::npos);
  }
}

// As root: in a folder others may write, sticky or not, a link that user
// nobody planted towards a file of root's is neither followed nor replaced.
TEST_F(SortiesSures, ALinkPlantedByAnotherUserIsNeitherFollowedNorReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant a link of another user (lchown)";
  const fs::path victime = dir_.ecrit("victime", "precious\n");
  for (const mode_t mode : {01777, 0777}) {
    const fs::path partage = dir_.chemin() / (mode == 01777 ? "collant" : "ouvert");
    fs::create_directories(partage);
    ASSERT_EQ(::chmod(partage.c_str(), mode), 0);
    const fs::path lien = partage / "sortie";
    fs::create_symlink(victime, lien);
    ASSERT_EQ(::lchown(lien.c_str(), 65534, 65534), 0);
    for (const Option& o : options()) {
      SCOPED_TRACE(o.nom + " in " + partage.filename().string());
      const Soutien::Issue r = lance(o, lien.string());
      EXPECT_EQ(r.statut, 2) << r.erreur;
      EXPECT_NE(r.erreur.find("a symbolic link of another user (uid 65534) in a folder others "
                              "may write"),
                std::string::npos)
          << r.erreur;
      EXPECT_EQ(dir_.lit("victime"), "precious\n");
      EXPECT_TRUE(fs::is_symlink(lien));
      EXPECT_EQ(fs::read_symlink(lien), victime);
    }
  }
}

// A file name made to drive the terminal: every tool shows it escaped.
TEST_F(SortiesSures, EscapeSequencesInFileNamesAreShownEscaped) {
  const std::string nom = "absent\x1b]0;owned\x07\x1b[2J";
  const std::string montre = "absent\\x1b]0;owned\\x07\\x1b[2J";
  const std::string sortie = nom + "/f";
  const struct {
    std::string executable;
    std::vector<std::string> arguments;
  } cas[] = {
      {bin + "/longemur", {"--config", "c", "--seed", "1", "--no-progress", "--log", sortie}},
      {bin + "/longemur", {"--config", nom, "--seed", "1", "--no-progress"}},
      {bin + "/longemur-report", {nom}},
      {bin + "/longemur-report", {"l.jsonl", "--csv", sortie}},
      {bin + "/longemur-report", {"l.jsonl", "--plot", sortie + ".svg"}},
      {bin + "/longemur-check", {"--config", "c", nom}},
      {bin + "/longemur-check", {"--config", "c", "--svg", sortie, "p.txt"}},
      {bin + "/longemur-sweep", {"table", "s.sweep", "--csv", sortie}},
      {bin + "/longemur-sweep", {"table", "s.sweep", "--plot", sortie + ".svg"}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.executable + " " + c.arguments.back());
    const Soutien::Issue r = Soutien::lance(c.executable, c.arguments, dir_.chemin());
    EXPECT_NE(r.statut, 0);
    EXPECT_EQ(r.erreur.find('\x1b'), std::string::npos) << r.erreur;
    EXPECT_EQ(r.erreur.find('\x07'), std::string::npos) << r.erreur;
    EXPECT_NE(r.erreur.find(montre), std::string::npos) << r.erreur;
  }
}

// The figure of longemur-report, drawn by a stand-in for Python: it goes to a
// FIFO's reader and, through the user's link, to /dev/null in place, and
// never over an input.
TEST_F(SortiesSures, TheReportsFigureFollowsTheSameRules) {
  const fs::path faux = dir_.ecrit(
      "python",
      "#!/bin/sh\n[ \"$2\" = \"import matplotlib\" ] && exit 0\nprintf '<svg/>' > \"$4\"\n");
  fs::permissions(faux, fs::perms::owner_all);
  Rapport::TraceConfig config;
  config.interpretes = {{faux.string()}};
  const std::string journal = (dir_.chemin() / "l.jsonl").string();
  const auto rapport = [&](const std::string& figure, std::string& err) {
    const std::vector<std::string> a = {journal, "--plot", figure};
    std::istringstream in;
    std::ostringstream out, e;
    const int statut = Rapport::commande_rapport(a, in, out, e, config);
    err = e.str();
    return statut;
  };
  std::string err;
  const fs::path fifo = dir_.chemin() / "tube.svg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    Soutien::LecteurFifo lecteur(fifo);
    EXPECT_EQ(rapport(fifo.string(), err), 0) << err;
    EXPECT_EQ(lecteur.attend().value_or("(no end of file)"), "<svg/>");
    EXPECT_TRUE(S_ISFIFO(etat(fifo).st_mode));
  }
  // --plot asks for a name ending in .svg: the user's link to /dev/null.
  const struct stat null_avant = etat("/dev/null");
  fs::create_symlink("/dev/null", dir_.chemin() / "null.svg");
  EXPECT_EQ(rapport((dir_.chemin() / "null.svg").string(), err), 0) << err;
  meme_noeud(etat("/dev/null"), null_avant);
  EXPECT_TRUE(fs::is_symlink(dir_.chemin() / "null.svg"));
  const std::string log = dir_.lit("l.jsonl");
  fs::create_hard_link(journal, dir_.chemin() / "l.svg");
  EXPECT_EQ(rapport((dir_.chemin() / "l.svg").string(), err), 1);  // a failed figure
  EXPECT_NE(err.find("which this run reads"), std::string::npos) << err;
  EXPECT_EQ(dir_.lit("l.jsonl"), log);
  EXPECT_EQ(rapport((dir_.chemin() / "f.svg").string(), err), 0) << err;
  EXPECT_EQ(dir_.lit("f.svg"), "<svg/>");
}

}  // namespace
