// How a sweep hands out its jobs and keeps its folder, through the real
// executables: only job numbers reach GNU parallel and the Slurm script, so a
// line feed in a path runs nothing; the folder is the user's own, its files
// are never followed through a planted link nor a FIFO; a job is run by one
// process at a time, from a job list checked when it is read back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "sweep/execution.hpp"
#include "sweep/journaux.hpp"
#include "sweep/liste_taches.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"
#include "tests/sweep/soutien_balayage.hpp"

namespace {

const std::string bin = LONGEMUR_BIN_DIR;
const std::string sweep = bin + "/longemur-sweep";

const std::string etude = "config: configuration\nbatches: 2\nseed: 4\npgms: 20\n";

// A descriptor that holds an exclusive lock on a file until it is destroyed,
// as a process running a job (or a sweep) does.
class Tenu {
 public:
  explicit Tenu(const std::filesystem::path& f)
      : fd_(::open(f.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_GE(fd_, 0) << f;
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << f;
  }
  ~Tenu() { ::close(fd_); }
  Tenu(const Tenu&) = delete;
  Tenu& operator=(const Tenu&) = delete;

 private:
  int fd_;
};

class Remise : public testing::Test {
 protected:
  Remise() {
    dir.ecrit("configuration", SoutienBalayage::configuration(4));
    dir.ecrit("etude.sweep", etude);
  }
  // Every run is bounded: a FIFO must never make one hang.
  Soutien::Issue lance(const std::vector<std::string>& arguments) {
    Soutien::SortieEnfant s;
    s.delai_secondes = 30;
    const Soutien::Issue r = Soutien::lance_avec(sweep, arguments, dir.chemin(), s);
    EXPECT_FALSE(r.expire) << arguments[0];
    return r;
  }
  Balayage::Plan plan(const std::filesystem::path& dossier) {
    return Balayage::planifie(Balayage::lire_balayage(dir.chemin() / "etude.sweep"),
                              bin + "/longemur", dossier);
  }
  bool marque() const { return std::filesystem::exists(dir.chemin() / "marqueur"); }
  Soutien::RepertoireTemporaire dir;
};

// A folder name, a configuration reached through a link, and a sweep file
// name, each holding a line feed and a command: refused, nothing runs.
TEST_F(Remise, ALineFeedInAPathRunsNothing) {
  dir.ecrit("c\ntouch marqueur #.cfg", SoutienBalayage::configuration(4));
  std::filesystem::create_symlink(dir.chemin() / "c\ntouch marqueur #.cfg", dir.chemin() / "lien");
  dir.ecrit("lien.sweep", "config: lien\npgms: 20\n");
  dir.ecrit("x\ntouch marqueur\n.sweep", etude);
  dir.ecrit(
      "\xc2\x9b"
      "31m.sweep",
      etude);
  struct Cas {
    std::vector<std::string> arguments;  // after the command
    std::string message;
  };
  const std::vector<Cas> cas = {
      {{"etude.sweep", "--dir", "a\ntouch marqueur #"},
       "the sweep folder " + (dir.chemin() / "a\\x0atouch marqueur #").string() +
           " holds a control character"},
      {{"lien.sweep"},
       "lien.sweep:1: config: the configuration's path " +
           (dir.chemin() / "c\\x0atouch marqueur #.cfg").string() + " holds a control character"},
      {{"x\ntouch marqueur\n.sweep"},
       "the sweep file " + (dir.chemin() / "x\\x0atouch marqueur\\x0a.sweep").string() +
           " holds a control character"},
  };
  for (const Cas& c : cas)
    for (const std::string commande : {"run", "slurm", "jobs"}) {
      SCOPED_TRACE(commande);
      std::vector<std::string> a = {commande};
      a.insert(a.end(), c.arguments.begin(), c.arguments.end());
      const Soutien::Issue r = lance(a);
      EXPECT_EQ(r.statut, 2) << commande << " " << c.message;
      EXPECT_NE(r.erreur.find(c.message), std::string::npos) << r.erreur;
      EXPECT_EQ(r.erreur.find('\n'), r.erreur.size() - 1) << r.erreur;
    }
  EXPECT_FALSE(marque());
  for (const auto& e : std::filesystem::directory_iterator(dir.chemin()))
    EXPECT_FALSE(e.is_directory()) << e.path();
}

// Blanks, quotes, "$" and "%" in the folder's name reach each job unchanged,
// through GNU parallel and through the Slurm script run task by task, and the
// two give the same table.
TEST_F(Remise, AnyOtherCharacterIsHandedOutUnchanged) {
  const std::string nom = "d 1'$(touch marqueur)\"%A`id`";
  const Soutien::Issue course = lance({"run", "etude.sweep", "--dir", nom + "p", "--slots", "2"});
  ASSERT_EQ(course.statut, 0) << course.erreur;
  EXPECT_NE(course.erreur.find("2 done, 0 running, 0 left"), std::string::npos) << course.erreur;
  const Soutien::Issue slurm = lance({"slurm", "etude.sweep", "--dir", nom + "s"});
  ASSERT_EQ(slurm.statut, 0) << slurm.erreur;
  const std::filesystem::path script = dir.chemin() / (nom + "s") / "sweep.sbatch";
  EXPECT_EQ(slurm.sortie, script.string() + "\n");
  // bash reads it back; Slurm's own output is left where it is submitted.
  const Soutien::Issue syntaxe = Soutien::lance("/bin/bash", {"-n", script.string()}, dir.chemin());
  EXPECT_EQ(syntaxe.statut, 0) << syntaxe.erreur;
  const std::string texte = Soutien::lit_fichier(script);
  EXPECT_EQ(texte.find("#SBATCH --output"), std::string::npos) << texte;
  for (int i = 0; i < 2; ++i) {
    const Soutien::Issue r = Soutien::lance(
        "/usr/bin/env", {"SLURM_ARRAY_TASK_ID=" + std::to_string(i), "bash", script.string()},
        dir.chemin());
    EXPECT_EQ(r.statut, 0) << r.erreur;
  }
  const Soutien::Issue p = lance({"table", "etude.sweep", "--dir", nom + "p", "--csv", "p.csv"});
  const Soutien::Issue s = lance({"table", "etude.sweep", "--dir", nom + "s", "--csv", "s.csv"});
  ASSERT_EQ(p.statut, 0);
  ASSERT_EQ(s.statut, 0);
  EXPECT_EQ(lance({"status", "etude.sweep", "--dir", nom + "s"}).sortie,
            "2 done, 0 running, 0 left (2 jobs)\n");
  EXPECT_EQ(SoutienBalayage::sans_temps(dir.lit("p.csv")),
            SoutienBalayage::sans_temps(dir.lit("s.csv")));
  EXPECT_FALSE(marque());
}

// The sweep creates its folder for its user alone (less the umask); one of
// another user, one its group or others may write, and a link are refused
// before anything is written or run.
TEST_F(Remise, OnlyAFolderOfTheUsersOwn) {
  ASSERT_EQ(lance({"slurm", "etude.sweep"}).statut, 0);
  struct stat s {};
  ASSERT_EQ(::lstat((dir.chemin() / "etude.runs").c_str(), &s), 0);
  EXPECT_EQ(
      s.st_mode & 07777, 0755 & ~[] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
      }());
  std::filesystem::create_directories(dir.chemin() / "ouvert/logs");
  std::filesystem::permissions(dir.chemin() / "ouvert", std::filesystem::perms::all);
  std::filesystem::create_directories(dir.chemin() / "cible");
  std::filesystem::create_directory_symlink(dir.chemin() / "cible", dir.chemin() / "lien");
  std::filesystem::create_directories(dir.chemin() / "groupe");
  std::filesystem::permissions(dir.chemin() / "groupe", std::filesystem::perms::group_write,
                               std::filesystem::perm_options::add);
  struct Cas {
    std::string dossier;
    std::string message;
  };
  for (const Cas& c : {Cas{"ouvert", "a folder its group or others may write"},
                       Cas{"groupe", "a folder its group or others may write"},
                       Cas{"lien", "a symbolic link, not a folder"}})
    for (const std::string commande : {"run", "slurm"}) {
      SCOPED_TRACE(commande + " --dir " + c.dossier);
      const Soutien::Issue r = lance({commande, "etude.sweep", "--dir", c.dossier});
      EXPECT_EQ(r.statut, 2) << c.dossier;
      EXPECT_NE(r.erreur.find((dir.chemin() / c.dossier).string() + ": " + c.message),
                std::string::npos)
          << r.erreur;
      EXPECT_FALSE(std::filesystem::exists(dir.chemin() / c.dossier / "jobs.txt")) << c.dossier;
      // job refuses it as well.
      const Soutien::Issue j = lance({"job", c.dossier, "0"});
      EXPECT_EQ(j.statut, 2) << c.dossier;
      EXPECT_NE(j.erreur.find(c.message), std::string::npos) << j.erreur;
    }
}

// Another user made the predictable folder, open to all, with a FIFO where the
// sweep writes its job list: refused, nothing is written nor run.
TEST_F(Remise, AFolderPlantedByAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to user nobody";
  const std::filesystem::path d = dir.chemin() / "etude.runs";
  std::filesystem::create_directories(d / "logs");
  ASSERT_EQ(::mkfifo((d / "jobs.txt").c_str(), 0666), 0);
  ASSERT_EQ(::mkfifo((d / "commands.txt").c_str(), 0666), 0);
  ASSERT_EQ(::chown(d.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown((d / "logs").c_str(), 65534, 65534), 0);
  std::filesystem::permissions(d, std::filesystem::perms::all);
  for (const std::string commande : {"run", "slurm"}) {
    SCOPED_TRACE(commande);
    const Soutien::Issue r = lance({commande, "etude.sweep"});
    EXPECT_EQ(r.statut, 2);
    EXPECT_NE(r.erreur.find(d.string() + ": a folder of another user (uid 65534)"),
              std::string::npos)
        << r.erreur;
  }
  std::filesystem::permissions(d, std::filesystem::perms::owner_all);
  const Soutien::Issue j = lance({"job", d.string(), "0"});
  EXPECT_EQ(j.statut, 2);
  EXPECT_NE(j.erreur.find("a folder of another user"), std::string::npos) << j.erreur;
  EXPECT_TRUE(std::filesystem::is_fifo(d / "jobs.txt"));
  EXPECT_TRUE(std::filesystem::is_empty(d / "logs"));
}

// A link planted where the sweep keeps a file of its own: neither followed
// (the file it points to stays as it was) nor replaced (it stays a link); the
// sweep says which.
TEST_F(Remise, APlantedLinkIsNeitherFollowedNorReplaced) {
  const Balayage::Plan p0 = plan(dir.chemin() / "x");
  const std::string sortie = "logs/" + p0.taches[0].sortie.filename().string();
  const std::string journal = "logs/" + p0.taches[0].journal.filename().string();
  struct Cas {
    std::string fichier;
    std::string commande;
    int statut;
    std::string message;
  };
  const std::vector<Cas> cas = {
      {".lock", "run", 2, "cannot open the sweep's lock: a symbolic link"},
      {"jobs.txt", "run", 2, "a symbolic link where the sweep keeps its own file"},
      {"joblog.txt", "run", 2, "a symbolic link where the sweep keeps its own file"},
      {"table.txt", "run", 2, "a symbolic link where the sweep keeps its own file"},
      {"table.csv", "run", 2, "a symbolic link where the sweep keeps its own file"},
      {"sweep.sbatch", "slurm", 2, "a symbolic link where the sweep keeps its own file"},
      {"jobs.txt", "slurm", 2, "a symbolic link where the sweep keeps its own file"},
      {sortie, "run", 1, "job 0: cannot open its output"},
      {journal, "run", 1, "job 0: its log"},
  };
  const std::filesystem::path victime = dir.ecrit("victime", "intact\n");
  for (std::size_t k = 0; k < cas.size(); ++k) {
    const Cas& c = cas[k];
    std::string nom = "d";
    nom += std::to_string(k);
    const std::filesystem::path d = dir.chemin() / nom;
    std::filesystem::create_directories(d / "logs");
    std::filesystem::permissions(d, std::filesystem::perms::owner_all);
    std::filesystem::create_symlink(victime, d / c.fichier);
    const Soutien::Issue r = lance({c.commande, "etude.sweep", "--dir", nom});
    EXPECT_EQ(r.statut, c.statut) << c.fichier << "\n" << r.erreur;
    EXPECT_NE(r.erreur.find(c.message), std::string::npos) << c.fichier << "\n" << r.erreur;
    EXPECT_EQ(dir.lit("victime"), "intact\n") << c.fichier;
    EXPECT_TRUE(std::filesystem::is_symlink(d / c.fichier)) << c.fichier;
  }
}

// A FIFO where the lock or a log should be: status and jobs end at once, run
// refuses it.
TEST_F(Remise, AFifoHangsNothing) {
  const std::filesystem::path d = dir.chemin() / "etude.runs";
  std::filesystem::create_directories(d / "logs");
  std::filesystem::permissions(d, std::filesystem::perms::owner_all);
  const Balayage::Plan p = plan(d);
  ASSERT_EQ(::mkfifo((d / ".lock").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(p.taches[1].journal.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(p.taches[1].sortie.c_str(), 0600), 0);
  const Soutien::Issue status = lance({"status", "etude.sweep"});
  EXPECT_EQ(status.statut, 0) << status.erreur;
  EXPECT_EQ(status.sortie, "0 done, 0 running, 2 left (2 jobs)\n");
  const Soutien::Issue jobs = lance({"jobs", "etude.sweep"});
  EXPECT_EQ(jobs.statut, 0) << jobs.erreur;
  EXPECT_NE(jobs.sortie.find("1 to-run "), std::string::npos) << jobs.sortie;
  EXPECT_EQ(lance({"table", "etude.sweep"}).statut, 0);
  const Soutien::Issue course = lance({"run", "etude.sweep"});
  EXPECT_EQ(course.statut, 2);
  EXPECT_NE(course.erreur.find(".lock: the sweep's lock is not a regular file (remove it)"),
            std::string::npos)
      << course.erreur;
  std::filesystem::remove(d / ".lock");
  const Soutien::Issue encore = lance({"run", "etude.sweep"});
  EXPECT_EQ(encore.statut, 1) << encore.erreur;
  EXPECT_NE(encore.erreur.find("job 1: its output " + p.taches[1].sortie.string() +
                               " is not a regular file of this user"),
            std::string::npos)
      << encore.erreur;
  EXPECT_TRUE(std::filesystem::is_fifo(p.taches[1].journal));
}

// A job runs in one process at a time: one whose output is locked counts as
// running, stays out of run and of the Slurm array, and cannot be started
// twice; slurm waits for a run to end.
TEST_F(Remise, AJobRunningElsewhereIsLeftToIt) {
  ASSERT_EQ(lance({"slurm", "etude.sweep"}).statut, 0);
  const std::filesystem::path d = dir.chemin() / "etude.runs";
  const Balayage::Plan p = plan(d);
  {
    const Tenu tache(p.taches[1].sortie);
    EXPECT_EQ(lance({"status", "etude.sweep"}).sortie, "0 done, 1 running, 1 left (2 jobs)\n");
    const Soutien::Issue deux = lance({"job", d.string(), "1"});
    EXPECT_EQ(deux.statut, 2);
    EXPECT_NE(deux.erreur.find("job 1: running in another process"), std::string::npos)
        << deux.erreur;
    const Soutien::Issue slurm = lance({"slurm", "etude.sweep"});
    EXPECT_EQ(slurm.statut, 0) << slurm.erreur;
    EXPECT_NE(slurm.erreur.find("1 of 2 jobs in the array (1 running elsewhere left out)"),
              std::string::npos)
        << slurm.erreur;
    EXPECT_NE(Soutien::lit_fichier(d / "sweep.sbatch").find("\n#SBATCH --array=0\n"),
              std::string::npos);
    const Soutien::Issue course = lance({"run", "etude.sweep"});
    EXPECT_EQ(course.statut, 0) << course.erreur;
    EXPECT_NE(course.erreur.find("2 jobs, 0 already done, 1 to run, 1 running in another process"),
              std::string::npos)
        << course.erreur;
  }
  {
    const Tenu verrou(d / ".lock");
    const Soutien::Issue slurm = lance({"slurm", "etude.sweep"});
    EXPECT_EQ(slurm.statut, 2);
    EXPECT_NE(slurm.erreur.find("another sweep is running its jobs there"), std::string::npos)
        << slurm.erreur;
  }
  // By hand, with the list that slurm wrote: job 1 runs; run again, it is left as it is.
  const Soutien::Issue un = lance({"job", d.string(), "1"});
  EXPECT_EQ(un.statut, 0) << un.erreur;
  EXPECT_EQ(Balayage::etat(p.taches[1]), Balayage::EtatTache::Finie);
  const auto heure = std::filesystem::last_write_time(p.taches[1].journal);
  const Soutien::Issue encore = lance({"job", "etude.runs", "1"});
  EXPECT_EQ(encore.statut, 0);
  EXPECT_NE(encore.erreur.find("job 1: done already"), std::string::npos) << encore.erreur;
  EXPECT_EQ(std::filesystem::last_write_time(p.taches[1].journal), heure);
  EXPECT_EQ(lance({"status", "etude.sweep"}).sortie, "2 done, 0 running, 0 left (2 jobs)\n");
}

// job started in the background, with nothing on its standard streams.
pid_t demarre_job(const std::filesystem::path& dossier, const std::string& numero) {
  return Soutien::demarre({sweep, "job", dossier.string(), numero});
}

// Waits at most ten seconds for voulu() to hold.
bool attend(const std::function<bool()>& voulu) {
  return Soutien::attend(voulu, std::chrono::seconds(10));
}

// Stopped or killed, job leaves no batch behind: the batch gets the signal,
// or dies with it, and the job's lock is free at once.
TEST_F(Remise, AStoppedJobLeavesNoBatchRunning) {
  dir.ecrit("salle/configuration",
            Soutien::lit_fichier(std::string(LONGEMUR_EXAMPLES) + "/salle10/configuration"));
  dir.ecrit("lent.sweep", "config: salle/configuration\nbatches: 3\ngenerations: 10000\n");
  ASSERT_EQ(lance({"slurm", "lent.sweep"}).statut, 0);
  const std::filesystem::path d = dir.chemin() / "lent.runs";
  const Balayage::Plan p = Balayage::planifie(Balayage::lire_balayage(dir.chemin() / "lent.sweep"),
                                              bin + "/longemur", d);
  const int signaux[] = {SIGTERM, SIGINT, SIGKILL};
  for (std::size_t k = 0; k < 3; ++k) {
    const int s = signaux[k];
    const Balayage::Tache& t = p.taches[k];
    const pid_t pid = demarre_job(d, std::to_string(t.numero));
    ASSERT_GT(pid, 0);
    // The batch has started once its log holds a generation.
    ASSERT_TRUE(attend([&] {
      return Soutien::lit_si_present(t.journal).find("\"generation\"") != std::string::npos;
    })) << s;
    EXPECT_TRUE(Balayage::en_cours(t));
    ::kill(pid, s);
    int statut = 0;
    ASSERT_TRUE(attend([&] { return ::waitpid(pid, &statut, WNOHANG) == pid; })) << s;
    if (s == SIGKILL) {
      EXPECT_TRUE(WIFSIGNALED(statut));
    } else {
      ASSERT_TRUE(WIFEXITED(statut)) << s;
      EXPECT_EQ(WEXITSTATUS(statut), 128 + s);
    }
    EXPECT_TRUE(attend([&] { return !Balayage::en_cours(t); })) << s;
    EXPECT_NE(Balayage::etat(t), Balayage::EtatTache::Finie);
  }
}

// A job stopped half-way by a signal, or killed, is continued by the next
// run rather than made again, and the sweep's table is the table of the
// sweep run through at once.
TEST_F(Remise, AStoppedJobIsContinuedAndTheTableIsTheUninterruptedOnes) {
  dir.ecrit("salle/configuration",
            Soutien::lit_fichier(std::string(LONGEMUR_EXAMPLES) + "/salle10/configuration"));
  const std::string etude_lente =
      "config: salle/configuration\nbatches: 2\nseed: 9\npgms: 300\ngenerations: 30\n";
  dir.ecrit("a.sweep", etude_lente);
  ASSERT_EQ(lance({"run", "a.sweep"}).statut, 0);
  ASSERT_EQ(lance({"table", "a.sweep", "--csv", "a.csv"}).statut, 0);
  for (const int s : {SIGTERM, SIGKILL}) {
    const std::string nom = s == SIGTERM ? "b" : "c";
    dir.ecrit(nom + ".sweep", etude_lente);
    ASSERT_EQ(lance({"slurm", nom + ".sweep"}).statut, 0);
    const std::filesystem::path d = dir.chemin() / (nom + ".runs");
    const Balayage::Plan p = Balayage::planifie(
        Balayage::lire_balayage(dir.chemin() / (nom + ".sweep")), bin + "/longemur", d);
    const Balayage::Tache& t = p.taches[0];
    const pid_t pid = demarre_job(d, "0");
    ASSERT_GT(pid, 0);
    // Stopped once a few of its runs are done.
    ASSERT_TRUE(attend([&] {
      const std::string j = Soutien::lit_si_present(t.journal);
      return j.find("\"run\":3,\"seed\"") != std::string::npos &&
             j.find("\"record\":\"run\",\"run\":2") != std::string::npos;
    })) << s;
    ::kill(pid, s);
    int statut = 0;
    ASSERT_TRUE(attend([&] { return ::waitpid(pid, &statut, WNOHANG) == pid; })) << s;
    ASSERT_TRUE(attend([&] { return !Balayage::en_cours(t); })) << s;
    ASSERT_NE(Balayage::etat(t), Balayage::EtatTache::Finie) << s;
    // Its first runs, to the microseconds of their timings.
    const std::string j = Soutien::lit_fichier(t.journal);
    const std::string debut = j.substr(0, j.find('\n', j.find("\"record\":\"run\",\"run\":2")));
    EXPECT_TRUE(Balayage::reprenable(t)) << s;
    const Soutien::Issue r = lance({"run", nom + ".sweep"});
    EXPECT_EQ(r.statut, 0) << r.erreur;
    // Continued: the log still holds the first attempt's runs.
    EXPECT_TRUE(Soutien::lit_fichier(t.journal).starts_with(debut)) << s;
    EXPECT_EQ(Balayage::etat(t), Balayage::EtatTache::Finie) << s;
    ASSERT_EQ(lance({"table", nom + ".sweep", "--csv", nom + ".csv"}).statut, 0);
    EXPECT_EQ(SoutienBalayage::sans_temps(Soutien::lit_fichier(dir.chemin() / (nom + ".csv"))),
              SoutienBalayage::sans_temps(Soutien::lit_fichier(dir.chemin() / "a.csv")))
        << s;
    // Each job's text output is the uninterrupted batch's.
    const Balayage::Plan pa = Balayage::planifie(Balayage::lire_balayage(dir.chemin() / "a.sweep"),
                                                 bin + "/longemur", dir.chemin() / "a.runs");
    for (std::size_t k = 0; k < p.taches.size(); ++k)
      EXPECT_TRUE(Soutien::lit_fichier(p.taches[k].sortie) ==
                  Soutien::lit_fichier(pa.taches[k].sortie))
          << s << ", job " << k;
  }
}

// The Slurm script sent SIGTERM (as Slurm does a minute before the time limit)
// passes it on to the job it runs: the batch stops on whole lines, and the
// next submission of the same task continues it.
TEST_F(Remise, ASlurmTaskSentTermStopsItsJobAndTheNextOneContinuesIt) {
  dir.ecrit("salle/configuration",
            Soutien::lit_fichier(std::string(LONGEMUR_EXAMPLES) + "/salle10/configuration"));
  const std::string etude_lente =
      "config: salle/configuration\nbatches: 1\nseed: 9\npgms: 300\ngenerations: 30\n";
  dir.ecrit("a.sweep", etude_lente);
  ASSERT_EQ(lance({"run", "a.sweep"}).statut, 0);
  dir.ecrit("s.sweep", etude_lente);
  ASSERT_EQ(lance({"slurm", "s.sweep"}).statut, 0);
  const std::filesystem::path d = dir.chemin() / "s.runs";
  const Balayage::Plan p =
      Balayage::planifie(Balayage::lire_balayage(dir.chemin() / "s.sweep"), bin + "/longemur", d);
  const Balayage::Plan pa = Balayage::planifie(Balayage::lire_balayage(dir.chemin() / "a.sweep"),
                                               bin + "/longemur", dir.chemin() / "a.runs");
  const Balayage::Tache& t = p.taches[0];
  const auto tache_slurm = [&] {
    return Soutien::demarre({"/bin/bash", (d / "sweep.sbatch").string()}, std::nullopt,
                            {"SLURM_ARRAY_TASK_ID=0"});
  };
  const pid_t pid = tache_slurm();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(attend([&] {
    return Soutien::lit_si_present(t.journal).find("\"record\":\"run\",\"run\":2") !=
           std::string::npos;
  }));
  const std::string j = Soutien::lit_fichier(t.journal);
  const std::string debut = j.substr(0, j.find('\n', j.find("\"record\":\"run\",\"run\":2")));
  ::kill(pid, SIGTERM);
  int statut = 0;
  ASSERT_TRUE(attend([&] { return ::waitpid(pid, &statut, WNOHANG) == pid; }));
  ASSERT_TRUE(WIFEXITED(statut));
  EXPECT_EQ(WEXITSTATUS(statut), 1);
  // The batch got the signal: its lock is free, its output ends on a whole
  // line, and it is not done.
  EXPECT_TRUE(attend([&] { return !Balayage::en_cours(t); }));
  EXPECT_NE(Balayage::etat(t), Balayage::EtatTache::Finie);
  const std::string texte = Soutien::lit_fichier(t.sortie);
  ASSERT_FALSE(texte.empty());
  EXPECT_EQ(texte.back(), '\n');
  EXPECT_TRUE(Soutien::lit_fichier(pa.taches[0].sortie).starts_with(texte));
  // The next submission continues it.
  const pid_t suite = tache_slurm();
  ASSERT_GT(suite, 0);
  // At most a minute: the rest of the batch.
  bool fini = false;
  for (int i = 0; i < 6 && !fini; ++i)
    fini = attend([&] { return ::waitpid(suite, &statut, WNOHANG) == suite; });
  ASSERT_TRUE(fini);
  ASSERT_TRUE(WIFEXITED(statut));
  EXPECT_EQ(WEXITSTATUS(statut), 0);
  EXPECT_EQ(Balayage::etat(t), Balayage::EtatTache::Finie);
  EXPECT_TRUE(Soutien::lit_fichier(t.journal).starts_with(debut));
  EXPECT_TRUE(Soutien::lit_fichier(t.sortie) == Soutien::lit_fichier(pa.taches[0].sortie));
}

std::string hexa_fnv(const std::string& s) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  char t[17];
  std::snprintf(t, sizeof t, "%016llx", static_cast<unsigned long long>(h));
  return t;
}

// The job list is read back as a configuration is: whatever it says, job
// runs only longemur, with checked values, writing only in the folder's logs.
TEST_F(Remise, AJobListReadBackIsChecked) {
  const std::filesystem::path d = dir.chemin() / "etude.runs";
  ASSERT_EQ(lance({"slurm", "etude.sweep"}).statut, 0);
  const std::string liste = Soutien::lit_fichier(d / "jobs.txt");
  const auto saut = liste.find('\n');
  const std::string entete = liste.substr(0, saut + 1), taches = liste.substr(saut + 1);
  std::vector<std::string> mots;
  std::istringstream lecture(entete);
  for (std::string m; lecture >> m;) mots.push_back(m);
  ASSERT_EQ(mots.size(), 5u) << entete;
  const std::string id = mots[3];
  ASSERT_EQ(id, hexa_fnv(taches)) << entete;
  EXPECT_EQ(entete,
            "longemur-sweep-jobs 1 2 " + id + " " + (dir.chemin() / "etude.sweep").string() + "\n");
  // A list with forged fields but a matching identity.
  const auto forge = [&](const std::string& ligne) {
    const std::string t = ligne + "\n" + taches.substr(taches.find('\n') + 1);
    return "longemur-sweep-jobs 1 2 " + hexa_fnv(t) + " x\n" + t;
  };
  const std::string config = (dir.chemin() / "configuration").string();
  struct Cas {
    std::string texte;
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Cas> cas = {
      {liste, {"5"}, "no job 5 in this sweep (0 to 1)"},
      {liste, {"0", "--record", "0123456789abcdef"}, "the job list was written anew"},
      {"", {"0"}, "jobs.txt: an empty job list"},
      {entete, {"0"}, "jobs.txt:1: fewer jobs than the header's 2"},
      {liste.substr(0, liste.size() - 1), {"1"}, "jobs.txt:3: the last line is cut short"},
      {liste + "2 1 n " + config + "\n", {"0"}, "jobs.txt:4: more jobs than the header's 2"},
      {"longemur-sweep-jobs 2 2 " + id + " x\n" + taches, {"0"}, "jobs.txt:1: expected the header"},
      {entete + "0 9" + taches.substr(taches.find(' ', 2)),
       {"0"},
       "do not match the list's identity: the list is damaged"},
      {forge("0 1 ../../x " + config), {"0"}, "jobs.txt:2: expected the name of the job's files"},
      {forge("0 1 %2E%2E " + config), {"0"}, "jobs.txt:2: expected the name of the job's files"},
      {forge("0 1 n configuration"), {"0"}, "jobs.txt:2: expected the configuration's absolute"},
      {forge("0 1 n " + config + " pgms=0"), {"0"}, "jobs.txt:2: --set pgms=0: nb de pgms"},
      {forge("0 1 n " + config + " --log=/x"), {"0"}, "jobs.txt:2: --set expects KEY=VALUE"},
      {forge("0 1 n /a%0Atouch%20marqueur"), {"0"}, "the configuration path"},
      {forge("0 -1 n " + config), {"0"}, "jobs.txt:2: expected the job's seed"},
      {forge("1 1 n " + config), {"0"}, "jobs.txt:2: expected job 0 on this line"},
      {std::string(70000, 'x') + "\n", {"0"}, "jobs.txt:1: a line longer than 65536 bytes"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.message);
    std::filesystem::remove(d / "jobs.txt");
    { std::ofstream(d / "jobs.txt", std::ios::binary) << c.texte; }
    std::vector<std::string> a = {"job", d.string()};
    a.insert(a.end(), c.arguments.begin(), c.arguments.end());
    const Soutien::Issue r = lance(a);
    EXPECT_EQ(r.statut, 2) << c.message;
    EXPECT_NE(r.erreur.find(c.message), std::string::npos) << r.erreur;
  }
  EXPECT_TRUE(std::filesystem::is_empty(d / "logs"));
  EXPECT_FALSE(marque());
  // Encoded fields come back byte for byte.
  for (const std::string f : {"plain", "a b", "100%", "\x7f\x80\xff", "new\nline"})
    EXPECT_EQ(Balayage::decode_champ(Balayage::encode_champ(f)), f) << f;
  for (const std::string f : {"a b", "%41", "%4", "%zz", "%e9", ""})
    EXPECT_EQ(Balayage::decode_champ(f).has_value(), f.empty()) << f;
}

}  // namespace
