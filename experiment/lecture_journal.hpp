// Reading a batch's log (longemur --log FILE) back, the one reader of logs for
// every tool: the opening record, every run with its generation records, the
// summary and the optimal programs, each value checked as a configuration is
// (types, bounds, agreement with the rest of the log) before anything is sized
// from it. Records are read line by line, each line at most
// max_octets_ligne_journal bytes, with a nesting and a size bound on what one
// line may hold, so that memory is bounded by the line cap whatever the input.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/lecture_lot.hpp"
#include "experiment/configuration.hpp"
#include "experiment/limites.hpp"
#include "experiment/statistiques_generation.hpp"

namespace Experience {

// The longest record line read, its line feed left out: the opening record of
// a grid of 10^7 cells takes about 20 MB, a run record its optimal programs.
inline constexpr std::size_t max_octets_ligne_journal = 32u << 20;
// The most containers (objects, arrays) nested in one record: a record nests
// at most three (the opening record's grid and its rows).
inline constexpr int max_profondeur_record = 4;
// The most memory the values of one record may take once read, counted as 100
// bytes per value and per key plus the bytes of its text (an upper bound of what
// they take); the opening record's grid rows are kept apart, one byte a cell.
inline constexpr std::size_t max_octets_valeurs_record = 32u << 20;

// The configuration a batch ran on, as far as its input tells it.
struct ConfigurationLot {
  parametres p;                       // the eleven parameters and the grid
  std::optional<std::string> schema;  // "mutation" or "crossover", when known
};

// The opening record.
struct EnteteJournal {
  std::string version;                  // of the longemur that wrote it
  std::string lot;                      // the batch routine ("test53", "test51")
  std::string schema;                   // "mutation" or "crossover"
  std::vector<std::string> commande;    // the command line, program first
  std::string chemin_configuration;     // the path the batch was given
  std::vector<std::string> surcharges;  // the --set overrides as given, "KEY=VALUE"
  std::optional<std::string> sha256;    // of the configuration file, when it was one
  // The configuration, overrides applied, checked as the configuration reader
  // checks one; empty when the batch read it from something other than a
  // regular file, or could not read it.
  std::optional<ConfigurationLot> configuration;
  int nb_courses = 0;                   // always nb_courses_lot
  std::optional<std::uint64_t> graine;  // the first seed: run k has seed graine + k
  int jobs = 0;
  int courses_a_la_fois = 0;
  std::string debut;  // "started", as written
};

// What a generation record holds beside the statistics of LigneStat.
struct DetailsGeneration {
  long long noeuds = 0;
  bool reduction = false;
  std::optional<int> taux_mutation;  // mutation breeding only
  double secondes = 0;               // since the run started
  // The spread of the scores and sizes and the best program's size and
  // height; absent from logs of older versions.
  std::optional<DetailGeneration> repartition;
};

// The best program of a run, as its run record gives it.
struct MeilleurCourse {
  std::string programme;  // in the compact notation; empty unless programs are read
  int score = 0, generation = 0, haut = 0;
  long long taille = 0;
};

// One run: its generation records and its run record.
struct CourseJournal {
  int numero = 0;
  std::uint64_t graine = 0;
  std::optional<int> succes;               // the generation of its optimal programs
  int resultat = 0;                        // its entry in the summary's results
  int generations = 0;                     // generation records read (and recorded)
  std::optional<Depassement> borne;        // the bound that ended it, when one did
  std::optional<MeilleurCourse> meilleur;  // absent from logs of older versions
  double secondes = 0;
  std::vector<DetailsGeneration> details;  // one per generation, when asked for
  std::size_t premiere_ligne = 0;          // its first record's line, from 1
  std::size_t ligne_fin = 0;               // its run record's line
  std::uint64_t octets_fin = 0;            // the log's bytes up to the end of its run record
};

// The summary record.
struct ResumeJournal {
  std::vector<int> resultats;  // equal to the runs' results
  int trouves = 0;
  std::optional<double> generation_moyenne;
  int courses_reussies = 0;
  double secondes = 0;
  std::optional<double> secondes_cpu;  // absent from logs of older versions
};

// What a log holds.
struct JournalLu {
  EnteteJournal entete;
  std::vector<CourseJournal> courses;    // in run order, run k at index k
  std::optional<ResumeJournal> resume;   // empty only for a log read as unfinished
  Commun::LotLu lot;                     // the runs as the effort counts them
  std::vector<Commun::ProgDuLot> progs;  // the optimal programs, each then its simplified form
  std::size_t nb_lignes = 0;             // whole lines read
  std::uint64_t octets = 0;              // bytes of those lines
  bool ligne_coupee = false;           // unfinished: a last line without its line feed was left out
  std::optional<std::string> erreur;   // unfinished: the message of the error record it ends on
  std::uint64_t octets_ouverture = 0;  // bytes of the opening record's line
};

// What a reader needs of a log; the less it keeps, the less memory it takes.
struct OptionsJournal {
  bool statistiques = true;  // every generation's statistics in lot.essais (else only counted)
  bool details = false;      // the rest of every generation record in runs[k].details
  bool programmes = true;    // the optimal programs read (compact notation) and kept in progs
  // Accepts a log that stops after any whole record, as a stopped batch leaves
  // it (without a summary, a last line cut short left out), or that ends on the
  // error record of a batch that failed (the record and what follows it left
  // out): the runs finished are returned. Otherwise such a log is refused.
  bool inacheve = false;
};

// Whether texte is a log rather than a text output: its first character that
// is not blank opens a JSON object.
bool est_journal(std::string_view texte);

// Reads a whole log: one "batch" record, the "generation" and "run" records of
// its runs in order (run k with seed first_seed + k), the "summary" record last,
// which must agree with the runs. nom names the input in messages. Throws
// ErreurLot naming the input, the line and what was expected there, also for a
// log cut short (stopped, still running, or a last line without its line
// feed) and for a batch that ended on an error.
JournalLu lire_journal_texte(std::string_view texte, const std::string& nom,
                             const OptionsJournal& options = {});
JournalLu lire_journal_flux(std::istream& in, const std::string& nom,
                            const OptionsJournal& options = {});
// The same from the file at chemin, which must be a regular file (a FIFO or
// a device is refused without being read).
JournalLu lire_journal(const std::filesystem::path& chemin, const OptionsJournal& options = {});

// Only the opening record of the file at chemin, read and checked as above.
EnteteJournal lire_entete_journal(const std::filesystem::path& chemin);

// A log's state from its last line alone (a few hundred bytes read at its end):
// for a sweep's progress, not a check of its content.
enum class EtatJournal {
  Absent,    // no such file
  Inacheve,  // no closing record yet: running, stopped, or cut
  Echoue,    // the last record is the error record of a batch that failed
  Fini,      // the last record is a summary
};
// Throws ErreurLot for a path that is not a regular file or cannot be read.
EtatJournal etat_du_journal(const std::filesystem::path& chemin);
// The same, and for a finished log the batch's wall time, its summary's
// "elapsed" when that is a number of seconds (read, not checked).
struct FinJournal {
  EtatJournal etat = EtatJournal::Absent;
  std::optional<double> secondes;
};
FinJournal fin_du_journal(const std::filesystem::path& chemin);

// The first difference between two configurations, in words ("nb de pgms is
// 200 in a.jsonl and 100 in b.jsonl"), or empty when they are the same: the
// breeding when both tell it, the eleven parameters, then the grid cell by cell.
std::string difference_configurations(const ConfigurationLot& a, const std::string& nom_a,
                                      const ConfigurationLot& b, const std::string& nom_b);

}  // namespace Experience
