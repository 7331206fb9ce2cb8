// Parameter studies (longemur-sweep): a sweep file names a base configuration
// (or several grids), the values of header fields and a number of batches per
// setting; every batch of every setting is one job, a plain longemur command
// with its own seed and its own log. The jobs are handed out by number, from
// the sweep's job list, through GNU parallel, on this machine or over ssh, or
// from a Slurm job array; the results table is read back from the logs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "commun/refus.hpp"
#include "experiment/lecture_journal.hpp"
#include "platform/fichier.hpp"
#include "report/comparaison.hpp"
#include "report/statistiques.hpp"

namespace Balayage {

// The sweep's name, which opens each of its messages on standard error.
inline constexpr std::string_view nom_balayage = "longemur-sweep";

// A sweep file, a folder, a log or a job that cannot be used, a refusal of
// the sweep (status 2); the message names the file, the line when there is
// one, and what was expected.
class ErreurBalayage : public Commun::Refus {
 public:
  explicit ErreurBalayage(const std::string& message) : Commun::Refus(message) {}
};

// The most jobs one sweep makes, batches per setting and values per field.
inline constexpr int max_taches = 10'000;
inline constexpr int max_lots = 1'000;
inline constexpr int max_valeurs = 1'000;

// One header field and the values it takes: one value sets it for every
// setting, several make it a varied field of the sweep.
struct ChampBalaye {
  std::string cle;           // a --set key ("pgms")
  std::vector<int> valeurs;  // in the order written
  int ligne = 0;             // its line in the sweep file
};

// One configuration file of the sweep, with the name its settings show.
struct GrilleBalayee {
  std::string chemin;            // as written in the sweep file
  std::filesystem::path absolu;  // resolved from the sweep file's folder
  std::string nom;               // unique within the sweep: its folder name for a file
                                 // named "configuration", else its stem
  int ligne = 0;                 // its line in the sweep file
};

// What a sweep file says.
struct BalayageLu {
  std::filesystem::path fichier;       // the sweep file itself
  std::vector<GrilleBalayee> grilles;  // at least one; several are a varied dimension
  std::vector<ChampBalaye> champs;     // in the order of the header lines
  int lots = 1;                        // batches per setting
  std::uint64_t graine = 0;            // mixed into every job's seed
};

// Reads a sweep file: "#" at the start of a line or after a blank starts a
// comment (so a path may hold "#" elsewhere); each other line is "NAME: VALUE":
//   config: PATH        a configuration file, relative to the sweep file's
//                       folder; repeated for several grids; its canonical path
//                       may not hold a control character
//   batches: N          batches per setting (1 to max_lots; default 1)
//   seed: S             64-bit, decimal or 0x-hex (default 0)
//   KEY: V1 V2 ...      a --set key and its values, each an integer or a
//                       range A..B or A..B/STEP; every value is checked as
//                       --set checks it
// Throws ErreurBalayage naming the line.
BalayageLu lire_balayage(const std::filesystem::path& fichier);
BalayageLu lire_balayage_texte(std::string_view texte, const std::filesystem::path& fichier);

// One setting: a grid and one value per field.
struct Reglage {
  std::size_t grille = 0;                            // index in balayage::grilles
  std::vector<std::pair<std::string, int>> valeurs;  // every field, in header order
  std::string nom;  // the varied values, "pgms=100_participants=3" ("base" when none)
};

// One job: one batch of one setting.
struct Tache {
  int numero = 0;                      // its index in the sweep's job list, from 0
  std::size_t reglage = 0;             // index in the settings
  int lot = 0;                         // the batch of that setting, from 0
  std::uint64_t graine = 0;            // --seed of the batch: its runs take graine to graine + 29
  std::filesystem::path journal;       // --log
  std::filesystem::path sortie;        // what the batch prints
  std::vector<std::string> arguments;  // the longemur command, executable first
};

// The settings and jobs of a sweep whose files go to dossier.
struct Plan {
  std::vector<Reglage>
      reglages;               // grids first, then the fields in header order, varied fastest last
  std::vector<Tache> taches;  // setting by setting, batches in order
  std::vector<std::string>
      varies;  // the varied dimensions: "config" first when several grids, then keys
};

// The seed of batch lot of a setting: a 64-bit mix of the sweep's seed and of
// identite, the setting's grid content (its SHA-256) and values, plus 30 per
// batch (nb_courses per batch when the setting makes more runs a batch), so
// that a setting's seeds stay the same when other settings are added to the
// sweep or removed, and whatever path names its configuration, and its
// batches never share a run seed.
std::uint64_t graine_tache(std::uint64_t graine, std::string_view identite, int lot,
                           int nb_courses = 30);
// The runs a batch of setting r makes: its "runs" value, else 30.
int courses_par_lot(const Reglage& r);
// How many runs the batches of p make, as the table's first line says it:
// " of 30 runs each", " of 10 runs each" or " of the runs each setting sets".
std::string courses_des_lots(const Plan& p);

// Every setting and job of b. longemur is the executable the jobs run;
// dossier receives the logs. Throws ErreurBalayage past max_taches jobs, or
// when a grid's file cannot be read (its content seeds the jobs).
Plan planifie(const BalayageLu& b, const std::string& longemur,
              const std::filesystem::path& dossier);

// Reads each setting's configuration with its values as its batches will
// (the experiment's own reader), so that a sweep refuses a setting before any
// job starts. Throws ErreurBalayage naming the sweep file's line (the first
// value that makes the setting fail, else its config line), the setting and
// the configuration's message.
void verifie_reglages(const BalayageLu& b, const Plan& p);

// The job's command for a POSIX shell, every argument quoted so that no path
// or value changes what the command does, standard output sent to its file.
std::string commande_shell(const Tache& t);

// arg quoted for a POSIX shell ('...' with embedded quotes escaped).
std::string cite_shell(std::string_view arg);
// A word as cite_shell writes it, read back; nothing when it is not one.
std::optional<std::string> decite_shell(std::string_view mot);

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

// The Slurm job-array script of a plan: script_slurm in sweep/grappe.hpp.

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

// One row of the results: one setting over its finished batches.
struct LigneResultat {
  std::size_t reglage = 0;
  int lots = 0;  // finished batches
  int courses = 0;
  int succes = 0;
  double taux = 0;                           // succes / runs
  Rapport::Intervalle ic;                    // 95% Wilson interval of the rate
  std::optional<double> generation_moyenne;  // of the successful runs (generation 0 included)
  std::optional<std::uint64_t> effort_min;   // least I(M,i,z) over the generations, z = 0.99
  std::optional<int> generation_effort;      // where it is reached (earliest on ties)
  double secondes_cpu = 0;
};

// The row of setting reglage from its finished batches (at least one).
LigneResultat resultat(std::size_t reglage, std::span<const LotJournal> lots);

// The sample of setting nom over its finished batches (at least one), for the comparison.
Rapport::Echantillon echantillon_reglage(std::string nom, std::span<const LotJournal> lots);

// The value of each varied dimension (Plan::varies) of setting r, as the
// table shows it.
std::vector<std::string> colonnes(const Plan& p, const BalayageLu& b, const Reglage& r);

// longemur-sweep export: runs.csv and generations.csv in dossier (which must
// exist), one row per run and per generation of every finished job of p, its
// log checked as the table checks it; never over one of entrees_table(p, b).
// Throws ErreurBalayage.
void exporte(const Plan& p, const BalayageLu& b, Attentes& attentes,
             const std::filesystem::path& dossier);

// The results table: a comment line, then one line per row with the varied
// dimensions first; settings without a finished batch show "-".
void imprime_table(std::ostream& out, const Plan& p, const BalayageLu& b,
                   std::span<const std::optional<LigneResultat>> lignes);
// The cells of the text table: its header, then one row per setting.
std::vector<std::vector<std::string>> cellules_table(
    const Plan& p, const BalayageLu& b, std::span<const std::optional<LigneResultat>> lignes);
// The same as CSV, with a header line.
void imprime_csv(std::ostream& out, const Plan& p, const BalayageLu& b,
                 std::span<const std::optional<LigneResultat>> lignes);
// The figure's data as JSON: the varied dimensions and one point per row.
std::string donnees_figure(const Plan& p, const BalayageLu& b,
                           std::span<const std::optional<LigneResultat>> lignes);

// Where longemur-sweep finds the programs it runs, all fixed when it is built.
struct Environnement {
  std::string longemur;  // the experiment executable the jobs run
  std::string balayage;  // longemur-sweep itself, which GNU parallel and Slurm run for each job
  std::string parallel;  // GNU parallel
  std::string python;    // the interpreter that draws the figure, run isolated (-I)
  std::string script;    // the figure script's text, run with python -I -c
};

// The environment of the running longemur-sweep: the experiment and the sweep
// installed beside it (in the folder the kernel gives for the running
// executable), else longemur and balayage, where the build made them; GNU
// parallel as given, the build's Python (commun/python.hpp) and the
// compiled-in figure script.
Environnement environnement_installe(const std::string& longemur, const std::string& balayage,
                                     const std::string& parallel);

// What the table's outputs (table --csv, --plot) must never replace: the
// sweep file, its configurations, and every job's log and output.
Plateforme::Entrees entrees_table(const Plan& p, const BalayageLu& b);

// Writes the table's CSV to fichier by the rules of every output
// (platform/fichier.hpp), never over one of entrees. Throws ErreurBalayage.
void ecrit_table(const std::string& fichier, const std::string& csv,
                 const Plateforme::Entrees& entrees);

// The figure script sweep/longemur_sweep_plot.py, compiled into the program.
std::string_view script_figure();

// Runs env.python -I -c env.script on donnees (on its standard input) in a
// private temporary folder and gives the figure's bytes in figure, its format
// that of extension (".svg" or ".png"). Returns whether it was drawn; says
// why not on err after non (naming python3-matplotlib when missing).
bool trace_figure(const Environnement& env, const std::string& donnees,
                  const std::string& extension, std::string& figure, const std::string& non,
                  std::ostream& err);

// Draws the figure of donnees (donnees_figure) with env.python -I -c env.script,
// the data on its standard input, to a private temporary folder, then writes
// it to fichier (.png or .svg) by the rules of every output, never over one of
// entrees. Returns whether it was written; says why not on err (naming
// python3-matplotlib when missing).
bool dessine(const Environnement& env, const std::string& donnees, const std::string& fichier,
             const Plateforme::Entrees& entrees, std::ostream& err);

// The whole command longemur-sweep (arguments after the program name): its
// exit status; a refusal is said "longemur-sweep: MESSAGE" on err (see
// execute_outil).
int commande_balayage(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                      const Environnement& env);

}  // namespace Balayage
