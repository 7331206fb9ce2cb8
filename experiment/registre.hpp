// What a batch records beside its printed output: the log written with
// --log FILE (JSON Lines: one record per line, flushed as soon as it is
// complete) and the progress line shown on a terminal. Neither changes a byte
// of what the batch prints.
//
// The log's records, in this order (every field but "started", "elapsed" and
// "cpu" is the same for one configuration and first seed, whatever --jobs; "command",
// "jobs" and "runs_at_a_time" say how the batch was started):
//   {"record": "batch", ...}       the configuration, its SHA-256, the first seed
//   {"record": "generation", ...}  one per generation of each run, in run order
//   {"record": "run", ...}         after the generations of each run
//   {"record": "summary", ...}     the batch's summary, last
//   {"record": "error", ...}       instead of the summary when the batch ends on
//                                  a fatal error
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "experiment/contexte.hpp"
#include "experiment/evolution.hpp"
#include "experiment/progression.hpp"
#include "platform/fichier.hpp"

namespace Experience {

// The version of the record's layout, the "format" field of the opening record.
inline constexpr int format_journal = 1;

// The SHA-256 of the regular file at chemin in lower-case hexadecimal; empty
// when it cannot be read, is not a regular file, or a signal was noted
// (Plateforme::interruption_demandee) while it was read.
std::optional<std::string> sha256_fichier(const std::string& chemin);

// The record keeper of one batch.
class Registre {
 public:
  // For the batch lot ("test53", "test51") of nb_courses runs of ctx bred by
  // schema: opens the log ctx.journal when given, by the rules of every output
  // (platform/fichier.hpp; never over the configuration), throwing
  // Plateforme::ErreurSortie when it cannot be opened or written, and writes
  // its opening record; draws
  // the progress line on *ctx.err when ctx.progression says so, or by default
  // when ctx.err_terminal.
  Registre(const Contexte& ctx, const char* lot, Schema schema, int nb_courses);
  ~Registre();
  Registre(const Registre&) = delete;
  Registre& operator=(const Registre&) = delete;

  // The progress line; null when it is not shown.
  Progression* progression() { return progression_ ? &*progression_ : nullptr; }
  // The streams the batch writes to in place of *ctx.out and *ctx.err while
  // the progress line is shown, so that the line is erased before their text;
  // null when they need not change.
  std::ostream* sortie() { return sortie_ ? &*sortie_ : nullptr; }
  std::ostream* erreurs() { return erreurs_ ? &*erreurs_ : nullptr; }

  // The log's stream; null without --log.
  std::ostream* journal() { return journal_ ? &journal_->flux() : nullptr; }
  // How write failures name the log: "the log FILE".
  const std::string& nom_journal() const { return nom_journal_; }

  // Writes the closing record: the results as the summary prints them.
  void cloture(std::span<const int> resultats);
  // Writes an error record with message, when the log can still be written;
  // never throws.
  void echec(const std::string& message) noexcept;

  // Seconds since the batch began.
  double ecoule() const;

  // Counts a run whose optimal program appeared (generation 0 included).
  void compte_succes() { succes_.fetch_add(1, std::memory_order_relaxed); }

 private:
  void ouvre_journal(const Contexte& ctx, const char* lot, Schema schema, int nb_courses);

  std::optional<Plateforme::Sortie> journal_;
  std::string nom_journal_;
  std::chrono::steady_clock::time_point debut_;
  std::atomic<int> succes_{0};
  // Declared after what they use, so destroyed first; the line goes last.
  std::optional<Progression> progression_;
  std::unique_ptr<std::streambuf> tampon_sortie_, tampon_erreurs_;
  std::optional<std::ostream> sortie_, erreurs_;
};

// What one run of a batch tells its record keeper: its records go to journal
// (the log itself, or the run's own buffer when runs are made at a time).
class SuiviCourse : public Suivi {
 public:
  SuiviCourse(Registre& registre, int course, std::ostream* journal);

  void debut(std::uint64_t graine) override;
  void generation(const BilanGeneration& b) override;
  void optimal(const Typage::prog& pgm, const VerdictOptimal& v) override;

  // The run ended with its batch result (0 when it raised AucunPgmTrouve or
  // passed the bound borne, when given): writes its run record.
  void fin(int resultat, const Depassement* borne = nullptr);

 private:
  struct RapportOptimal {
    std::string programme, simplifie;
    bool complet = false, simplifie_complet = false;
  };
  double ecoule() const;

  Registre& registre_;
  const int course_;
  std::ostream* const journal_;
  std::chrono::steady_clock::time_point debut_;
  std::uint64_t graine_ = 0;
  int generations_ = 0;        // generations printed
  std::optional<int> succes_;  // the generation of the optimal programs
  std::vector<RapportOptimal> rapports_;
  // The run's best program so far: the first of its best score, in the first
  // generation that reached it.
  struct Meilleur {
    std::string programme;
    int score = 0, generation = 0, haut = 0;
    long long taille = 0;
  };
  std::optional<Meilleur> meilleur_;
};

}  // namespace Experience
