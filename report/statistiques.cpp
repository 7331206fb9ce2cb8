// Intervals, Fisher's exact test, the Mann–Whitney U test, A12 and Holm's
// correction.
#include "report/statistiques.hpp"

#include <algorithm>
#include <boost/math/distributions/hypergeometric.hpp>
#include <boost/math/distributions/normal.hpp>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace Rapport {

// Turns success counts and samples of integers into intervals, p-values and an effect size,
// keeping no state between calls. newcombe builds its interval from two calls of wilson; the other
// functions stand alone, and holm corrects whatever p-values its caller has gathered, gaps
// included. wilson relies on its caller for 0 <= succes <= n and n > 0, while newcombe and the two
// tests throw std::invalid_argument for input they refuse.
Intervalle wilson(int succes, int n, double z) {
  const double nn = n;
  const double p = succes / nn;
  const double z2 = z * z;
  // The centre is p pulled towards 1/2, more strongly for small n: 9 of 10 at z = 1.96 gives about
  // 0.789 rather than 0.9, and an interval of about 0.596 to 0.982.
  const double centre = (p + z2 / (2 * nn)) / (1 + z2 / nn);
  // The second term under the root keeps the width above zero when p is 0 or 1: for 0 of 10, demi
  // equals centre and the upper bound is about 0.278.
  const double demi = z / (1 + z2 / nn) * std::sqrt(p * (1 - p) / nn + z2 / (4 * nn * nn));
  // At p = 0 or 1 the bound equals the end exactly, not within rounding.
  return {succes == 0 ? 0.0 : centre - demi, succes == n ? 1.0 : centre + demi};
}

Intervalle newcombe(int a, int n1, int b, int n2, double z) {
  if (n1 <= 0 || n2 <= 0) throw std::invalid_argument("newcombe: a sample without runs");
  const double p1 = static_cast<double>(a) / n1;
  const double p2 = static_cast<double>(b) / n2;
  const Intervalle i1 = wilson(a, n1, z);
  const Intervalle i2 = wilson(b, n2, z);
  const double d = p1 - p2;
  // The difference is lowest when the first rate is low and the second high, so the lower bound
  // joins the distance below p1 with the distance above p2, and the upper bound does the reverse.
  // For 9 of 10 against 5 of 10 this gives about -0.002 to 0.676 around 0.4.
  return {d - std::hypot(p1 - i1.bas, i2.haut - p2), d + std::hypot(i1.haut - p1, p2 - i2.bas)};
}

double fisher_bilateral(int a, int n1, int b, int n2) {
  if (a < 0 || b < 0 || a > n1 || b > n2)
    throw std::invalid_argument("fisher: counts out of range");
  const int succes = a + b;
  const int total = n1 + n2;
  // With a zero margin the observed table is the only one possible, so its probability is 1. The
  // check above already implies n1, n2 >= 0, so the casts to unsigned keep their values.
  if (n1 == 0 || n2 == 0 || succes == 0 || succes == total) return 1.0;
  // The count of successes in the first sample, given the margins.
  const boost::math::hypergeometric_distribution<double> loi(
      static_cast<unsigned>(succes), static_cast<unsigned>(n1), static_cast<unsigned>(total));
  // The second sample can absorb at most n2 successes and the first sample takes the rest: n1 = 3,
  // n2 = 2 and 4 successes leave only x = 2 and 3. The subtraction is done on int so that a
  // negative result becomes 0 instead of wrapping.
  const unsigned bas = static_cast<unsigned>(std::max(0, succes - n2));
  const unsigned haut = static_cast<unsigned>(std::min(succes, n1));
  const double observe = boost::math::pdf(loi, static_cast<unsigned>(a));
  // Two tables of equal probability can differ in their last bits once computed; the margin keeps
  // both in the sum. For 3 of 3 against 0 of 3, x = 0 and x = 3 each have probability 1/20, and p
  // is 0.1.
  const double seuil = observe * (1 + 1e-14);
  double p = 0;
  for (unsigned x = bas; x <= haut; ++x)
    if (const double q = boost::math::pdf(loi, x); q <= seuil) p += q;
  // Rounding can carry the sum slightly past 1 when every table is counted.
  return std::min(p, 1.0);
}

