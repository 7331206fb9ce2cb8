// The Kaplan–Meier success curve with Greenwood's variance and its log(-log)
// interval, and the log-rank test.
#include "report/survie.hpp"

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>

namespace Rapport {

namespace {

// Successes and censorings per generation, 0 to the last generation watched.
struct Comptes {
  std::vector<int> succes, censures, a_risque;
};

// Each run's generation must be below taille, since it is used as an index unchecked; a taille
// past the last one only adds zeros at the end.
Comptes comptes(std::span<const IssueCourse> courses, std::size_t taille) {
  Comptes c;
  c.succes.assign(taille, 0);
  c.censures.assign(taille, 0);
  c.a_risque.assign(taille, 0);
  for (const IssueCourse& r : courses) {
    // A run watched for no generation is in no risk set.
    if (r.generation < 0) continue;
    auto& v = r.succes ? c.succes : c.censures;
    ++v[static_cast<std::size_t>(r.generation)];
  }
  int restants = 0;
  // Summing from the end makes a run count at risk through its own last generation, censored or
  // not: runs ending at 0, 2 and 2 give 3, 2, 2.
  for (std::size_t g = taille; g-- > 0;) {
    restants += c.succes[g] + c.censures[g];
    c.a_risque[g] = restants;
  }
  return c;
}

std::size_t etendue(std::span<const IssueCourse> courses) {
  // With no run watched, -1 makes the size 0, hence an empty curve.
  int fin = -1;
  for (const IssueCourse& r : courses) fin = std::max(fin, static_cast<int>(r.generation));
  return static_cast<std::size_t>(fin + 1);
}

}  // namespace

std::vector<PointCourbe> courbe_succes(std::span<const IssueCourse> courses, double z) {
  const std::size_t taille = etendue(courses);
  const Comptes c = comptes(courses, taille);
  std::vector<PointCourbe> points;
  points.reserve(taille);
  double s = 1;
  double greenwood = 0;  // sum of d / (n (n - d))
  bool fini = false;     // S has reached 0
  for (std::size_t g = 0; g < taille; ++g) {
    PointCourbe pt;
    pt.generation = static_cast<int>(g);
    pt.a_risque = c.a_risque[g];
    pt.succes = c.succes[g];
    pt.censures = c.censures[g];
    const double n = pt.a_risque;
    const double d = pt.succes;
    if (d > 0) {
      // Every run still at risk succeeds here, so n - d would be a zero divisor below; erreur and
      // ic stay absent.
      if (d >= n) {
        fini = true;
        s = 0;
      } else {
        s *= 1 - d / n;
        greenwood += d / (n * (n - d));
      }
    }
    pt.p = 1 - s;
    if (!fini) {
      pt.erreur = s * std::sqrt(greenwood);
      // Without a success yet, log(s) is 0 and k would be 0 / 0.
      if (greenwood == 0) {
        pt.ic = Intervalle{0, 0};
      } else {
        // One success among 4 runs gives s = 0.75, greenwood = 1/12 and k of about 1.967, so P =
        // 0.25 has the interval 0.040 to 0.872.
        const double l = std::log(s);
        const double k = z * std::sqrt(greenwood) / -l;
        // S^exp(k) is S's lower end, S^exp(-k) its upper end.
        pt.ic = Intervalle{-std::expm1(l * std::exp(-k)), -std::expm1(l * std::exp(k))};
      }
    }
    points.push_back(pt);
  }
  return points;
}

std::optional<LogRank> test_log_rank(std::span<const IssueCourse> x,
                                     std::span<const IssueCourse> y) {
  // One size for both samples keeps every index valid when one was watched longer than the other.
  const std::size_t taille = std::max(etendue(x), etendue(y));
  const Comptes a = comptes(x, taille);
  const Comptes b = comptes(y, taille);
  LogRank r;
  for (std::size_t g = 0; g < taille; ++g) {
    const double n1 = a.a_risque[g];
    const double n = n1 + b.a_risque[g];
    const double d = a.succes[g] + b.succes[g];
    // A single run at risk would make n - 1 zero in the variance.
    if (n < 2 || d == 0) continue;
    r.observes += a.succes[g];
    // Once only one sample is still watched, observed and expected grow equally and the variance
    // term is 0, so these generations leave the test unchanged.
    r.attendus += n1 * d / n;
    r.variance += n1 * (n - n1) * d * (n - d) / (n * n * (n - 1));
  }
  if (!(r.variance > 0)) return std::nullopt;
  const double e = r.observes - r.attendus;
  r.chi2 = e * e / r.variance;
  const boost::math::chi_squared_distribution<double> loi(1);
  // The complement computes the upper tail directly, keeping precision that 1 - cdf would lose for
  // a tiny p.
  r.p = std::clamp(boost::math::cdf(boost::math::complement(loi, r.chi2)), 0.0, 1.0);
  return r;
}

}  // namespace Rapport
