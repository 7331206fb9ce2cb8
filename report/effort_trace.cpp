// Drawing the effort figure: the data go to a temporary JSON file and the
// plot script compiled into the executable draws it with matplotlib, run by
// an interpreter whose path was fixed at build time, isolated from the
// environment (-I) and without a shell. The data and the figure are written
// in a private temporary folder, and the figure installed at its target by
// the writer of every output; the folder goes away on every way out, an
// interrupting signal included.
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
#include <optional>
#include <utility>

#include "commun/python.hpp"
#include "platform/dossier_temporaire.hpp"
#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"
#include "report/effort.hpp"

extern char** environ;

namespace Rapport {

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
  for (;;) {
    if (signal_recu != 0 && !arrete) {
      ::kill(pid, SIGTERM);
      arrete = true;
    }
    if (waitpid(pid, &statut, 0) >= 0) break;
    if (errno != EINTR) return statut_signal;
  }
  if (signal_recu != 0) return interrompu;
  if (!WIFEXITED(statut)) return statut_signal;
  // 127 is what a launcher (env, a shell) gives for a missing program.
  return WEXITSTATUS(statut) == 127 ? non_trouve : WEXITSTATUS(statut);
}

// The command as a message shows it: the script's text stands as its name.
std::string ligne_commande(const std::vector<std::string>& c, const std::string& nom_script) {
  std::string s;
  bool script = false;
  for (const std::string& a : c) {
    s += (s.empty() ? "" : " ") + (script ? "<" + nom_script + ">" : a);
    script = a == "-c";
  }
  return s;
}

// The most bytes of a figure read back from the script: far more than any
// figure of a batch takes.
constexpr std::size_t max_octets_figure = std::size_t{256} << 20;

// Writes texte to a new file at chemin (never an existing one, never through a
// link); false when it cannot.
bool ecrit_nouveau(const std::filesystem::path& chemin, const std::string& texte) {
  const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t ecrit = 0;
  while (ecrit < texte.size()) {
    const ssize_t n = ::write(fd, texte.data() + ecrit, texte.size() - ecrit);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    ecrit += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0;
}

}  // namespace

TraceConfig::TraceConfig()
    : script(script_trace()), interpretes{{std::string(Commun::interprete_python()), "-I"}} {}

namespace {

// The first interpreter of config that imports matplotlib, or null; vu tells
// whether any of them could be run at all.
const std::vector<std::string>* choisit_interprete(const TraceConfig& config, SignauxNotes& signaux,
                                                   bool& vu) {
  for (const auto& interprete : config.interpretes) {
    std::vector<std::string> sonde = interprete;
    sonde.insert(sonde.end(), {"-c", "import matplotlib"});
    const int s = lance(sonde, true);
    if (s == interrompu) signaux.termine();
    if (s == non_trouve) continue;
    vu = true;
    if (s == 0) return &interprete;
  }
  return nullptr;
}

// Runs the plot script with interprete on donnees in a private folder and
// reads the figure back into figure; non prefixes every message.
IssueTrace trace_prive(const TraceConfig& config, const std::vector<std::string>& interprete,
                       const std::string& donnees, const std::string& extension,
                       const std::string& non, SignauxNotes& signaux, std::string& figure,
                       std::ostream& err) {
  // The data and the figure go to a folder of this process's own, whoever
  // else writes in the temporary folder; the figure is then installed where
  // it was asked by the writer of every output.
  std::optional<Plateforme::DossierTemporaire> prive;
  try {
    prive.emplace("longemur-report");
  } catch (const Plateforme::ErreurSortie& e) {
    err << non << e.what() << "\n";
    return IssueTrace::Echec;
  }
  const std::filesystem::path donnees_json = prive->chemin() / "data.json";
  // The figure's extension tells matplotlib the format.
  const std::string nom_figure = "figure" + extension;
  if (!ecrit_nouveau(donnees_json, donnees)) {
    err << non << "cannot write the temporary data file in " << prive->chemin().string() << ": "
        << std::strerror(errno) << "\n";
    return IssueTrace::Echec;
  }
  std::vector<std::string> commande = interprete;
  commande.insert(commande.end(), {"-c", config.script, donnees_json.string(),
                                   (prive->chemin() / nom_figure).string()});
  err.flush();
  const int s = lance(commande, false);
  if (s == interrompu) {
    prive->supprime();
    signaux.termine();
  }
  if (s == 0) {
    if (std::optional<std::string> lu = prive->lit(nom_figure, max_octets_figure);
        lu && !lu->empty()) {
      figure = std::move(*lu);
      return IssueTrace::Faite;
    }
    err << non << "\"" << ligne_commande(commande, config.nom_script)
        << "\" ended without writing it\n";
    return IssueTrace::Echec;
  }
  if (s == statut_sans_matplotlib) return IssueTrace::Dependance;
  err << non << "\"" << ligne_commande(commande, config.nom_script) << "\" failed"
      << (s >= 0 ? " with status " + std::to_string(s) : std::string(" (killed by a signal)"))
      << "\n";
  return IssueTrace::Echec;
}

}  // namespace

