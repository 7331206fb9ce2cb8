// Child processes through fork/exec with three pipes drained by poll, so a
// child that writes much to both streams never blocks against the parent.
#include "tests/support/processus.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/fichiers.hpp"

extern char** environ;

namespace Soutien {

namespace {

// The -1 left behind marks the end as closed for the polling loop and makes a second call
// harmless.
void ferme(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// A pipe whose two ends close on exec; the child re-opens what it needs by dup2.
void tube(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
}

// Reports errno to the parent through the rapport pipe. _exit skips the exit handlers and stream
// flushes that the child copied from the test process.
[[noreturn]] void echec_enfant(int rapport, int code) {
  [[maybe_unused]] auto n = ::write(rapport, &code, sizeof code);
  ::_exit(127);
}

// Once texte holds n lines, keeps only them and closes the reading end fd.
void coupe_apres(std::string& texte, std::size_t n, int& fd) {
  // With n = 2 and "a\nb\nc", fin goes 0, 2, 4 and the text becomes "a\nb\n". With n = 0 the loop
  // is skipped, so the text is emptied and fd closed at once.
  std::size_t fin = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t p = texte.find('\n', fin);
    if (p == std::string::npos) return;
    fin = p + 1;
  }
  texte.resize(fin);
  ferme(fd);
}

}  // namespace

Issue lance(const std::string& executable, const std::vector<std::string>& arguments,
            const std::filesystem::path& repertoire, const std::optional<std::string>& entree) {
  return lance_avec(executable, arguments, repertoire, SortieEnfant{}, entree);
}

Issue lance_avec(const std::string& executable, const std::vector<std::string>& arguments,
                 const std::filesystem::path& repertoire, const SortieEnfant& sortie,
                 const std::optional<std::string>& entree) {
  // Everything the child needs is prepared before fork: after it only
  // async-signal-safe calls are made.
  std::vector<std::string> args;
  args.push_back(executable);
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers are taken once args is complete, since a later insertion could move the strings.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string dossier = repertoire.string();
  const std::string fichier_sortie = sortie.fichier ? sortie.fichier->string() : std::string();
  const std::string fichier_erreur =
      sortie.fichier_erreur ? sortie.fichier_erreur->string() : std::string();

  int in[2], out[2], err[2], rapport[2];
  tube(in);
  tube(out);
  tube(err);
  tube(rapport);

  // Writing to a child that has stopped reading must give EPIPE, not kill the test.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction ancienne {};
  ::sigaction(SIGPIPE, &ignore, &ancienne);

  Issue issue;
  {
    std::ifstream statut("/proc/self/status");
    for (std::string ligne; std::getline(statut, ligne);)
      if (ligne.rfind("VmRSS:", 0) == 0) issue.memoire_parent_ko = std::atol(ligne.c_str() + 6);
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    // Saved first, because the closes below may overwrite errno.
    const int e = errno;
    for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1], &rapport[0], &rapport[1]}) {
      ferme(*fd);
    }
    throw std::runtime_error(std::string("fork: ") + std::strerror(e));
  }
  if (pid == 0) {
    struct sigaction defaut {};
    // An ignored signal stays ignored across fork and exec, so without this reset the child would
    // inherit the parent's SIG_IGN.
    defaut.sa_handler = sortie.sigpipe_ignore ? SIG_IGN : SIG_DFL;
    ::sigaction(SIGPIPE, &defaut, nullptr);
    if (sortie.fichier) {
      const int fd = ::open(fichier_sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      // The file takes over the descriptor number of the pipe's write end, so the dup2 to stream 1
      // below serves both cases.
      if (fd < 0 || ::dup2(fd, out[1]) < 0) echec_enfant(rapport[1], errno);
    }
    if (sortie.fichier_erreur) {
      const int fd = ::open(fichier_erreur.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || ::dup2(fd, err[1]) < 0) echec_enfant(rapport[1], errno);
    }
    // Copies made by dup2 don't carry close-on-exec: streams 0, 1 and 2 survive exec while the
    // original pipe ends close.
    if (::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0) {
      echec_enfant(rapport[1], errno);
    }
    // Done after the output files are opened, so their relative paths start from the test's
    // directory, whereas a relative executable path is resolved in dossier.
    if (::chdir(dossier.c_str()) != 0) echec_enfant(rapport[1], errno);
    ::execv(argv[0], argv.data());
    echec_enfant(rapport[1], errno);
  }

  // The parent gives up its copies of the child's ends; while it held a write end open, the
  // matching read could never see end of file.
  ferme(in[0]);
  ferme(out[1]);
  if (sortie.fichier) ferme(out[0]);  // nothing comes down the pipe
  if (sortie.lignes) {
    std::string rien;
    coupe_apres(rien, *sortie.lignes, out[0]);  // -n 0: nothing is read
  }
  ferme(err[1]);
  if (sortie.fichier_erreur) ferme(err[0]);
  ferme(rapport[1]);

  const std::string donnees = entree.value_or("");
  std::size_t envoye = 0;
  if (donnees.empty()) ferme(in[1]);
  // A large input can fill the pipe while the child is itself blocked on output. Non-blocking
  // writes send what fits and return to poll, which keeps draining the child.
  if (in[1] >= 0) ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);

  const auto limite =
      std::chrono::steady_clock::now() + std::chrono::seconds(sortie.delai_secondes);
  bool signal_fait = false;
  char tampon[65536];
  // Runs until all three ends are closed: the input once sent or refused, the outputs at end of
  // file or at the line limit.
  while (out[0] >= 0 || err[0] >= 0 || in[1] >= 0) {
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
        limite - std::chrono::steady_clock::now());
    // The remainder is cut to whole milliseconds, so less than one counts as expired and poll is
    // never given a zero or negative timeout.
    if (reste.count() <= 0) {
      ::kill(pid, SIGKILL);
      issue.expire = true;
      break;
    }
    pollfd fds[3];
    int n = 0;
    if (in[1] >= 0) fds[n++] = {in[1], POLLOUT, 0};
    if (out[0] >= 0) fds[n++] = {out[0], POLLIN, 0};
    if (err[0] >= 0) fds[n++] = {err[0], POLLIN, 0};
    if (::poll(fds, n, static_cast<int>(reste.count())) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      // Any event is handled, not just the one asked for: a hang-up leads to a read that returns
      // 0, or a write that fails, and that closes the end.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in[1]) {
        const ssize_t w = ::write(in[1], donnees.data() + envoye, donnees.size() - envoye);
        if (w > 0) envoye += static_cast<std::size_t>(w);
        // A full pipe or an interrupted call is retried on the next round; another error, such as
        // EPIPE from a child that stopped reading, abandons the rest of the input.
        if ((w < 0 && errno != EAGAIN && errno != EINTR) || envoye == donnees.size()) ferme(in[1]);
      } else {
        const ssize_t r = ::read(fds[i].fd, tampon, sizeof tampon);
        if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        std::string& cible = fds[i].fd == out[0] ? issue.sortie : issue.erreur;
        if (r <= 0) {
          ferme(fds[i].fd == out[0] ? out[0] : err[0]);
        } else {
          cible.append(tampon, static_cast<std::size_t>(r));
          // This test comes before the line cut, which may set out[0] to -1 and drop text.
          // signal_fait keeps later reads from sending the signal again.
          if (fds[i].fd == out[0] && sortie.signal_apres_lignes && !signal_fait &&
              static_cast<std::size_t>(std::count(issue.sortie.begin(), issue.sortie.end(),
                                                  '\n')) >= *sortie.signal_apres_lignes) {
            ::kill(pid, sortie.signal_envoye);
            signal_fait = true;
          }
          if (fds[i].fd == out[0] && sortie.lignes)
            coupe_apres(issue.sortie, *sortie.lignes, out[0]);
        }
      }
    }
  }
  ferme(in[1]);
  ferme(out[0]);
  ferme(err[0]);

  int code_echec = 0;
  // Blocks until the write end is gone. A successful exec closes it and gives 0 bytes; a failed
  // start gives a whole int holding errno.
  const ssize_t lu = ::read(rapport[0], &code_echec, sizeof code_echec);
  ferme(rapport[0]);

  // A child that closed its streams but goes on running still has its limit.
  int etat = 0;
  rusage usage{};
  for (;;) {
    // After a kill the wait may block, as the child is about to end. Otherwise it polls every 2
    // ms, so that the deadline still applies.
    const pid_t w = ::wait4(pid, &etat, issue.expire ? 0 : WNOHANG, &usage);
    if (w == pid || (w < 0 && errno != EINTR)) break;
    if (w == 0 && std::chrono::steady_clock::now() >= limite) {
      ::kill(pid, SIGKILL);
      issue.expire = true;
    } else if (w == 0) {
      ::usleep(2000);
    }
  }
  issue.memoire_max_ko = usage.ru_maxrss;
  ::sigaction(SIGPIPE, &ancienne, nullptr);

  // Thrown only here, once the child is reaped, the pipes are closed and the SIGPIPE action is
  // restored.
  if (lu == static_cast<ssize_t>(sizeof code_echec)) {
    throw std::runtime_error("cannot start " + executable + " in " + dossier + ": " +
                             std::strerror(code_echec));
  }
  if (WIFEXITED(etat)) issue.statut = WEXITSTATUS(etat);
  if (WIFSIGNALED(etat)) issue.signal = WTERMSIG(etat);
  return issue;
}

