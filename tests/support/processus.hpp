// Test helpers: run an executable as a child process and collect what it
// writes, and a throwaway working directory with files written into it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Soutien {

// What a finished child process left behind.
struct Issue {
  int statut = -1;      // exit status when it exited normally, else -1
  int signal = 0;       // the signal that killed it, else 0
  std::string sortie;   // everything it wrote to standard output
  std::string erreur;   // everything it wrote to standard error
  bool expire = false;  // killed because it outlived its time limit
  // Its peak resident memory, in KiB. It counts the test process's own pages
  // at the fork, so compare it with memoire_parent_ko + the bound.
  long memoire_max_ko = 0;
  long memoire_parent_ko = 0;  // the test process's resident memory when it started the child
};

// Runs executable with arguments (argv[1]...) in the directory repertoire,
// without a shell; standard input is entree when given, else empty (closed).
// Waits for the end of the child, killing it past the time limit of
// SortieEnfant (120 s). Throws std::runtime_error when the child
// cannot be started (fork, chdir or exec failing).
Issue lance(const std::string& executable, const std::vector<std::string>& arguments,
            const std::filesystem::path& repertoire,
            const std::optional<std::string>& entree = std::nullopt);

// Where lance_avec sends the child's standard output, instead of a pipe read to its end.
struct SortieEnfant {
  std::optional<std::filesystem::path>
      fichier;  // opened for writing (e.g. /dev/full); sortie stays empty
  std::optional<std::size_t>
      lignes;                   // the pipe is closed after this many lines, as `| head -n N` does
  bool sigpipe_ignore = false;  // the child starts with SIGPIPE ignored (EPIPE on a closed pipe)
  std::optional<std::filesystem::path> fichier_erreur;  // standard error opened for writing there
                                                        // (e.g. /dev/full); erreur stays empty
  // Once standard output holds this many lines, the child is sent signal_envoye.
  std::optional<std::size_t> signal_apres_lignes;
  int signal_envoye = 0;
  // The child is killed (SIGKILL, expire set) when it runs longer than this.
  int delai_secondes = 120;
};

// lance, with standard output as sortie says.
Issue lance_avec(const std::string& executable, const std::vector<std::string>& arguments,
                 const std::filesystem::path& repertoire, const SortieEnfant& sortie,
                 const std::optional<std::string>& entree = std::nullopt);

// Starts argv (argv[0] the executable's path) in the background, without a
// shell, its standard streams on /dev/null, in repertoire when given (else in
// this process's working directory), with environnement's "NAME=value"
// entries added to this process's environment. Returns the child's process id,
// which the caller stops and waits for; throws std::runtime_error when fork
// fails. A child that cannot start exits with status 127.
pid_t demarre(const std::vector<std::string>& argv,
              const std::optional<std::filesystem::path>& repertoire = std::nullopt,
              const std::vector<std::string>& environnement = {});

// Calls condition every 50 ms until it holds or delai has passed; whether it held.
bool attend(const std::function<bool()>& condition, std::chrono::milliseconds delai);

// A fresh directory under the system's temporary directory, removed with
// everything inside it when the object is destroyed.
class RepertoireTemporaire {
 public:
  RepertoireTemporaire();
  ~RepertoireTemporaire();
  RepertoireTemporaire(const RepertoireTemporaire&) = delete;
  RepertoireTemporaire& operator=(const RepertoireTemporaire&) = delete;

  // The directory itself.
  const std::filesystem::path& chemin() const { return chemin_; }

  // Writes contenu, byte for byte, to nom (relative to the directory;
  // sub-directories are created) and returns its full path.
  std::filesystem::path ecrit(const std::string& nom, std::string_view contenu) const;

  // The whole content of nom (relative to the directory). Throws
  // std::runtime_error when it cannot be read.
  std::string lit(const std::string& nom) const;

 private:
  std::filesystem::path chemin_;
};

}  // namespace Soutien
