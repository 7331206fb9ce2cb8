// The Slurm job-array script of a sweep: array task i runs job i of the plan,
// the same plain longemur command that GNU parallel runs.
#include <sstream>

#include "sweep/balayage.hpp"

namespace Main {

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
                         const std::filesystem::path& dossier, const std::string& source) {
  std::ostringstream s;
  s << "#!/bin/bash\n"
    << "# Made by longemur-sweep from " << source << ": " << p.taches.size()
    << " jobs, one batch of 30 runs each;\n"
    << "# array task i runs job i below. Submit with: sbatch "
    << cite_shell((dossier / "sweep.sbatch").string()) << "\n"
    << "#SBATCH --job-name=longemur-sweep\n"
    << "#SBATCH --array=" << plages(a_faire) << "\n"
    << "#SBATCH --ntasks=1\n"
    << "#SBATCH --cpus-per-task=1\n";
  // A directive cannot be quoted: a folder with blanks leaves Slurm's own output where it is
  // submitted.
  if (const std::string o = (dossier / "slurm" / "%A_%a.txt").string();
      o.find_first_of(" \t") == std::string::npos)
    s << "#SBATCH --output=" << o << "\n";
  s << "set -eu\n"
    << "case \"${SLURM_ARRAY_TASK_ID:?submit with sbatch, or set SLURM_ARRAY_TASK_ID}\" in\n";
  for (const tache& t : p.taches)
    s << "  " << t.numero << ") exec " << commande_shell(t) << " ;;\n";
  s << "  *) echo \"longemur-sweep: no job $SLURM_ARRAY_TASK_ID in this sweep (0 to "
    << p.taches.size() - 1 << ")\" >&2; exit 2 ;;\n"
    << "esac\n";
  return s.str();
}

}  // namespace Main
