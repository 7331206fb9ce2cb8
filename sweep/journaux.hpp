// The jobs' logs read back: a job's state, a finished job's runs, each log
// checked against the job it must be the batch of.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "experiment/lecture_journal.hpp"
#include "sweep/taches.hpp"

namespace Balayage {

// What a job's log says of it.
enum class EtatTache {
  Absente,     // no log
  Incomplete,  // a log without its closing record (still running, or stopped)
  Echouee,     // the batch ended on an error record
  Finie,       // the closing summary record is there
};

// The state of job t from the last line of its log alone (see
// etat_du_journal); with secondes, a finished job's wall time when its log
// records it. Throws ErreurBalayage when the log is not a regular file.
EtatTache etat(const Tache& t, std::optional<double>* secondes = nullptr);

// One run as its log records it.
struct BilanCourse {
  std::optional<int> succes;     // the generation of its optimal program, when found
  int generations = 0;           // generations printed
  bool borne = false;            // a bound of the run ended it
  std::vector<int> meilleurs{};  // the best score of each generation, when asked for
};

// One finished job as its log records it.
struct LotJournal {
  int nb_pgms = 0;                    // the population size the batch ran with
  std::uint64_t premiere_graine = 0;  // the seed of its run 0
  std::vector<BilanCourse> courses;
  double secondes_cpu = 0;  // the CPU time of the batch
};

// What the log of a job must record, from the sweep as it is now: the
// SHA-256 of the job's configuration file, its overrides, and the
// configuration read with them.
struct AttenduTache {
  std::string chemin;                   // the job's configuration file
  std::optional<std::string> sha256;    // empty when it cannot be read
  std::vector<std::string> surcharges;  // "KEY=VALUE", in the order of the command
  std::optional<Experience::ConfigurationLot> configuration;
  std::string erreur;  // why the configuration cannot be read now
};

// The expectations of every setting of p, each computed once.
class Attentes {
 public:
  Attentes(const Plan& p, const BalayageLu& b) : plan_(p), balayage_(b) {}
  const AttenduTache& de(const Tache& t);

 private:
  const Plan& plan_;
  const BalayageLu& balayage_;
  std::vector<std::optional<AttenduTache>> reglages_;
  std::vector<std::optional<std::optional<std::string>>> empreintes_;  // per grid
};

// Why the log whose opening record is e is not the batch of job t, in words
// naming the first difference (seed, configuration's SHA-256, overrides,
// parameters); empty when it is.
std::string desaccord_tache(const Tache& t, const AttenduTache& a,
                            const Experience::EnteteJournal& e);

// Reads a finished job's log, checked as every log is and against the job
// (desaccord_tache): a log of another configuration is never pooled; with
// scores, each run's best score of every generation too. Throws
// ErreurBalayage naming the file and the line.
LotJournal lire_lot_tache(const Tache& t, Attentes& attentes, bool scores = false);

// When dossier/logs holds logs named as batches of p's settings
// (NAME_bK_MARK.jsonl) that are none of p's jobs, what they are and why, in
// words, for the first of them: batches seeded otherwise (from the
// configuration's path as the sweep file spelled it, by an earlier
// longemur-sweep, or with another seed), or run on a configuration changed
// since. A table of p never reads them; run and slurm refuse to start beside
// them. Empty when there is none.
std::string journaux_anciens(const Plan& p, Attentes& attentes,
                             const std::filesystem::path& dossier);
LotJournal lire_lot_tache(const Tache& t, const AttenduTache& attendu, bool scores = false);

// Throws ErreurBalayage naming every finished job whose log is not the batch
// the job would run now (its configuration edited, or its log from another
// sweep), and what to do; nothing when there is none.
void refuse_journaux_etrangers(const Plan& p, Attentes& attentes);

}  // namespace Balayage
