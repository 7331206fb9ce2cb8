// Drawing the effort figure: the data go to a temporary JSON file and the
// plot script compiled into the executable draws it with matplotlib, run by
// an interpreter whose path was fixed at build time, isolated from the
// environment (-I) and without a shell. The figure is written to a temporary
// file beside its target, then renamed over it; every temporary file goes
// away on every way out, an interrupting signal included.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "report/effort.hpp"

extern char** environ;

namespace Main {

namespace {

constexpr int non_trouve = -1;     // the interpreter could not be started
constexpr int statut_signal = -2;  // the child was killed by a signal
constexpr int interrompu = -3;     // this process received a signal that ends it
// The script's status when it cannot import matplotlib.
constexpr int statut_sans_matplotlib = 3;

// The signal that interrupted the drawing, 0 while none has.
volatile std::sig_atomic_t signal_recu = 0;

extern "C" void note_signal(int s) {
  signal_recu = s;
}

// The signals that end the process by default and may come from a terminal or
// a supervisor while the figure is drawn. While an object lives they are only
// noted, so that the temporary files can be removed before the process ends
// the way the signal would have ended it (see termine()).
class SignauxNotes {
 public:
  SignauxNotes() {
    struct sigaction a {};
    a.sa_handler = note_signal;
    sigemptyset(&a.sa_mask);
    a.sa_flags = 0;  // no SA_RESTART: waitpid returns on the signal
    for (std::size_t i = 0; i < std::size(signaux); ++i) ::sigaction(signaux[i], &a, &anciens_[i]);
  }
  ~SignauxNotes() {
    for (std::size_t i = 0; i < std::size(signaux); ++i)
      ::sigaction(signaux[i], &anciens_[i], nullptr);
  }
  SignauxNotes(const SignauxNotes&) = delete;
  SignauxNotes& operator=(const SignauxNotes&) = delete;

  // Ends the process as the noted signal does, its own former handling restored.
  [[noreturn]] void termine() {
    const int s = signal_recu;
    for (std::size_t i = 0; i < std::size(signaux); ++i)
      ::sigaction(signaux[i], &anciens_[i], nullptr);
    std::signal(s, SIG_DFL);
    std::raise(s);
    std::_Exit(128 + s);
  }

 private:
  static constexpr int signaux[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  struct sigaction anciens_[std::size(signaux)]{};
};

// Removes the file at its path when it goes out of scope, unless released.
class Temporaire {
 public:
  Temporaire() = default;
  explicit Temporaire(std::string chemin) : chemin_(std::move(chemin)) {}
  ~Temporaire() { supprime(); }
  Temporaire(const Temporaire&) = delete;
  Temporaire& operator=(const Temporaire&) = delete;
  Temporaire(Temporaire&& t) noexcept : chemin_(std::move(t.chemin_)) { t.chemin_.clear(); }
  Temporaire& operator=(Temporaire&& t) noexcept {
    supprime();
    chemin_ = std::move(t.chemin_);
    t.chemin_.clear();
    return *this;
  }

  const std::string& chemin() const { return chemin_; }
  bool vide() const { return chemin_.empty(); }
  void libere() { chemin_.clear(); }
  void supprime() {
    if (!chemin_.empty()) ::unlink(chemin_.c_str());
    chemin_.clear();
  }

