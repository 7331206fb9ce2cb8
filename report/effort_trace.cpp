// Drawing the effort figure: the data go to a temporary JSON file and a
// Python script draws it with matplotlib, run directly (no shell).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "report/effort.hpp"

extern char** environ;

namespace Main {

namespace {

constexpr int non_trouve = -1;     // the interpreter could not be started
constexpr int statut_signal = -2;  // the child was killed by a signal
// The script's status when it cannot import matplotlib.
constexpr int statut_sans_matplotlib = 3;

// Runs commande (argv[0] searched in PATH) with standard input from
// /dev/null; its output is discarded when muet, else sent to standard error
// so that it never mixes with the table. Returns its exit status.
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
  const int e = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (e != 0) return non_trouve;
  int statut = 0;
  while (waitpid(pid, &statut, 0) < 0) {
    if (errno != EINTR) return statut_signal;
  }
  if (!WIFEXITED(statut)) return statut_signal;
  // 127 is what a shell or a launcher (pyenv shims) gives for a missing program.
  return WEXITSTATUS(statut) == 127 ? non_trouve : WEXITSTATUS(statut);
}

std::string ligne_commande(const std::vector<std::string>& c) {
  std::string s;
  for (const std::string& a : c) s += (s.empty() ? "" : " ") + a;
  return s;
}

// A temporary file holding texte; empty path when it cannot be written.
std::filesystem::path fichier_temporaire(const std::string& texte) {
  std::error_code ec;
  const std::filesystem::path dossier = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  std::string modele = (dossier / "longemur-report-XXXXXX.json").string();
  const int fd = mkstemps(modele.data(), 5);
  if (fd < 0) return {};
  std::size_t ecrit = 0;
  while (ecrit < texte.size()) {
    const ssize_t n = ::write(fd, texte.data() + ecrit, texte.size() - ecrit);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      std::filesystem::remove(modele, ec);
      return {};
    }
    ecrit += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return modele;
}

}  // namespace

std::string cherche_script_trace(const std::filesystem::path& executable) {
  const std::filesystem::path dossier = executable.parent_path();
  const std::filesystem::path candidats[] = {
      dossier / "longemur_plot.py",
      dossier / ".." / "scripts" / "longemur_plot.py",
      dossier / ".." / "share" / "longemur" / "longemur_plot.py",
  };
  for (const auto& c : candidats) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(c, ec)) return std::filesystem::weakly_canonical(c, ec);
  }
  return {};
}

issue_trace trace(const trace_config& config, const std::string& donnees,
                  const std::string& fichier, std::ostream& err) {
  // A figure that cannot be written is refused before Python is started.
  const std::filesystem::path parent = std::filesystem::path(fichier).parent_path();
  const std::string dossier = parent.empty() ? std::string(".") : parent.string();
  if (::access(dossier.c_str(), W_OK) != 0) {
    err << "longemur-report: no figure drawn to " << fichier << ": cannot write in " << dossier
        << ": " << std::strerror(errno) << "\n";
    return issue_trace::Echec;
  }
  const std::string paquet =
      "install the package python3-matplotlib (apt-get install python3-matplotlib)";
  bool python_vu = false;
  const std::vector<std::string>* choisi = nullptr;
  for (const auto& interprete : config.interpretes) {
    std::vector<std::string> essai = interprete;
    essai.insert(essai.end(), {"-c", "import matplotlib"});
    const int s = lance(essai, true);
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
  std::error_code ec;
  if (config.script.empty() || !std::filesystem::is_regular_file(config.script, ec)) {
    err << "longemur-report: no figure drawn to " << fichier
        << ": the plot script longemur_plot.py was not found"
        << (config.script.empty() ? std::string(" (looked next to the executable, in "
                                                "../scripts and ../share/longemur)")
                                  : " at " + config.script)
        << "\n";
    return issue_trace::Echec;
  }
  const std::filesystem::path temporaire = fichier_temporaire(donnees);
  if (temporaire.empty()) {
    err << "longemur-report: no figure drawn to " << fichier
        << ": cannot write the temporary data file\n";
    return issue_trace::Echec;
  }
  std::vector<std::string> commande = *choisi;
  commande.insert(commande.end(), {config.script, temporaire.string(), fichier});
  err.flush();
  const int s = lance(commande, false);
  std::filesystem::remove(temporaire, ec);
  if (s == 0 && std::filesystem::is_regular_file(fichier, ec)) return issue_trace::Faite;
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
