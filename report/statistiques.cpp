// Intervals, Fisher's exact test, the Mann–Whitney U test, A12 and Holm's
// correction.
#include "report/statistiques.hpp"

#include <algorithm>
#include <boost/math/distributions/hypergeometric.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace Rapport {

// Computes intervals for proportions and means, compares two samples, and corrects a family of
// p-values for multiple testing. The functions keep no state between calls, so they can be called
// in any order. The interval of a difference is built from one Wilson interval per sample. The
// Mann–Whitney test takes its statistic from doubled ranks, which keeps ties in integers, then
// gets its p-value either by counting every placement of the pooled values or from a normal
// approximation corrected for ties.
Intervalle wilson(int succes, int n, double z) {
  const double nn = n;
  const double p = succes / nn;
  const double z2 = z * z;
  const double centre = (p + z2 / (2 * nn)) / (1 + z2 / nn);
  const double demi = z / (1 + z2 / nn) * std::sqrt(p * (1 - p) / nn + z2 / (4 * nn * nn));
  // At p = 0 or 1 the bound equals the end exactly, not within rounding.
  return {succes == 0 ? 0.0 : centre - demi, succes == n ? 1.0 : centre + demi};
}

// The interval is the mean plus or minus Student's quantile times the standard error. For {1, 2,
// 3} the mean is 2, the squares sum to 2 and the deviation is 1; with 2 degrees of freedom the
// quantile is about 4.303, so the half-width is 4.303 / sqrt(3), about 2.48.
Moyenne moyenne_student(std::span<const double> x) {
  if (x.empty()) throw std::invalid_argument("moyenne_student: no value");
  Moyenne m;
  m.n = static_cast<int>(x.size());
  m.moyenne = std::accumulate(x.begin(), x.end(), 0.0) / m.n;
  // A single value gives no estimate of spread: n - 1 would be zero both as the divisor and as the
  // degrees of freedom. The interval then stays collapsed on the mean and ecart_type keeps its
  // initial value.
  m.ic = {m.moyenne, m.moyenne};
  if (m.n < 2) return m;
  double carres = 0;
  for (const double v : x) carres += (v - m.moyenne) * (v - m.moyenne);
  m.ecart_type = std::sqrt(carres / (m.n - 1));
  const boost::math::students_t_distribution<double> loi(m.n - 1);
  // The 0.975 quantile leaves 2.5% in each tail, which makes the interval a 95% one.
  const double demi = boost::math::quantile(loi, 0.975) * m.ecart_type / std::sqrt(m.n);
  m.ic = {m.moyenne - demi, m.moyenne + demi};
  return m;
}

// Interval for the difference a/n1 - b/n2, combined from the two Wilson intervals. With 5 of 10 in
// both samples and z = 1.96, each Wilson interval is about 0.237 to 0.763, a distance of 0.263 on
// either side, and the result is about -0.37 to 0.37.
Intervalle newcombe(int a, int n1, int b, int n2, double z) {
  // Both sizes are divisors, here and in wilson, so they must be positive before anything is
  // computed.
  if (n1 <= 0 || n2 <= 0) throw std::invalid_argument("newcombe: a sample without runs");
  const double p1 = static_cast<double>(a) / n1;
  const double p2 = static_cast<double>(b) / n2;
  const Intervalle i1 = wilson(a, n1, z);
  const Intervalle i2 = wilson(b, n2, z);
  const double d = p1 - p2;
  // The difference is lowest when the first proportion is low and the second high, so the lower
  // end pairs the distance down from p1 with the distance up from p2; the upper end takes the two
  // opposite distances.
  return {d - std::hypot(p1 - i1.bas, i2.haut - p2), d + std::hypot(i1.haut - p1, p2 - i2.bas)};
}