MannWhitney test_mann_whitney(std::span<const int> x, std::span<const int> y) {
  if (x.empty() || y.empty()) throw std::invalid_argument("mann-whitney: an empty sample");
  const double n1 = static_cast<double>(x.size());
  const double n2 = static_cast<double>(y.size());
  // Mid-ranks of the pooled sample, and the sum of t^3 - t over the groups of ties.
  std::vector<std::pair<int, bool>> tous;
  tous.reserve(x.size() + y.size());
  for (int v : x) tous.emplace_back(v, true);
  for (int v : y) tous.emplace_back(v, false);
  // Only the values are compared: the order inside a group of ties has no effect, since its
  // members share one rank.
  std::sort(tous.begin(), tous.end(),
            [](const auto& g, const auto& d) { return g.first < d.first; });
  double rangs_x = 0;
  double egalites = 0;
  for (std::size_t i = 0; i < tous.size();) {
    std::size_t j = i;
    while (j < tous.size() && tous[j].first == tous[i].first) ++j;
    const double t = static_cast<double>(j - i);
    // Positions i to j - 1 hold the ranks i + 1 to j, and each member gets their mean. For x = {1,
    // 2} and y = {2, 3}, the two 2s have i = 1 and j = 3, hence rank 2.5, and rangs_x ends at 3.5.
    const double rang = (static_cast<double>(i + 1) + static_cast<double>(j)) / 2;
    for (std::size_t k = i; k < j; ++k)
      if (tous[k].second) rangs_x += rang;
    // A value without ties has t = 1 and adds nothing.
    egalites += t * t * t - t;
    i = j;
  }
  MannWhitney r;
  // Subtracts the smallest rank sum x could have, that of ranks 1 to n1: 3.5 - 3 = 0.5 in the
  // example above, the one tied pair counted half.
  r.u = rangs_x - n1 * (n1 + 1) / 2;
  r.a12 = r.u / (n1 * n2);
  const double n = n1 + n2;
  // Taking the larger of U and its complement puts the result in the upper tail, so swapping x and
  // y leaves p unchanged.
  const double u = std::max(r.u, n1 * n2 - r.u);
  // When every value is tied, egalites is n^3 - n and its quotient is n + 1, which brings the
  // variance to zero. Both samples are non-empty, so n >= 2 and the divisor is not zero.
  const double s = std::sqrt(n1 * n2 / 12 * ((n + 1) - egalites / (n * (n - 1))));
  // The 0.5 is the continuity correction. When U sits exactly at its mean the numerator is -0.5
  // and the doubled tail exceeds 1, which is why the result below is clamped.
  const double numerateur = u - n1 * n2 / 2 - 0.5;
  // Every value tied: no evidence either way.
  if (!(s > 0)) return r.p = 1, r;
  const boost::math::normal_distribution<double> normale;
  r.p =
      std::clamp(2 * boost::math::cdf(boost::math::complement(normale, numerateur / s)), 0.0, 1.0);
  return r;
}

std::vector<std::optional<double>> holm(std::span<const std::optional<double>> p) {
  std::vector<std::size_t> ordre;
  // Sorting indices rather than values lets each result return to its input position, and the
  // family size m counts only the p-values present.
  for (std::size_t i = 0; i < p.size(); ++i)
    if (p[i]) ordre.push_back(i);
  std::stable_sort(ordre.begin(), ordre.end(),
                   [&](std::size_t g, std::size_t d) { return *p[g] < *p[d]; });
  std::vector<std::optional<double>> corrige(p.size());
  const double m = static_cast<double>(ordre.size());
  double precedent = 0;
  for (std::size_t k = 0; k < ordre.size(); ++k) {
    // The k-th smallest value, from 0, is multiplied by m - k, and the running maximum stops a
    // larger p-value from ending with a smaller correction. For 0.01, 0.04 and 0.03, the products
    // in sorted order are 0.03, 0.06 and 0.04; the last is raised to 0.06, so the result is 0.03,
    // 0.06, 0.06. Equal p-values get equal results for the same reason.
    precedent = std::max(precedent, std::min(1.0, (m - static_cast<double>(k)) * *p[ordre[k]]));
    corrige[ordre[k]] = precedent;
  }
  return corrige;
}

}  // namespace Rapport
