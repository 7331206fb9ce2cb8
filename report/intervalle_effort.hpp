// The least computational effort of a set of runs with two 95% intervals: a
// seeded percentile bootstrap over the runs, which sees the choice of the
// generation (the minimum over generations is biased low), and Wilson's
// interval of P(M,i) at the chosen generation carried through R(z), a quick
// bound that takes that generation as given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "report/survie.hpp"

namespace Rapport {

// The least I(M,i,z) = M (i+1) R(z) over generations, the first on ties, as
// the effort table finds it (calcule_effort).
struct MoindreEffort {
  std::uint64_t effort = 0;
  int generation = 0;
};
// Absent when no run succeeded (or every effort overflows).
std::optional<MoindreEffort> moindre_effort(std::span<const IssueCourse> courses, int nb_pgms,
                                            double z);

// The resamples and the seed of the bootstrap unless said otherwise.
inline constexpr int tirages_bootstrap = 2000;
inline constexpr std::uint64_t graine_bootstrap = 1;

struct IntervalleEffort {
  MoindreEffort estimation;
  std::uint64_t graine = 0;
  int tirages = 0;
  // The 2.5% and 97.5% points of the least effort over resamples of the runs
  // (the 50th and 1,950th of 2,000 sorted); an end is absent (unbounded) when
  // that many resamples hold no successful run.
  std::optional<std::uint64_t> bootstrap_bas, bootstrap_haut;
  // M (i+1) R at the ends of the Wilson interval of P(M,i), i the chosen
  // generation: R at its upper end gives the lower effort.
  std::uint64_t wilson_bas = 0;
  std::optional<std::uint64_t> wilson_haut;  // absent when it overflows
};

// The intervals of the least effort of courses (nb_pgms > 0, 0 < z < 1,
// tirages > 0); absent when there is no least effort. The same courses,
// seed and tirages give the same interval, bit for bit: every draw comes from
// the system's generator (platform/generateur.hpp) seeded with graine.
std::optional<IntervalleEffort> intervalle_effort(std::span<const IssueCourse> courses, int nb_pgms,
                                                  double z, std::uint64_t graine = graine_bootstrap,
                                                  int tirages = tirages_bootstrap);

}  // namespace Rapport