// Two-sided p-value: with the margins fixed, it adds the probabilities of every table no more
// likely than the observed one. For 3 of 3 against 0 of 3, the counts 0 to 3 have probabilities
// 1/20, 9/20, 9/20 and 1/20, so the two ends add up to 0.1.
double fisher_bilateral(int a, int n1, int b, int n2) {
  if (a < 0 || b < 0 || a > n1 || b > n2)
    throw std::invalid_argument("fisher: counts out of range");
  const int succes = a + b;
  const int total = n1 + n2;
  // With an empty sample, no success or only successes, the margins allow a single table, whose
  // probability is 1.
  if (n1 == 0 || n2 == 0 || succes == 0 || succes == total) return 1.0;
  // The count of successes in the first sample, given the margins.
  const boost::math::hypergeometric_distribution<double> loi(
      static_cast<unsigned>(succes), static_cast<unsigned>(n1), static_cast<unsigned>(total));
  // The second sample can hold at most n2 of the successes, so the first must have at least succes
  // - n2. The subtraction is done on int and clamped at zero before the conversion to unsigned,
  // where a negative value would wrap.
  const unsigned bas = static_cast<unsigned>(std::max(0, succes - n2));
  const unsigned haut = static_cast<unsigned>(std::min(succes, n1));
  const double observe = boost::math::pdf(loi, static_cast<unsigned>(a));
  // Tables with equal probability in theory may differ in their last bits once computed. The small
  // relative margin keeps such a twin in the sum; without it, the 3 of 3 against 0 of 3 case could
  // give 0.05 instead of 0.1.
  const double seuil = observe * (1 + 1e-14);
  double p = 0;
  for (unsigned x = bas; x <= haut; ++x)
    if (const double q = boost::math::pdf(loi, x); q <= seuil) p += q;
  // Rounding in the sum can carry it just above 1.
  return std::min(p, 1.0);
}

namespace {

// The pooled values sorted, as groups of ties: their sizes in order.
std::vector<int> groupes_egalites(std::span<const int> x, std::span<const int> y) {
  // Works on a copy, so the callers' samples keep their order. For x = {1, 2} and y = {2, 3} the
  // result is {1, 2, 1}; the sizes always add up to the pooled count.
  std::vector<int> tous(x.begin(), x.end());
  tous.insert(tous.end(), y.begin(), y.end());
  std::sort(tous.begin(), tous.end());
  std::vector<int> tailles;
  for (std::size_t i = 0; i < tous.size();) {
    std::size_t j = i;
    while (j < tous.size() && tous[j] == tous[i]) ++j;
    tailles.push_back(static_cast<int>(j - i));
    i = j;
  }
  return tailles;
}

// 2U of x: twice the pairs with x_i > y_j plus the tied pairs, from the
// doubled mid-ranks of the pooled sample (integers).
long long double_u(std::span<const int> x, std::span<const int> y) {
  // The flag tells which sample a value came from: true for x.
  std::vector<std::pair<int, bool>> tous;
  tous.reserve(x.size() + y.size());
  for (int v : x) tous.emplace_back(v, true);
  for (int v : y) tous.emplace_back(v, false);
  // Comparing the values alone is enough: members of a tie all receive the same rank, so their
  // order within the group has no effect.
  std::sort(tous.begin(), tous.end(),
            [](const auto& g, const auto& d) { return g.first < d.first; });
  long long rangs = 0;  // twice the rank sum of x
  for (std::size_t i = 0; i < tous.size();) {
    std::size_t j = i;
    while (j < tous.size() && tous[j].first == tous[i].first) ++j;
    // The group holds ranks i + 1 to j, whose mean is (i + 1 + j) / 2; doubling it avoids the
    // half. With x = {1, 2} and y = {2, 3}, the value 1 gets 2 and both 2s get 5.
    const auto double_rang = static_cast<long long>(i + 1 + j);
    for (std::size_t k = i; k < j; ++k)
      if (tous[k].second) rangs += double_rang;
    i = j;
  }
  const auto nx = static_cast<long long>(x.size());
  // Removes the smallest doubled rank sum x can have, reached when all its values come first. In
  // the same example 2 + 5 - 6 = 1: no pair won and one tied.
  return rangs - nx * (nx + 1);
}

// Number of cells in the table p_mann_whitney_exacte fills: one row per count of placed values of
// the smaller sample, from 0 to m, and one column per value of 2U. Sizes 10 and 20 give 11 * 401 =
// 4411. It is symmetric in its arguments, so it holds before or after the swap made there.
long long cases_exactes(std::size_t nx, std::size_t ny) {
  const long long m = static_cast<long long>(std::min(nx, ny));
  return (m + 1) * (2 * static_cast<long long>(nx) * static_cast<long long>(ny) + 1);
}

}  // namespace

