// A sweep on a Slurm cluster: the jobs left shared out among at most so many
// array tasks, and the scheduler options written as #SBATCH directives,
// quoted as sbatch reads them and checked by reading them back.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/taches.hpp"

namespace Balayage {

// Array tasks when --tasks is not given: within Slurm's default MaxArraySize
// (1001: indices 0 to 1000).
inline constexpr int taches_slurm_defaut = 1000;

// The jobs of each array task: with T = min(taches, a_faire.size()) tasks,
// task t runs a_faire[t], a_faire[t + T], a_faire[t + 2T], ... in that order.
// Requires taches >= 1.
std::vector<std::vector<int>> repartition(std::span<const int> a_faire, int taches);

// The memory a job asks Slurm for when no --sbatch option sets it, in MiB:
// the bound of one batch (a run at a time) with room for the process itself.
long long memoire_tache_mio();

// Checks one --sbatch value, one sbatch option as sbatch takes it on its
// command line ("--partition=short", "-pshort"): it starts with '-', its
// name holds no blank, it holds no control character other than a tab (a
// line feed would end the directive and start a line of the script), and it
// is not --array, which the script sets (with --tasks and --throttle). Throws ErreurOptions saying
// why.
void exige_option_sbatch(const std::string& option);

// Whether one of options sets the job's memory (--mem, --mem-per-cpu,
// --mem-per-gpu), which then replaces the default.
bool fixe_memoire(std::span<const std::string> options);

// The "#SBATCH ..." line (without its line feed) that gives sbatch option
// unchanged: as it is when it holds only characters sbatch takes literally,
// else in double quotes with '\' and '"' escaped by '\'. The line is read back
// as sbatch reads it; throws ErreurBalayage when it would not give option.
std::string directive_sbatch(const std::string& option);

// What the Slurm script is made with besides the plan: the most array tasks,
// and sbatch options, each checked by exige_option_sbatch.
struct OptionsSlurm {
  int taches = taches_slurm_defaut;
  std::optional<int> simultanees;  // the array's "%N": at most N tasks running at once (N >= 1)
  std::vector<std::string> sbatch;
};

// The Slurm job-array script of p. The jobs of a_faire (those not finished,
// a non-empty list) are shared out as repartition does among the array's
// tasks, numbered from 0; task t runs its jobs one after another, each as
// "balayage job DIR N --record identite" (job N of the job list of identity
// identite in dossier), goes on past a job that fails and ends with status 1
// then. The directives are the job's name, the array (with "%N" when
// o.simultanees is N; throws ErreurBalayage unless N >= 1), one task of one CPU,
// the memory (memoire_tache_mio MiB unless an option sets it), Slurm's output
// in dossier/slurm when its path may be written as a directive, then
// o.sbatch in order, which may override them. Every path is quoted for bash
// and read back, every option for sbatch; a path with a control character is
// refused (ErreurBalayage).
std::string script_slurm(const Plan& p, std::span<const int> a_faire,
                         const std::filesystem::path& dossier, const std::string& source,
                         const std::string& balayage, const std::string& identite,
                         const OptionsSlurm& o = {});

// The arguments sbatch takes from what follows "#SBATCH" on a line: words
// separated by blanks, quotes ('...' or "...") grouping characters, '\'
// taking the next character literally, and an unquoted '#' starting a
// comment. Throws ErreurBalayage on an unmatched quote.
std::vector<std::string> lit_directive_sbatch(std::string_view reste);

}  // namespace Balayage
