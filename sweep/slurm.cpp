// The Slurm job-array script of a sweep: each array task runs its share of the
// jobs left, one after another, each through longemur-sweep's own fixed
// command, so that only a number, never shell text from a path, tells a task
// what to run.
#include <sstream>

#include "sweep/dossier.hpp"
#include "sweep/grappe.hpp"
#include "sweep/liste_taches.hpp"
#include "sweep/taches.hpp"

namespace Balayage {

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

// The script's opening comments and its #SBATCH directives, the user's options last.
void ecrit_entete_slurm(std::ostream& s, const Plan& p, const std::filesystem::path& dossier,
                        const std::string& source, const std::string& tableau,
                        const OptionsSlurm& o) {
  s << "#!/bin/bash\n"
    << "# Made by longemur-sweep from " << mot_bash(source, "the sweep file") << ": "
    << p.taches.size() << " jobs, one batch" << courses_des_lots(p) << ";\n"
    << "# array task t runs the jobs listed for it below, one after another, of the job list\n"
    << "# " << mot_bash((dossier / nom_liste).string(), "the sweep folder") << ".\n"
    << "# Submit with: sbatch " << mot_bash((dossier / "sweep.sbatch").string(), "the sweep folder")
    << "\n"
    << "#SBATCH --job-name=longemur-sweep\n"
    << directive_sbatch(tableau) << "\n"
    << "#SBATCH --ntasks=1\n"
    << "#SBATCH --cpus-per-task=1\n"
    // A minute before the time limit the script gets SIGTERM and passes it on:
    // the batch ends its output on whole lines, and the next submission
    // continues it from its log.
    << "#SBATCH --signal=B:TERM@60\n";
  if (!fixe_memoire(o.sbatch)) s << "#SBATCH --mem=" << memoire_tache_mio() << "M\n";
  // A directive is not read as a shell reads a line, and Slurm expands "%" in
  // it: a folder with any other character leaves Slurm's own output where the
  // script is submitted.
  if (const std::string sortie = (dossier / "slurm" / "%A_%a.txt").string();
      sortie.substr(0, sortie.size() - 9)
          .find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnop"
                             "qrstuvwxyz0123456789_./=:,+-@") == std::string::npos)
    s << "#SBATCH --output=" << sortie << "\n";
  // The user's options last: sbatch takes the last of an option given twice.
  for (const std::string& option : o.sbatch) {
    exige_option_sbatch(option);
    s << directive_sbatch(option) << "\n";
  }
}

// The script's body: array task t runs its jobs (taches[t]) one after another,
// passing SIGTERM on to the one running.
void ecrit_corps_slurm(std::ostream& s, const std::vector<std::vector<int>>& taches,
                       const std::filesystem::path& dossier, const std::string& balayage,
                       const std::string& identite) {
  s << "set -eu\n"
    << "case \"${SLURM_ARRAY_TASK_ID:?submit with sbatch, or set SLURM_ARRAY_TASK_ID}\" in\n";
  for (std::size_t t = 0; t < taches.size(); ++t) {
    s << "  " << t << ") jobs='";
    for (std::size_t k = 0; k < taches[t].size(); ++k) s << (k ? " " : "") << taches[t][k];
    s << "' ;;\n";
  }
  s << "  *) echo \"longemur-sweep: no task $SLURM_ARRAY_TASK_ID in this array (0 to "
    << taches.size() - 1 << ")\" >&2; exit 2 ;;\n"
    << "esac\n"
    << "status=0\n"
    << "arret=\n"
    << "enfant=\n"
    << "trap 'arret=1; if [ -n \"$enfant\" ]; then kill -TERM \"$enfant\" 2>/dev/null || :; fi' "
       "TERM\n"
    << "for job in $jobs; do\n"
    << "  [ -z \"$arret\" ] || break\n"
    << "  " << mot_bash(balayage, "longemur-sweep's path") << " job "
    << mot_bash(dossier.string(), "the sweep folder") << " \"$job\" --record " << identite << " &\n"
    << "  enfant=$!\n"
    // wait returns early when the trap runs: wait again until the job has ended.
    << "  while :; do\n"
    << "    wait \"$enfant\" && code=0 || code=$?\n"
    << "    kill -0 \"$enfant\" 2>/dev/null || break\n"
    << "  done\n"
    << "  enfant=\n"
    << "  [ \"$code\" -eq 0 ] || status=1\n"
    << "done\n"
    << "exit \"$status\"\n";
}

}  // namespace

std::string script_slurm(const Plan& p, std::span<const int> a_faire,
                         const std::filesystem::path& dossier, const std::string& source,
                         const std::string& balayage, const std::string& identite,
                         const OptionsSlurm& o) {
  if (identite.size() != 16 || identite.find_first_not_of("0123456789abcdef") != std::string::npos)
    throw ErreurBalayage("not a job list's identity: " + montre(identite));
  const std::vector<std::vector<int>> taches = repartition(a_faire, o.taches);
  if (o.simultanees && *o.simultanees < 1)
    throw ErreurBalayage("the array's throttle must be at least 1 task at a time, got " +
                         std::to_string(*o.simultanees));
  // "%N" bounds the tasks running at once; written as every option is, and read back.
  std::string tableau = "--array=0";
  if (taches.size() > 1) tableau.append("-").append(std::to_string(taches.size() - 1));
  if (o.simultanees) tableau.append("%").append(std::to_string(*o.simultanees));
  std::ostringstream s;
  ecrit_entete_slurm(s, p, dossier, source, tableau, o);
  ecrit_corps_slurm(s, taches, dossier, balayage, identite);
  return s.str();
}

}  // namespace Balayage