// Counts, group of ties by group, how many ways of dealing the pooled values between the samples
// give each 2U, then takes the share at least as far from the centre as the observed one. For x =
// {1, 2} and y = {2, 3}, the six ways give 1, 1, 4, 4, 7, 7; the centre is 4 and the observed
// value 1, so p = 4/6.
double p_mann_whitney_exacte(std::span<const int> x, std::span<const int> y) {
  if (x.empty() || y.empty()) throw std::invalid_argument("mann-whitney: an empty sample");
  // Checked before the table is allocated, since its size grows with the product of the samples
  // and again with the smaller one.
  if (cases_exactes(x.size(), y.size()) > max_cases_exactes)
    throw std::invalid_argument("mann-whitney: samples too large for the exact distribution");
  // The smaller sample is the one placed: |U - n_x n_y / 2| is the same for both.
  if (x.size() > y.size()) std::swap(x, y);
  const int nx = static_cast<int>(x.size());
  const int ny = static_cast<int>(y.size());
  const std::size_t largeur = 2 * static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) + 1;
  // f[m][v]: the ways to place m values of x among the groups so far with 2U = v.
  std::vector<double> f((nx + 1) * largeur, 0.0), g;
  // There is one way to place nothing, with 2U = 0; every later count grows from this cell.
  f[0] = 1;
  int avant = 0;  // pooled values in the earlier groups
  for (const int t : groupes_egalites(x, y)) {
    g.assign(f.size(), 0.0);
    for (int m = 0; m <= std::min(nx, avant); ++m) {
      // Of the values in earlier groups, those not given to x belong to y; a split needing more
      // than ny of them cannot occur.
      const int y_avant = avant - m;
      if (y_avant > ny) continue;
      const double* source = &f[static_cast<std::size_t>(m) * largeur];
      double poids = 1;  // C(t, k)
      for (int k = 0; k <= std::min(t, nx - m); ++k) {
        // Gets C(t, k) from C(t, k - 1). This must stay ahead of the skip below, or the weights of
        // later k would be wrong whenever an earlier k is skipped.
        if (k > 0) poids = poids * (t - k + 1) / k;
        if (y_avant + t - k > ny) continue;
        // Each of the k values of x beats the y_avant before and ties the t - k beside it.
        const std::size_t pas = static_cast<std::size_t>(k) * (2 * y_avant + t - k);
        // With m values of x and y_avant of y placed, 2U is at most 2 * m * y_avant, so the cells
        // beyond are still zero and need no visit.
        const std::size_t haut = static_cast<std::size_t>(2 * m * y_avant) + 1;  // reachable so far
        double* cible = &g[static_cast<std::size_t>(m + k) * largeur + pas];
        // The second limit keeps the shifted writes inside row m + k.
        for (std::size_t v = 0; v < std::min(haut, largeur - pas); ++v)
          cible[v] += poids * source[v];
      }
    }
    // The two buffers trade places; the next group clears g before adding to it.
    f.swap(g);
    avant += t;
  }
  // Once all groups are placed, the row with nx values of x holds the full distribution.
  const double* fin = &f[static_cast<std::size_t>(nx) * largeur];
  const long long centre = static_cast<long long>(nx) * ny;  // 2 E[U]
  // x and y may have been swapped above; double_u is called on them as they are now, in line with
  // the table. The distance from the centre is the same either way.
  const long long ecart = std::abs(double_u(x, y) - centre);
  double total = 0, queue = 0;
  for (std::size_t v = 0; v < largeur; ++v) {
    // The total is the number of ways to choose the nx values, C(nx + ny, nx), up to rounding.
    total += fin[v];
    if (std::abs(static_cast<long long>(v) - centre) >= ecart) queue += fin[v];
  }
  return std::clamp(queue / total, 0.0, 1.0);
}

