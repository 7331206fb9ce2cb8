// A batch's runs and generations as rows of a table, one list of columns for
// every reader that shows them as a table (longemur-sweep export's CSV files,
// the Python module's DataFrames): from a log, or from a text output, which
// holds no seeds, no timing and no record of how a failed run ended.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commun/lecture_lot.hpp"
#include "experiment/lecture_journal.hpp"

namespace Experience {

// A seed: an integer that a reader of text must not take for a float.
struct Graine {
  std::uint64_t valeur = 0;
};

// One run. Its best program is the run record's (the first of its best score,
// in the first generation that reached it, failed runs too); for a log of an
// older version or a text output, the best score and its first generation come
// from the statistics lines, and the program from the first optimal one
// reported (none for a failed run).
struct LigneCourse {
  int run = 0;
  std::optional<Graine> seed;
  bool success = false;
  std::optional<int> generation;  // of the optimal programs
  std::optional<int> result;      // as the summary prints it
  int generations = 0;            // statistics lines printed
  std::optional<std::string> ended;
  std::optional<int> best_score, best_generation, best_height;
  std::optional<long long> best_size;
  std::optional<std::string> best_program;
  std::optional<double> elapsed;
};

// One generation: its statistics line, then what its record adds.
struct LigneGeneration {
  int run = 0;
  std::optional<Graine> seed;
  int generation = 0, best = 0, tallest = 0;
  double mean = 0, mean_height = 0;
  bool optimal = false;
  std::optional<long long> nodes;
  std::optional<bool> reduction;
  std::optional<int> mutation_rate;
  std::optional<double> score_sd, score_median;
  std::optional<long long> score_min;
  std::optional<double> size_mean, size_sd, size_median;
  std::optional<long long> size_min, size_max, best_size;
  std::optional<int> best_height;
  std::optional<double> elapsed;
};

// Where a column's values come from: a text output has them too, or only a log.
enum class Source { Sortie, Journal };

// Calls f(name, value, source) for each column of l, in the table's order.
template <class F>
void visite(const LigneCourse& l, F&& f) {
  f("run", l.run, Source::Sortie);
  f("seed", l.seed, Source::Journal);
  f("success", l.success, Source::Sortie);
  f("generation", l.generation, Source::Sortie);
  f("result", l.result, Source::Journal);
  f("generations", l.generations, Source::Sortie);
  f("ended", l.ended, Source::Journal);
  f("best_score", l.best_score, Source::Sortie);
  f("best_generation", l.best_generation, Source::Sortie);
  f("best_size", l.best_size, Source::Sortie);
  f("best_height", l.best_height, Source::Sortie);
  f("best_program", l.best_program, Source::Sortie);
  f("elapsed", l.elapsed, Source::Journal);
}

template <class F>
void visite(const LigneGeneration& l, F&& f) {
  f("run", l.run, Source::Sortie);
  f("seed", l.seed, Source::Journal);
  f("generation", l.generation, Source::Sortie);
  f("best", l.best, Source::Sortie);
  f("mean", l.mean, Source::Sortie);
  f("tallest", l.tallest, Source::Sortie);
  f("mean_height", l.mean_height, Source::Sortie);
  f("nodes", l.nodes, Source::Journal);
  f("optimal", l.optimal, Source::Sortie);
  f("reduction", l.reduction, Source::Journal);
  f("mutation_rate", l.mutation_rate, Source::Journal);
  f("score_sd", l.score_sd, Source::Journal);
  f("score_median", l.score_median, Source::Journal);
  f("score_min", l.score_min, Source::Journal);
  f("size_mean", l.size_mean, Source::Journal);
  f("size_sd", l.size_sd, Source::Journal);
  f("size_median", l.size_median, Source::Journal);
  f("size_min", l.size_min, Source::Journal);
  f("size_max", l.size_max, Source::Journal);
  f("best_size", l.best_size, Source::Journal);
  f("best_height", l.best_height, Source::Journal);
  f("elapsed", l.elapsed, Source::Journal);
}

// The rows of a log read with its details and programs (OptionsJournal's
// details and programmes).
std::vector<LigneCourse> lignes_courses(const JournalLu& j);
std::vector<LigneGeneration> lignes_generations(const JournalLu& j);

// The rows of a text output and the programs it reports.
std::vector<LigneCourse> lignes_courses(const Commun::LotLu& lot,
                                        const std::vector<Commun::ProgDuLot>& progs);
std::vector<LigneGeneration> lignes_generations(const Commun::LotLu& lot);

}  // namespace Experience
