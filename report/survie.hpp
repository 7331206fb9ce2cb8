// Success curves of runs that may never succeed: the Kaplan–Meier estimate of
// P(M,i), the share of runs successful by generation i, with its pointwise
// 95% interval, and the log-rank test of two sets of runs. A run that never
// succeeds is censored at its last generation: it counts as watched, and
// without success, through that generation. Success in generation g is the
// event at time g.
//
// These are the functions the comparison, the sweep and the pages share:
// courbe_succes for a figure or a CSV of the curves, test_log_rank for the
// test of the time to success over all runs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "report/statistiques.hpp"

namespace Rapport {

// One run as the comparisons need it: 16 bytes, the whole of what a
// comparison holds per run.
struct IssueCourse {
  std::uint64_t graine = 0;     // its seed, when graine_connue
  std::int32_t generation = 0;  // its generation of success, else its last generation
  bool succes = false;
  bool graine_connue = false;  // a log records it; a text output does not
};

// The curve at one generation i.
struct PointCourbe {
  int generation = 0;
  int a_risque = 0;  // runs without success before i and watched through i
  int succes = 0;    // of those, the runs that succeeded in generation i
  int censures = 0;  // of those, the runs that failed with i their last generation
  double p = 0;      // P(M,i) = 1 - S(i), S the Kaplan–Meier survival
  // Greenwood's standard error of S(i); absent where S(i) = 0 (every run
  // still watched has succeeded), where it is not defined.
  std::optional<double> erreur;
  // The pointwise 95% interval of P(M,i), from the log(-log) transform of S:
  // S^exp(±z se / (S |log S|)). [0, 0] where S = 1 (no success yet, a zero
  // variance); absent where S = 0.
  std::optional<Intervalle> ic;
};

// The curve at every generation from 0 to the last one a run was watched
// (steps between successes hold the value). Empty without a run watched.
std::vector<PointCourbe> courbe_succes(std::span<const IssueCourse> courses, double z = z_95);

// The log-rank test of x against y, two-sided: at each generation where at
// least two runs are watched, the successes of x observed against those
// expected under one common curve, summed over the generations.
struct LogRank {
  double observes = 0;  // successes of x
  double attendus = 0;  // expected under the common curve
  double variance = 0;  // of observes - attendus (hypergeometric, with ties)
  double chi2 = 0;      // (O - E)^2 / V, one degree of freedom
  double p = 1;         // P(chi2_1 >= chi2), Boost.Math
};
// Absent when the variance is zero: no success at all, or only generations
// where every run watched succeeded (no information either way).
std::optional<LogRank> test_log_rank(std::span<const IssueCourse> x,
                                     std::span<const IssueCourse> y);

}  // namespace Rapport