 private:
  std::string chemin_;
};

// Runs commande (argv[0] an absolute path, never searched in PATH) with
// standard input from /dev/null; its output is discarded when muet, else sent
// to standard error so that it never mixes with the table. Returns its exit
// status. A signal noted meanwhile stops the child and gives interrompu.
int lance(const std::vector<std::string>& commande, bool muet) {
  std::vector<char*> argv;
  for (const std::string& a : commande) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (muet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
  }
  pid_t pid = 0;
  const int e = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (e != 0) return non_trouve;
  int statut = 0;
  bool arrete = false;
  while (waitpid(pid, &statut, 0) < 0) {
    if (errno != EINTR) return statut_signal;
    if (signal_recu != 0 && !arrete) {
      ::kill(pid, SIGTERM);
      arrete = true;
    }
  }
  if (signal_recu != 0) return interrompu;
  if (!WIFEXITED(statut)) return statut_signal;
  // 127 is what a launcher (env, a shell) gives for a missing program.
  return WEXITSTATUS(statut) == 127 ? non_trouve : WEXITSTATUS(statut);
}

// The command as a message shows it: the script's text stands as its name.
std::string ligne_commande(const std::vector<std::string>& c) {
  std::string s;
  bool script = false;
  for (const std::string& a : c) {
    s += (s.empty() ? "" : " ") + (script ? std::string("<longemur_plot.py>") : a);
    script = a == "-c";
  }
  return s;
}

// A new empty file made from modele (its last "XXXXXX" before a suffix of
// longueur_suffixe characters replaced), never an existing one; empty when
// it cannot be made.
Temporaire cree(std::string modele, int longueur_suffixe) {
  const int fd = mkstemps(modele.data(), longueur_suffixe);
  if (fd < 0) return {};
  Temporaire t(modele);
  // mkstemps makes the file for its owner only; a figure is as readable as
  // any file the user creates.
  const mode_t masque = ::umask(0);
  ::umask(masque);
  const bool fait = ::fchmod(fd, 0666 & ~masque) == 0;
  if (::close(fd) != 0 || !fait) return {};
  return t;
}

// A temporary file holding texte; empty when it cannot be written.
Temporaire fichier_donnees(const std::string& texte) {
  std::error_code ec;
  const std::filesystem::path dossier = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  Temporaire t = cree((dossier / "longemur-report-XXXXXX.json").string(), 5);
  if (t.vide()) return t;
  const int fd = ::open(t.chemin().c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  std::size_t ecrit = 0;
  while (ecrit < texte.size()) {
    const ssize_t n = ::write(fd, texte.data() + ecrit, texte.size() - ecrit);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return {};
    }
    ecrit += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return {};
  return t;
}

}  // namespace

trace_config::trace_config()
    : script(script_trace()), interpretes{{std::string(interprete_python()), "-I"}} {}

issue_trace trace(const trace_config& config, const std::string& donnees,
                  const std::string& fichier, std::ostream& err) {
  // A figure that cannot be written is refused before Python is started.
  const std::filesystem::path cible(fichier);
  const std::filesystem::path parent = cible.parent_path();
  const std::string dossier = parent.empty() ? std::string(".") : parent.string();
  if (::access(dossier.c_str(), W_OK) != 0) {
    err << "longemur-report: no figure drawn to " << fichier << ": cannot write in " << dossier
        << ": " << std::strerror(errno) << "\n";
    return issue_trace::Echec;
  }
  const std::string paquet =
      "install the package python3-matplotlib (apt-get install python3-matplotlib)";
  SignauxNotes signaux;
  bool python_vu = false;
  const std::vector<std::string>* choisi = nullptr;
  for (const auto& interprete : config.interpretes) {
    std::vector<std::string> essai = interprete;
    essai.insert(essai.end(), {"-c", "import matplotlib"});
    const int s = lance(essai, true);
    if (s == interrompu) signaux.termine();
    if (s == non_trouve) continue;
    python_vu = true;
    if (s == 0) {
      choisi = &interprete;
      break;
    }
  }
  if (choisi == nullptr) {
    err << "longemur-report: no figure drawn to " << fichier << ": "
        << (python_vu ? "matplotlib cannot be imported by python3" : "python3 cannot be found")
        << "; " << paquet << "\n";
    return issue_trace::Dependance;
  }
  if (config.script.empty()) {
    err << "longemur-report: no figure drawn to " << fichier << ": no plot script\n";
    return issue_trace::Echec;
  }
  Temporaire temporaire = fichier_donnees(donnees);
  if (temporaire.vide()) {
    err << "longemur-report: no figure drawn to " << fichier
        << ": cannot write the temporary data file\n";
    return issue_trace::Echec;
  }
  // Beside the target, so that the rename stays on one file system; hidden,
  // with the target's extension, which tells matplotlib the format.
  const std::string extension = cible.extension().string();
  std::string modele = ".";
  modele += cible.filename().string();
  modele += ".XXXXXX";
  modele += extension;
  Temporaire figure = cree((parent / modele).string(), static_cast<int>(extension.size()));
  if (figure.vide()) {
    err << "longemur-report: no figure drawn to " << fichier
        << ": cannot create a temporary file in " << dossier << ": " << std::strerror(errno)
        << "\n";
    return issue_trace::Echec;
  }
  std::vector<std::string> commande = *choisi;
  commande.insert(commande.end(), {"-c", config.script, temporaire.chemin(), figure.chemin()});
  err.flush();
  const int s = lance(commande, false);
  if (s == interrompu) {
    temporaire.supprime();
    figure.supprime();
    signaux.termine();
  }
  temporaire.supprime();
  struct stat vu {};
  const bool ecrite =
      ::lstat(figure.chemin().c_str(), &vu) == 0 && S_ISREG(vu.st_mode) && vu.st_size > 0;
  if (s == 0 && ecrite) {
    // rename replaces whatever stands at the target, a symbolic link
    // included, and never writes through it.
    if (std::rename(figure.chemin().c_str(), fichier.c_str()) == 0) {
      figure.libere();
      return issue_trace::Faite;
    }
    err << "longemur-report: no figure drawn to " << fichier << ": cannot rename "
        << figure.chemin() << " to it: " << std::strerror(errno) << "\n";
    return issue_trace::Echec;
  }
  if (s == 0) {
    err << "longemur-report: no figure drawn to " << fichier << ": \"" << ligne_commande(commande)
        << "\" ended without writing it\n";
    return issue_trace::Echec;
  }
  if (s == statut_sans_matplotlib) return issue_trace::Dependance;
  err << "longemur-report: no figure drawn to " << fichier << ": \"" << ligne_commande(commande)
      << "\" failed"
      << (s >= 0 ? " with status " + std::to_string(s) : std::string(" (killed by a signal)"))
      << "\n";
  return issue_trace::Echec;
}

}  // namespace Main
