// How a sweep runs its jobs: the folder's lock, one lock per job, the count of
// jobs by state, one job run as an argument vector, and GNU parallel started
// as a child that dies with the sweep.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/taches.hpp"

namespace Balayage {

// The lock of a sweep's output folder, held from construction to destruction
// and by every process started meanwhile. Throws ErreurBalayage when another
// process holds it.
class Verrou {
 public:
  explicit Verrou(const std::filesystem::path& dossier);
  ~Verrou();
  Verrou(const Verrou&) = delete;
  Verrou& operator=(const Verrou&) = delete;

 private:
  int fd_ = -1;
};

// Whether some process holds the lock of the sweep's folder dossier (a .lock
// that is not a regular file is held by none).
bool en_marche(const std::filesystem::path& dossier);

// A job runs while a process holds the lock of its output file, from before
// its log is made anew to the end of its batch, wherever it was started (GNU
// parallel, a Slurm task, by hand): so two processes never write one log.
bool en_cours(const Tache& t);

// Whether job t's log is the opening of this job's batch (its configuration,
// unchanged since, its overrides and its seed), left by an attempt that
// stopped: then the job continues it (longemur --resume) rather than start
// again.
bool reprenable(const Tache& t);
// The command that continues job t's batch from its log and its output.
std::vector<std::string> commande_reprise(const Tache& t);

// Removes the log and the output left by an earlier attempt at job t, unless
// it is running (then returns false and leaves them) or can be continued.
bool libere(const Tache& t);

// Runs job t: takes the lock of its output file (refused when it is held),
// leaves a finished job as it is, continues a stopped one that can be
// continued (see reprenable), else removes its old log, then runs
// t.arguments (the experiment first) with no shell, its standard output sent
// to t.sortie. SIGINT, SIGTERM and SIGHUP are passed on to the batch, which
// also ends if this process dies. Returns the batch's exit status (128 plus
// the signal that ended it); throws ErreurBalayage when it cannot start.
int lance_tache(const Tache& t, std::ostream& err);

// The jobs of a plan by the state of their logs.
struct Compte {
  int finies = 0;
  int echouees = 0;     // ended on an error record, while the sweep runs
  int en_cours = 0;     // its output locked by the process running it
  int restantes = 0;    // no log yet, or one left by an attempt that stopped or failed
  int mesurees = 0;     // finished jobs whose log records their wall time
  double secondes = 0;  // the sum of those wall times
};
Compte compte_taches(const Plan& p, bool marche);
// "3 done, 2 running, 11 left", with "1 failed, " before "running" when some failed.
std::string texte_compte(const Compte& c);

// The time the jobs running and left will take, if each takes the mean wall
// time of the finished jobs that record one and as many run at a time as run
// now (one when none does): nothing when no finished job records its time or
// nothing is left.
std::optional<double> secondes_restantes(const Compte& c);
// That estimate in words, with what it rests on: "about 2:34 left at 1:05 a
// job, 2 at a time"; empty when there is none.
std::string texte_estimation(const Compte& c);

// Runs commande (GNU parallel, commande.front() an absolute path) with its
// standard input empty, calling chaque_seconde about once a second until it
// ends; what it writes on its standard output and error is given to message
// as it comes, in whole lines (the last one, if cut, at the end), so that the
// sweep's progress line is ended first. On SIGINT or SIGTERM, asks it to stop
// its jobs, says so through message and returns 128 plus the signal; if the
// sweep dies, it stops them too. Returns its exit status (the number of failed
// jobs, for GNU parallel). Throws ErreurBalayage when it cannot be started.
int lance_parallel(const std::vector<std::string>& commande,
                   const std::function<void()>& chaque_seconde,
                   const std::function<void(std::string_view)>& message);

}  // namespace Balayage