pid_t demarre(const std::vector<std::string>& argv,
              const std::optional<std::filesystem::path>& repertoire,
              const std::vector<std::string>& environnement) {
  // Everything the child needs is made before fork: it only calls what is
  // safe between fork and exec.
  std::vector<std::string> a = argv;
  std::vector<char*> args;
  for (std::string& x : a) args.push_back(x.data());
  args.push_back(nullptr);
  std::vector<std::string> e;
  for (char** v = environ; *v != nullptr; ++v) {
    const std::string_view x(*v);
    const auto remplace = [&](const std::string& n) {
      // Compares names with their "=": "PATH=/a" replaces "PATH=/usr/bin", but "A=1" leaves "AB=2"
      // alone. Dropping the inherited entry leaves the child a single value for that name.
      return n.substr(0, n.find('=') + 1) == x.substr(0, x.find('=') + 1);
    };
    if (std::none_of(environnement.begin(), environnement.end(), remplace)) e.emplace_back(x);
  }
  e.insert(e.end(), environnement.begin(), environnement.end());
  std::vector<char*> env;
  for (std::string& x : e) env.push_back(x.data());
  env.push_back(nullptr);
  const std::string dossier = repertoire ? repertoire->string() : std::string();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    const int nul = ::open("/dev/null", O_RDWR);
    // There is no report pipe here: a failed setup shows only as exit status 127, seen when the
    // caller waits for the child.
    if (nul < 0 || ::dup2(nul, 0) < 0 || ::dup2(nul, 1) < 0 || ::dup2(nul, 2) < 0) ::_exit(127);
    if (!dossier.empty() && ::chdir(dossier.c_str()) != 0) ::_exit(127);
    ::execve(args[0], args.data(), env.data());
    ::_exit(127);
  }
  return pid;
}

