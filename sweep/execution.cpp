// Running a sweep's unfinished jobs through GNU parallel, with a progress line
// read from the jobs' logs, and one lock per output folder so that two sweeps
// never run the same jobs at once.
#include "sweep/execution.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string_view>
#include <thread>

extern char** environ;

namespace Main {

namespace {

volatile std::sig_atomic_t signal_recu = 0;

void note_signal(int s) {
  signal_recu = s;
}

}  // namespace

Verrou::Verrou(const std::filesystem::path& dossier) {
  const std::string chemin = (dossier / ".lock").string();
  // Not closed on exec: GNU parallel and the jobs hold the lock until the last one ends.
  fd_ = ::open(chemin.c_str(), O_RDWR | O_CREAT, 0644);
  if (fd_ < 0)
    throw ErreurBalayage(chemin + ": cannot open the sweep's lock: " + std::strerror(errno));
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd_);
    throw ErreurBalayage(e == EWOULDBLOCK
                             ? dossier.string() +
                                   ": another sweep is running its jobs there (its lock is held)"
                             : chemin + ": cannot lock: " + std::strerror(e));
  }
}

Verrou::~Verrou() {
  ::close(fd_);
}

bool en_marche(const std::filesystem::path& dossier) {
  const int fd = ::open((dossier / ".lock").c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool tenu = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return tenu;
}

compte compte_taches(const plan& p, bool marche) {
  compte c;
  for (const tache& t : p.taches) {
    switch (etat(t)) {
      case etat_tache::Finie:
        ++c.finies;
        break;
      case etat_tache::Echouee:
        ++(marche ? c.echouees : c.restantes);
        break;
      case etat_tache::Incomplete:
        ++(marche ? c.en_cours : c.restantes);
        break;
      case etat_tache::Absente:
        ++c.restantes;
        break;
    }
  }
  return c;
}

std::string texte_compte(const compte& c) {
  std::string s = std::to_string(c.finies) + " done, ";
  if (c.echouees > 0) s += std::to_string(c.echouees) + " failed, ";
  return s + std::to_string(c.en_cours) + " running, " + std::to_string(c.restantes) + " left";
}

int lance_parallel(const std::vector<std::string>& commande, const std::filesystem::path& entree,
                   const std::function<void()>& chaque_seconde, std::ostream& err) {
  if (::access(commande.front().c_str(), X_OK) != 0)
    throw ErreurBalayage("cannot run " + commande.front() +
                         ": GNU parallel is needed (apt-get install parallel)");
  std::vector<char*> argv;
  for (const std::string& a : commande) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The commands are quoted for a POSIX shell, whatever shell started the sweep.
  std::vector<std::string> env = {"PARALLEL_SHELL=/bin/sh"};
  for (char** e = environ; *e != nullptr; ++e)
    if (!std::string_view(*e).starts_with("PARALLEL_SHELL=")) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  err.flush();
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0)
    throw ErreurBalayage(std::string("cannot start GNU parallel: ") + std::strerror(errno));
  if (pid == 0) {
    // GNU parallel stops its jobs on SIGINT: so it does when the sweep dies, however.
    ::prctl(PR_SET_PDEATHSIG, SIGINT);
    if (::getppid() != parent) ::_exit(127);
    const int fd = ::open(entree.c_str(), O_RDONLY);
    if (fd < 0 || ::dup2(fd, 0) < 0 || ::dup2(2, 1) < 0) ::_exit(127);
    ::close(fd);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  struct sigaction ancien_int {
  }, ancien_term{};
  ::sigaction(SIGINT, &action, &ancien_int);
  ::sigaction(SIGTERM, &action, &ancien_term);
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
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  chaque_seconde();
  ::sigaction(SIGINT, &ancien_int, nullptr);
  ::sigaction(SIGTERM, &ancien_term, nullptr);
  if (signal_recu != 0) {
    err << "longemur-sweep: stopped by signal " << signal_recu << "; run again to go on\n";
    return 128 + signal_recu;
  }
  return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
}

}  // namespace Main
