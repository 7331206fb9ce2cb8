// Running a sweep's unfinished jobs through GNU parallel, with a progress line
// read from the jobs' logs, one lock per output folder so that two sweeps
// never run the same jobs at once, and one lock per job so that two processes
// never write one log.
#include "sweep/execution.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <thread>

#include "experiment/lecture_journal.hpp"
#include "experiment/progression.hpp"
#include "experiment/registre.hpp"
#include "sweep/dossier.hpp"
#include "sweep/journaux.hpp"

extern char** environ;

namespace Balayage {

namespace {

volatile std::sig_atomic_t signal_recu = 0;
// The batch a job runs, to which the signals are passed on.
volatile std::sig_atomic_t enfant = 0;

void note_signal(int s) {
  signal_recu = s;
}

void transmet_signal(int s) {
  signal_recu = s;
  if (enfant > 0) ::kill(static_cast<pid_t>(enfant), s);
}

bool fichier_regulier(int fd) {
  struct ::stat s {};
  return ::fstat(fd, &s) == 0 && S_ISREG(s.st_mode);
}

// A file of the folder opened without following a link nor blocking on a
// FIFO; -1 when it is absent or not a regular file.
int ouvre_si_regulier(const std::filesystem::path& chemin, int mode) {
  const int fd = ::open(chemin.c_str(), mode | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 && !fichier_regulier(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The value that follows option in the job's command, empty when it has none.
std::optional<std::string> valeur(const Tache& t, std::string_view option) {
  for (std::size_t i = 1; i + 1 < t.arguments.size(); ++i)
    if (t.arguments[i] == option) return t.arguments[i + 1];
  return std::nullopt;
}

}  // namespace

bool reprenable(const Tache& t) {
  if (struct ::stat s{}; ::lstat(t.journal.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return false;
  Experience::EnteteJournal e;
  try {
    e = Experience::lire_entete_journal(t.journal);
  } catch (const std::exception&) {
    return false;  // no whole opening record of a batch: made anew
  }
  std::vector<std::string> surcharges;
  for (std::size_t i = 1; i + 1 < t.arguments.size(); ++i)
    if (t.arguments[i] == "--set") surcharges.push_back(t.arguments[i + 1]);
  const std::optional<std::string> config = valeur(t, "--config");
  if (!config || e.chemin_configuration != *config || e.surcharges != surcharges ||
      e.graine != t.graine || !e.sha256)
    return false;
  return Experience::sha256_fichier(*config) == e.sha256;
}

std::vector<std::string> commande_reprise(const Tache& t) {
  std::vector<std::string> c;
  for (std::size_t i = 0; i < t.arguments.size(); ++i) {
    if (t.arguments[i] == "--log" && i + 1 < t.arguments.size()) {
      ++i;
      continue;
    }
    c.push_back(t.arguments[i]);
  }
  c.insert(c.end(), {"--resume", t.journal.string(), "--output", t.sortie.string()});
  return c;
}

Verrou::Verrou(const std::filesystem::path& dossier) {
  const std::string chemin = montre((dossier / ".lock").string());
  // Not closed on exec: GNU parallel and the jobs hold the lock until the last one ends.
  fd_ = ::open((dossier / ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd_ < 0)
    throw ErreurBalayage(chemin + ": cannot open the sweep's lock: " +
                         (errno == ELOOP ? std::string("a symbolic link (remove it)")
                                         : std::string(std::strerror(errno))));
  if (!fichier_regulier(fd_)) {
    ::close(fd_);
    throw ErreurBalayage(chemin + ": the sweep's lock is not a regular file (remove it)");
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd_);
    throw ErreurBalayage(e == EWOULDBLOCK
                             ? montre(dossier.string()) +
                                   ": another sweep is running its jobs there (its lock is held)"
                             : chemin + ": cannot lock: " + std::strerror(e));
  }
}

Verrou::~Verrou() {
  ::close(fd_);
}

bool en_marche(const std::filesystem::path& dossier) {
  const int fd = ouvre_si_regulier(dossier / ".lock", O_RDONLY);
  if (fd < 0) return false;
  const bool tenu = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return tenu;
}

bool en_cours(const Tache& t) {
  const int fd = ouvre_si_regulier(t.sortie, O_RDONLY);
  if (fd < 0) return false;
  const bool tenu = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return tenu;
}

bool libere(const Tache& t) {
  const int fd = ouvre_si_regulier(t.sortie, O_RDONLY);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  // Only the sweep's own regular files: anything else is left for the job to
  // refuse. A batch that can be continued is left for the job to continue.
  if (!reprenable(t))
    for (const std::filesystem::path& f : {t.journal, t.sortie})
      if (struct ::stat s{}; ::lstat(f.c_str(), &s) == 0 && S_ISREG(s.st_mode)) ::unlink(f.c_str());
  if (fd >= 0) ::close(fd);
  return true;
}

Compte compte_taches(const Plan& p, bool marche) {
  Compte c;
  for (const Tache& t : p.taches) {
    std::optional<double> secondes;
    const EtatTache e = etat(t, &secondes);
    if (e == EtatTache::Finie) {
      ++c.finies;
      if (secondes) {
        ++c.mesurees;
        c.secondes += *secondes;
      }
    } else if (en_cours(t))
      ++c.en_cours;
    else if (e == EtatTache::Echouee && marche)
      ++c.echouees;
    else
      ++c.restantes;
  }
  return c;
}

std::string texte_compte(const Compte& c) {
  std::string s = std::to_string(c.finies) + " done, ";
  if (c.echouees > 0) s += std::to_string(c.echouees) + " failed, ";
  return s + std::to_string(c.en_cours) + " running, " + std::to_string(c.restantes) + " left";
}

std::optional<double> secondes_restantes(const Compte& c) {
  const int reste = c.en_cours + c.restantes;
  if (c.mesurees == 0 || reste == 0) return std::nullopt;
  return c.secondes / c.mesurees * reste / std::max(1, c.en_cours);
}

std::string texte_estimation(const Compte& c) {
  const std::optional<double> s = secondes_restantes(c);
  if (!s) return {};
  return "about " + Experience::texte_duree(*s) + " left at " +
         Experience::texte_duree(c.secondes / c.mesurees) + " a job, " +
         (c.en_cours > 1 ? std::to_string(c.en_cours) : std::string("one")) + " at a time";
}

// A descriptor closed when it goes out of scope.
class Descripteur {
 public:
  Descripteur() = default;
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  ~Descripteur() { ferme(); }
  int fd() const { return fd_; }
  void prend(int fd) {
    ferme();
    fd_ = fd;
  }
  void ferme() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

namespace {

// Opens the job's output and takes its lock into verrou, waiting up to a
// second for another process that only looks at it; refuses what is not a
// regular file of this user, or a job running elsewhere.
void verrouille_sortie(const Tache& t, const std::string& nom, Descripteur& verrou) {
  const std::string sortie = montre(t.sortie.string());
  for (int tentative = 0;; ++tentative) {
    // Read and write, so that a FIFO opens at once and is refused as not a file.
    verrou.prend(
        ::open(t.sortie.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    const int fd = verrou.fd();
    if (fd < 0)
      throw ErreurBalayage(nom + ": cannot open its output " + sortie + ": " +
                           (errno == ELOOP ? "a symbolic link" : std::strerror(errno)));
    struct ::stat s {};
    if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode) || s.st_uid != ::geteuid())
      throw ErreurBalayage(nom + ": its output " + sortie + " is not a regular file of this user");
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // Still the file at that path, not one removed meanwhile by a sweep clearing old attempts.
      struct ::stat l {};
      if (::lstat(t.sortie.c_str(), &l) == 0 && l.st_dev == s.st_dev && l.st_ino == s.st_ino)
        return;
    } else if (errno != EWOULDBLOCK) {
      throw ErreurBalayage(nom + ": cannot lock its output " + sortie + ": " +
                           std::strerror(errno));
    } else if (tentative >= 40) {
      throw ErreurBalayage(nom + ": running in another process (its output " + sortie +
                           " is locked)");
    }
    verrou.ferme();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

// Whether the job continues its batch; if not, its old output (fd, locked)
// and log are cleared. A log that is not a regular file is refused.
bool prepare_sortie(const Tache& t, const std::string& nom, int fd) {
  if (struct ::stat s{}; ::lstat(t.journal.c_str(), &s) == 0 && !S_ISREG(s.st_mode))
    throw ErreurBalayage(nom + ": its log " + montre(t.journal.string()) +
                         " is not a regular file (a link?): it is neither followed nor replaced");
  // A batch stopped half-way (a signal, a kill, a time limit) is continued
  // from its log and output; any other is made anew.
  const bool reprise = reprenable(t);
  if (!reprise &&
      (::ftruncate(fd, 0) != 0 || (::unlink(t.journal.c_str()) != 0 && errno != ENOENT)))
    throw ErreurBalayage(nom + ": cannot clear its old output and log: " + std::strerror(errno));
  return reprise;
}

constexpr int signaux_tache[3] = {SIGINT, SIGTERM, SIGHUP};

// In the forked child: runs the batch, its output on fd (or written by the
// batch itself when it continues one). Never returns.
[[noreturn]] void execute_lot(char* const* argv, int fd, bool reprise, pid_t parent,
                              const struct sigaction* anciens) {
  // The batch ends with the process that runs it, however it ends.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) ::_exit(127);
  for (int i = 0; i < 3; ++i) ::sigaction(signaux_tache[i], &anciens[i], nullptr);
  if (!reprise) {
    if (::dup2(fd, 1) < 0) ::_exit(127);
  } else {
    // The batch writes its output itself (--output), which must not be its
    // standard output too; it holds the output's lock on a descriptor of
    // its own until it ends.
    const int nul = ::open("/dev/null", O_WRONLY);
    if (nul < 0 || ::dup2(nul, 1) < 0 || ::fcntl(fd, F_DUPFD, 3) < 0) ::_exit(127);
  }
  ::execve(argv[0], argv, environ);
  constexpr std::string_view m = "longemur-sweep: cannot run the experiment\n";
  [[maybe_unused]] const ssize_t n = ::write(2, m.data(), m.size());
  ::_exit(127);
}

// Runs the batch with its output locked by verrou (released once the child
// holds it), the signals passed on to it; its exit status, 128 + signal if killed.
int attend_lot(const std::vector<std::string>& arguments, bool reprise, Descripteur& verrou,
               const std::string& nom, std::ostream& err) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  struct sigaction action {};
  action.sa_handler = transmet_signal;
  sigemptyset(&action.sa_mask);
  struct sigaction anciens[3];
  signal_recu = 0;
  for (int i = 0; i < 3; ++i) ::sigaction(signaux_tache[i], &action, &anciens[i]);
  err.flush();
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) execute_lot(argv.data(), verrou.fd(), reprise, parent, anciens);
  const int erreur_fork = errno;
  verrou.ferme();
  int statut = 0;
  if (pid >= 0) {
    enfant = pid;
    if (signal_recu != 0) ::kill(pid, signal_recu);
    while (::waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
    enfant = 0;
  }
  for (int i = 0; i < 3; ++i) ::sigaction(signaux_tache[i], &anciens[i], nullptr);
  if (pid < 0)
    throw ErreurBalayage(nom + ": cannot start the batch: " + std::strerror(erreur_fork));
  return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
}

}  // namespace

int lance_tache(const Tache& t, std::ostream& err) {
  const std::string nom = "job " + std::to_string(t.numero);
  // The lock of the output file: a process that only looks at it (status,
  // run listing its jobs) holds it for an instant, one running the job for
  // the whole batch.
  Descripteur verrou;
  verrouille_sortie(t, nom, verrou);
  if (etat(t) == EtatTache::Finie) {
    err << nom_balayage << ": " << nom << ": done already; its log: " << montre(t.journal.string())
        << '\n';
    return 0;
  }
  const bool reprise = prepare_sortie(t, nom, verrou.fd());
  const std::vector<std::string> arguments = reprise ? commande_reprise(t) : t.arguments;
  if (reprise)
    err << nom_balayage << ": " << nom << ": continuing its batch from "
        << montre(t.journal.string()) << '\n';
  return attend_lot(arguments, reprise, verrou, nom, err);
}

namespace {

// What a child writes on a pipe, handed on in whole lines.
class Relais {
 public:
  Relais(int fd, const std::function<void(std::string_view)>& message)
      : fd_(fd), message_(message) {}
  // Reads what is there (waiting up to attente_ms for it) and hands on its whole lines.
  void lit(int attente_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, attente_ms) <= 0) return;
    char tampon[4096];
    // A bounded share at a time, so that a child that writes without end
    // still leaves the loop its turn.
    for (int k = 0; k < 64; ++k) {
      const ssize_t n = ::read(fd_, tampon, sizeof tampon);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      reste_.append(tampon, static_cast<std::size_t>(n));
      std::size_t fin = reste_.rfind('\n');
      fin = fin == std::string::npos ? 0 : fin + 1;
      // A line longer than this is handed on in pieces rather than held.
      if (fin == 0 && reste_.size() > (64u << 10)) fin = reste_.size();
      if (fin > 0) {
        message_(std::string_view(reste_).substr(0, fin));
        reste_.erase(0, fin);
      }
    }
  }
  // The rest, a line cut short, at the end.
  void termine() {
    if (!reste_.empty()) message_(reste_ + "\n");
    reste_.clear();
  }

 private:
  int fd_;
  const std::function<void(std::string_view)>& message_;
  std::string reste_;
};

}  // namespace

namespace {

// The environment GNU parallel runs in: this one, with PARALLEL_SHELL=/bin/sh.
std::vector<std::string> environnement_parallel() {
  // GNU parallel quotes the command for a POSIX shell (-q), whatever shell started the sweep.
  std::vector<std::string> env = {"PARALLEL_SHELL=/bin/sh"};
  for (char** e = environ; *e != nullptr; ++e)
    if (!std::string_view(*e).starts_with("PARALLEL_SHELL=")) env.emplace_back(*e);
  return env;
}

// Starts GNU parallel, its standard input /dev/null, its output and errors
// on ecriture (closed here once the child holds it); its process id.
pid_t demarre_parallel(const std::vector<std::string>& commande, Descripteur& ecriture) {
  std::vector<char*> argv;
  for (const std::string& a : commande) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env = environnement_parallel();
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0)
    throw ErreurBalayage(std::string("cannot start GNU parallel: ") + std::strerror(errno));
  if (pid == 0) {
    // GNU parallel stops its jobs on SIGINT: so it does when the sweep dies, however.
    ::prctl(PR_SET_PDEATHSIG, SIGINT);
    if (::getppid() != parent) ::_exit(127);
    const int fd = ::open("/dev/null", O_RDONLY);
    if (fd < 0 || ::dup2(fd, 0) < 0 || ::dup2(ecriture.fd(), 1) < 0 || ::dup2(ecriture.fd(), 2) < 0)
      ::_exit(127);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ecriture.ferme();
  return pid;
}

// Waits for pid, relaying its output and calling chaque_seconde once a
// second; a signal received is passed on once as SIGINT. Its wait status.
int attend_parallel(pid_t pid, Relais& relais, const std::function<void()>& chaque_seconde) {
  int statut = 0;
  bool transmis = false;
  auto suivante = std::chrono::steady_clock::now();
  while (true) {
    const pid_t r = ::waitpid(pid, &statut, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) {
      statut = 0;
      break;
    }
    if (signal_recu != 0 && !transmis) {
      ::kill(pid, SIGINT);
      transmis = true;
    }
    if (std::chrono::steady_clock::now() >= suivante) {
      chaque_seconde();
      suivante += std::chrono::seconds(1);
    }
    relais.lit(50);
  }
  // What it wrote last; a process it left behind that still holds the pipe is not waited for.
  relais.lit(0);
  relais.termine();
  chaque_seconde();
  return statut;
}

}  // namespace

int lance_parallel(const std::vector<std::string>& commande,
                   const std::function<void()>& chaque_seconde,
                   const std::function<void(std::string_view)>& message) {
  if (::access(commande.front().c_str(), X_OK) != 0)
    throw ErreurBalayage("cannot run " + commande.front() +
                         ": GNU parallel is needed (apt-get install parallel)");
  int tube[2];
  if (::pipe2(tube, O_CLOEXEC) != 0)
    throw ErreurBalayage(std::string("cannot make a pipe: ") + std::strerror(errno));
  Descripteur lecture, ecriture;
  lecture.prend(tube[0]);
  ecriture.prend(tube[1]);
  ::fcntl(lecture.fd(), F_SETFL, ::fcntl(lecture.fd(), F_GETFL) | O_NONBLOCK);
  const pid_t pid = demarre_parallel(commande, ecriture);
  Relais relais(lecture.fd(), message);
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  struct sigaction ancien_int {
  }, ancien_term{};
  ::sigaction(SIGINT, &action, &ancien_int);
  ::sigaction(SIGTERM, &action, &ancien_term);
  const int statut = attend_parallel(pid, relais, chaque_seconde);
  ::sigaction(SIGINT, &ancien_int, nullptr);
  ::sigaction(SIGTERM, &ancien_term, nullptr);
  if (signal_recu != 0) {
    message(std::string(nom_balayage) + ": stopped by signal " + std::to_string(signal_recu) +
            "; run again to go on\n");
    return 128 + signal_recu;
  }
  return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
}

}  // namespace Balayage