bool attend(const std::function<bool()>& condition, std::chrono::milliseconds delai) {
  const auto fin = std::chrono::steady_clock::now() + delai;
  while (true) {
    // Tested before the clock, so the condition is tried at least once even with a zero delay, and
    // once more after the last sleep.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= fin) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

RepertoireTemporaire::RepertoireTemporaire() {
  std::string modele = (std::filesystem::temp_directory_path() / "longemur-essai-XXXXXX").string();
  // mkdtemp replaces the X's in place, so modele must be writable and holds the real path
  // afterwards.
  if (::mkdtemp(modele.data()) == nullptr) {
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  }
  chemin_ = modele;
}

RepertoireTemporaire::~RepertoireTemporaire() {
  // Passing an error code selects the overload that reports failures there instead of throwing out
  // of the destructor.
  std::error_code ignore;
  std::filesystem::remove_all(chemin_, ignore);
}

std::filesystem::path RepertoireTemporaire::ecrit(const std::string& nom,
                                                  std::string_view contenu) const {
  const std::filesystem::path p = chemin_ / nom;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(contenu.data(), static_cast<std::streamsize>(contenu.size()));
  // Closing flushes the buffer, so a write that fails only then, for instance on a full disk, is
  // still caught by the check below.
  f.close();
  if (!f) throw std::runtime_error("cannot write " + p.string());
  return p;
}

std::string RepertoireTemporaire::lit(const std::string& nom) const {
  return lit_fichier(chemin_ / nom);
}

}  // namespace Soutien