// Anything other than Exacte reads as "normal", Auto included, so pass the method a result records
// rather than the one requested.
const char* nom_methode(MethodeMW m) {
  return m == MethodeMW::Exacte ? "exact" : "normal";
}

// Auto takes the exact p-value as long as its table fits within max_cases_exactes, and the normal
// approximation beyond. An explicit request for Exacte on larger samples is not downgraded:
// p_mann_whitney_exacte throws.
MannWhitney test_mann_whitney(std::span<const int> x, std::span<const int> y, MethodeMW methode) {
  if (x.empty() || y.empty()) throw std::invalid_argument("mann-whitney: an empty sample");
  const double n1 = static_cast<double>(x.size());
  const double n2 = static_cast<double>(y.size());
  MannWhitney r;
  r.n_x = static_cast<int>(x.size());
  r.n_y = static_cast<int>(y.size());
  r.u = static_cast<double>(double_u(x, y)) / 2;
  // The share of pairs in which x is greater, ties counting half: 0.5 means neither sample tends
  // to be larger. With x = {1, 2} and y = {2, 3}, U is 0.5 and a12 is 0.5 / 4 = 0.125.
  r.a12 = r.u / (n1 * n2);
  if (methode == MethodeMW::Auto)
    methode = cases_exactes(x.size(), y.size()) <= max_cases_exactes ? MethodeMW::Exacte
                                                                     : MethodeMW::Normale;
  // Recorded after Auto is resolved and before the early return, so the result names the method
  // really used.
  r.methode = methode;
  if (methode == MethodeMW::Exacte) return r.p = p_mann_whitney_exacte(x, y), r;
  // The sum of t^3 - t over the groups of ties.
  double egalites = 0;
  // The product is taken in double because the cube of a large group would overflow int. A value
  // without ties adds 0.
  for (const int t : groupes_egalites(x, y)) egalites += static_cast<double>(t) * t * t - t;
  const double n = n1 + n2;
  // Taking the larger of the two samples' U puts the statistic in the upper tail, which is then
  // doubled for a two-sided p.
  const double u = std::max(r.u, n1 * n2 - r.u);
  // Ties reduce the variance of U. When all n values are equal, the correction is (n^3 - n) / (n
  // (n - 1)) = n + 1, which cancels the first term and leaves s at zero.
  const double s = std::sqrt(n1 * n2 / 12 * ((n + 1) - egalites / (n * (n - 1))));
  // The 0.5 is the continuity correction. When U is exactly at its mean the numerator is -0.5, and
  // the doubled tail would exceed 1 without the clamp below.
  const double numerateur = u - n1 * n2 / 2 - 0.5;
  // Every value tied: no evidence either way.
  if (!(s > 0)) return r.p = 1, r;
  const boost::math::normal_distribution<double> normale;
  r.p =
      std::clamp(2 * boost::math::cdf(boost::math::complement(normale, numerateur / s)), 0.0, 1.0);
  return r;
}

// Multiplies the smallest p-value by m, the next by m - 1 and so on, capped at 1. Absent entries
// stay absent and do not count in m. For 0.01, none, 0.04, 0.03, m is 3 and the result is 0.03,
// none, 0.06, 0.06.
std::vector<std::optional<double>> holm(std::span<const std::optional<double>> p) {
  std::vector<std::size_t> ordre;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (p[i]) ordre.push_back(i);
  // Sorts positions rather than values, so each corrected p-value can return to the place of its
  // input.
  std::stable_sort(ordre.begin(), ordre.end(),
                   [&](std::size_t g, std::size_t d) { return *p[g] < *p[d]; });
  std::vector<std::optional<double>> corrige(p.size());
  const double m = static_cast<double>(ordre.size());
  double precedent = 0;
  for (std::size_t k = 0; k < ordre.size(); ++k) {
    // The running maximum keeps corrected values in the order of the raw ones: in the example 0.04
    // * 1 would fall below the 0.06 already given to 0.03, so it is raised to 0.06.
    precedent = std::max(precedent, std::min(1.0, (m - static_cast<double>(k)) * *p[ordre[k]]));
    corrige[ordre[k]] = precedent;
  }
  return corrige;
}

}  // namespace Rapport
