// The least effort of runs, its bootstrap interval and its Wilson bound.
#include "report/intervalle_effort.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "platform/generateur.hpp"
#include "report/effort.hpp"

namespace Rapport {

namespace {

// Stands for a resample without a least effort. As the largest value of the type, it sorts after
// the efforts that were found.
constexpr std::uint64_t sans_borne = std::numeric_limits<std::uint64_t>::max();

// M (i+1) r, or empty on overflow.
std::optional<std::uint64_t> produit(int nb_pgms, std::size_t i, std::uint64_t r) {
  // Each product is checked on its own: M = 100, i = 4, r = 3 gives 500, then 1500.
  std::uint64_t v = 0;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(nb_pgms), i + 1, &v) ||
      __builtin_mul_overflow(v, r, &v))
    return std::nullopt;
  return v;
}

// The least effort from nouveaux[g], the runs that succeeded in generation g,
// out of n runs.
std::optional<MoindreEffort> moindre(const std::vector<int>& nouveaux, int n, int nb_pgms,
                                     double z) {
  std::optional<MoindreEffort> m;
  int succes = 0;
  for (std::size_t i = 0; i < nouveaux.size(); ++i) {
    // Running total: after this line succes counts the runs that succeeded by generation i, not
    // only in it.
    succes += nouveaux[i];
    const auto r = courses_necessaires(succes, n, z);
    if (!r) continue;
    const auto effort = produit(nb_pgms, i, *r);
    // The strict comparison keeps the earliest generation on a tie: with M = 100, 6 runs at i = 1
    // and 4 runs at i = 2 both cost 1200, and i = 1 stays. An effort that overflows is passed over
    // and the others still compete.
    if (effort && (!m || *effort < m->effort)) m = MoindreEffort{*effort, static_cast<int>(i)};
  }
  return m;
}

// One more than the last generation of any run, failed ones included: a last generation of 7 gives
// 8. No runs give 0.
std::size_t generations(std::span<const IssueCourse> courses) {
  int fin = -1;
  for (const IssueCourse& c : courses) fin = std::max(fin, static_cast<int>(c.generation));
  return static_cast<std::size_t>(fin + 1);
}

}  // namespace

std::optional<MoindreEffort> moindre_effort(std::span<const IssueCourse> courses, int nb_pgms,
                                            double z) {
  std::vector<int> nouveaux(generations(courses), 0);
  // A success with a negative generation is left out, since it would index before the vector; its
  // run still counts in n.
  for (const IssueCourse& c : courses)
    if (c.succes && c.generation >= 0) ++nouveaux[static_cast<std::size_t>(c.generation)];
  return moindre(nouveaux, static_cast<int>(courses.size()), nb_pgms, z);
}

std::optional<IntervalleEffort> intervalle_effort(std::span<const IssueCourse> courses, int nb_pgms,
                                                  double z, std::uint64_t graine, int tirages) {
  // Written as a negation so that a NaN z is refused too.
  if (nb_pgms <= 0 || tirages <= 0 || !(z > 0 && z < 1))
    throw std::invalid_argument("effort interval: M, the resamples and z out of range");
  // Leaving here on an empty result also means that courses holds at least one run when the draws
  // below ask for uniform(n).
  const auto estimation = moindre_effort(courses, nb_pgms, z);
  if (!estimation) return std::nullopt;
  IntervalleEffort r;
  r.estimation = *estimation;
  r.graine = graine;
  r.tirages = tirages;
  const int n = static_cast<int>(courses.size());
  // Taken from the full set once: a resample holds only runs of that set, so their generations fit
  // in g counters.
  const std::size_t g = generations(courses);
  Plateforme::Generateur alea(graine);
  std::vector<std::uint64_t> valeurs;
  valeurs.reserve(static_cast<std::size_t>(tirages));
  std::vector<int> nouveaux;
  for (int b = 0; b < tirages; ++b) {
    nouveaux.assign(g, 0);
    for (int k = 0; k < n; ++k) {
      // Drawn with replacement, n times, so a run may count several times or not at all. The
      // number and order of the draws fix the result for a given seed.
      const IssueCourse& c = courses[static_cast<std::size_t>(alea.uniform(n))];
      if (c.succes && c.generation >= 0) ++nouveaux[static_cast<std::size_t>(c.generation)];
    }
    const auto m = moindre(nouveaux, n, nb_pgms, z);
    // A resample without a least effort keeps its place in valeurs instead of being dropped, so
    // the ranks below are always taken out of tirages values.
    valeurs.push_back(m ? m->effort : sans_borne);
  }
  std::sort(valeurs.begin(), valeurs.end());
  // The ceil(0.025 B)-th and ceil(0.975 B)-th order statistics.
  const auto rang = [&](double q) {
    // The 1e-9 keeps a product rounded just above a whole number from moving up one rank. With
    // 2000 resamples the ranks are 50 and 1950, read at indices 49 and 1949.
    const auto k = static_cast<std::size_t>(std::ceil(q * tirages - 1e-9));
    return valeurs[std::clamp<std::size_t>(k, 1, valeurs.size()) - 1];
  };
  const std::uint64_t bas = rang(0.025), haut = rang(0.975);
  if (bas != sans_borne) r.bootstrap_bas = bas;
  if (haut != sans_borne) r.bootstrap_haut = haut;
  // Successes up to the chosen generation, the same total that moindre had when it kept that
  // generation.
  int succes = 0;
  for (const IssueCourse& c : courses)
    if (c.succes && c.generation >= 0 && c.generation <= estimation->generation) ++succes;
  const Intervalle w = wilson(succes, n);
  const auto i = static_cast<std::size_t>(estimation->generation);
  // At most the estimate, which did not overflow.
  r.wilson_bas = *produit(nb_pgms, i, *courses_necessaires_taux(w.haut, z));
  r.wilson_haut = produit(nb_pgms, i, *courses_necessaires_taux(w.bas, z));
  return r;
}

}  // namespace Rapport
