// The Slurm job-array script of a sweep: array task i runs job i of the
// sweep's job list through longemur-sweep's own fixed command, so that only a
// number, never shell text from a path, tells a task what to run.
#include <sstream>

#include "sweep/balayage.hpp"
#include "sweep/dossier.hpp"
#include "sweep/liste_taches.hpp"

namespace Main {

namespace {

// arg quoted for bash, and read back as bash reads it: a path that would not
// come back unchanged is refused.
std::string mot_bash(const std::string& arg, std::string_view quoi) {
  refuse_controles(arg, quoi);
  const std::string mot = cite_shell(arg);
  if (decite_shell(mot) != arg)
    throw ErreurBalayage(std::string(quoi) + " " + montre(arg) + " cannot be quoted for bash");
  return mot;
}

}  // namespace

std::string plages(std::span<const int> indices) {
  std::string s;
  for (std::size_t i = 0; i < indices.size();) {
    std::size_t j = i;
    while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1) ++j;
    if (!s.empty()) s += ',';
    s += std::to_string(indices[i]);
    if (j > i) {
      s += '-';
      s += std::to_string(indices[j]);
    }
    i = j + 1;
  }
  return s;
}

std::string script_slurm(const plan& p, std::span<const int> a_faire,
                         const std::filesystem::path& dossier, const std::string& source,
                         const std::string& balayage, const std::string& identite) {
  if (identite.size() != 16 || identite.find_first_not_of("0123456789abcdef") != std::string::npos)
    throw ErreurBalayage("not a job list's identity: " + montre(identite));
  std::ostringstream s;
  s << "#!/bin/bash\n"
    << "# Made by longemur-sweep from " << mot_bash(source, "the sweep file") << ": "
    << p.taches.size() << " jobs, one batch of 30 runs each;\n"
    << "# array task i runs job i of the job list "
    << mot_bash((dossier / nom_liste).string(), "the sweep folder") << ".\n"
    << "# Submit with: sbatch " << mot_bash((dossier / "sweep.sbatch").string(), "the sweep folder")
    << "\n"
    << "#SBATCH --job-name=longemur-sweep\n"
    << "#SBATCH --array=" << plages(a_faire) << "\n"
    << "#SBATCH --ntasks=1\n"
    << "#SBATCH --cpus-per-task=1\n";
  // A directive is not read as a shell reads a line, and Slurm expands "%" in
  // it: a folder with any other character leaves Slurm's own output where the
  // script is submitted.
  if (const std::string o = (dossier / "slurm" / "%A_%a.txt").string();
      o.substr(0, o.size() - 9)
          .find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnop"
                             "qrstuvwxyz0123456789_./=:,+-@") == std::string::npos)
    s << "#SBATCH --output=" << o << "\n";
  s << "set -eu\n"
    << "exec " << mot_bash(balayage, "longemur-sweep's path") << " job "
    << mot_bash(dossier.string(), "the sweep folder")
    << " \"${SLURM_ARRAY_TASK_ID:?submit with sbatch, or set SLURM_ARRAY_TASK_ID}\" --record "
    << identite << "\n";
  return s.str();
}

}  // namespace Main