IssueTrace dessine(const TraceConfig& config, const std::string& donnees,
                   const std::string& extension, const std::string& nom, std::string& figure,
                   std::ostream& err) {
  const std::string non = config.programme + ": no figure drawn to " + nom + ": ";
  const std::string paquet =
      "install the package python3-matplotlib (apt-get install python3-matplotlib)";
  SignauxNotes signaux;
  bool python_vu = false;
  const std::vector<std::string>* choisi = choisit_interprete(config, signaux, python_vu);
  if (choisi == nullptr) {
    err << non
        << (python_vu ? "matplotlib cannot be imported by python3" : "python3 cannot be found")
        << "; " << paquet << "\n";
    return IssueTrace::Dependance;
  }
  if (config.script.empty()) {
    err << non << "no plot script\n";
    return IssueTrace::Echec;
  }
  return trace_prive(config, *choisi, donnees, extension, non, signaux, figure, err);
}

namespace {

// For a figure file that does not exist yet, its folder and the cause when
// that folder cannot be written (missing, say): the figure cannot be drawn.
std::optional<std::pair<std::string, int>> dossier_interdit(const std::string& fichier) {
  const std::filesystem::path parent = std::filesystem::path(fichier).parent_path();
  const std::string dossier = parent.empty() ? std::string(".") : parent.string();
  struct stat vu {};
  if (::lstat(fichier.c_str(), &vu) == 0 || ::access(dossier.c_str(), W_OK) == 0) return {};
  return std::pair{dossier, errno};
}

}  // namespace

IssueTrace trace(const TraceConfig& config, const std::string& donnees, const std::string& fichier,
                 std::ostream& err, const Plateforme::Entrees& entrees,
                 const Plateforme::Garde& garde, std::string* figure) {
  const std::string nom = Plateforme::nom_affichable(fichier);
  // A new figure in a folder that cannot be written is refused before Python
  // is started.
  const std::filesystem::path cible(fichier);
  if (const auto dossier = dossier_interdit(fichier)) {
    err << config.programme << ": no figure drawn to " << nom << ": cannot write in "
        << Plateforme::nom_affichable(dossier->first) << ": " << std::strerror(dossier->second)
        << "\n";
    return IssueTrace::Echec;
  }
  std::string texte;
  const IssueTrace t = dessine(config, donnees, cible.extension().string(), nom, texte, err);
  if (t != IssueTrace::Faite) return t;
  {
    // A FIFO's reader is waited for as the script was: a signal meanwhile
    // ends the process by that signal.
    SignauxNotes signaux;
    try {
      Plateforme::ecrit_fichier(cible, texte, entrees, garde);
    } catch (const Plateforme::ErreurSortie& e) {
      if (signal_recu != 0) signaux.termine();
      err << config.programme << ": no figure drawn to " << nom << ": " << e.what() << "\n";
      return IssueTrace::Echec;
    }
  }
  if (figure != nullptr) *figure = std::move(texte);
  return IssueTrace::Faite;
}

}  // namespace Rapport
