// The comparison's statistics against SciPy's (Debian's python3-scipy, run
// isolated), Newcombe's interval against his published example, and Holm's
// correction on a worked family.
#include "report/statistiques.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/processus.hpp"

namespace {

using Rapport::fisher_bilateral;
using Rapport::holm;
using Rapport::test_mann_whitney;

// Success counts of two samples, and the generations of their successes.
struct Cas {
  const char* nom;
  int a, n1, b, n2;
  std::vector<int> x, y;
};

const std::vector<Cas>& table() {
  static const std::vector<Cas> t{
      {"rates far apart",
       8,
       60,
       46,
       60,
       {179, 120, 150, 90, 133, 160, 101, 137},
       {30, 41, 55, 47, 52, 60, 38, 44, 29, 70, 51, 48, 39, 45, 50, 66}},
      {"all succeed", 30, 30, 30, 30, {1, 2, 3, 4, 5, 6}, {2, 3, 4, 5, 6, 7}},
      {"none succeeds", 0, 30, 0, 30, {}, {}},
      {"one sample never succeeds", 0, 30, 5, 30, {}, {10, 11, 12, 13, 14}},
      {"heavy ties", 5, 30, 5, 31, {3, 3, 3, 5, 5}, {3, 5, 5, 5, 7}},
      {"every generation tied", 2, 10, 3, 10, {4, 4}, {4, 4, 4}},
      {"one run each", 1, 1, 1, 1, {1}, {2}},
      {"close rates",
       55,
       60,
       46,
       60,
       {12, 40, 33, 28, 51, 44, 19, 27, 38, 35},
       {22, 41, 39, 47, 52, 30, 38, 44, 29, 70}},
      {"symmetric table", 10, 20, 10, 20, {5, 9, 9, 12}, {9, 12, 12, 5}},
      {"large samples",
       500,
       1000,
       520,
       1000,
       {1, 1, 2, 3, 5, 8, 13, 21, 34, 55},
       {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31}},
      {"zero margin one side", 0, 5, 7, 7, {}, {1, 2, 3, 4, 5, 6, 7}},
  };
  return t;
}

// SciPy's fisher_exact and mannwhitneyu (asymptotic, the default continuity
// correction) on every case, as JSON: [[p_fisher, U or null, p_mw or null], ...].
std::optional<nlohmann::json> scipy(const std::vector<Cas>& t) {
  nlohmann::json entree = nlohmann::json::array();
  for (const Cas& c : t) entree.push_back({c.a, c.n1, c.b, c.n2, c.x, c.y});
  const std::string script =
      "import json, sys\n"
      "from scipy.stats import fisher_exact, mannwhitneyu\n"
      "out = []\n"
      "for a, n1, b, n2, x, y in json.load(sys.stdin):\n"
      "    p = fisher_exact([[a, n1 - a], [b, n2 - b]], alternative='two-sided').pvalue\n"
      "    if x and y:\n"
      "        r = mannwhitneyu(x, y, alternative='two-sided', method='asymptotic')\n"
      "        out.append([p, float(r.statistic), float(r.pvalue)])\n"
      "    else:\n"
      "        out.append([p, None, None])\n"
      "print(json.dumps(out))\n";
  const Soutien::Issue r =
      Soutien::lance("/usr/bin/python3", {"-I", "-c", script}, ".", entree.dump());
  if (r.statut != 0) return std::nullopt;
  return nlohmann::json::parse(r.sortie);
}

TEST(Statistiques, FisherAndMannWhitneyEqualScipysWithinOneInABillion) {
  const auto attendu = scipy(table());
  if (!attendu)
    GTEST_SKIP() << "/usr/bin/python3 with SciPy is needed (apt-get install python3-scipy)";
  ASSERT_EQ(attendu->size(), table().size());
  for (std::size_t i = 0; i < table().size(); ++i) {
    const Cas& c = table()[i];
    const auto& s = (*attendu)[i];
    SCOPED_TRACE(c.nom);
    EXPECT_NEAR(fisher_bilateral(c.a, c.n1, c.b, c.n2), s[0].get<double>(), 1e-9);
    if (s[1].is_null()) continue;
    const Rapport::MannWhitney m = test_mann_whitney(c.x, c.y, Rapport::MethodeMW::Normale);
    EXPECT_DOUBLE_EQ(m.u, s[1].get<double>());
    EXPECT_NEAR(m.p, s[2].get<double>(), 1e-9);
    EXPECT_NEAR(m.a12, s[1].get<double>() / (c.x.size() * c.y.size()), 1e-12);
  }
}

// Samples without ties, where SciPy's exact distribution applies.
const std::vector<std::pair<std::vector<int>, std::vector<int>>>& sans_egalites() {
  static const std::vector<std::pair<std::vector<int>, std::vector<int>>> t{
      {{1}, {2, 3, 4, 5, 6, 7, 8}},
      {{5, 9, 12}, {1, 2, 3, 4, 6, 7, 8, 10, 11}},
      {{10, 20, 30, 40}, {11, 21, 31, 41}},
      {{3, 1, 4, 15, 9, 26}, {5, 35, 8, 97, 93, 23, 84, 62}},
      {{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22},
       {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45}},
      {{100, 101, 102}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
  };
  return t;
}

TEST(Statistiques, ExactMannWhitneyEqualsScipysExactWithoutTies) {
  nlohmann::json entree = nlohmann::json::array();
  for (const auto& [x, y] : sans_egalites()) entree.push_back({x, y});
  const std::string script =
      "import json, sys\n"
      "from scipy.stats import mannwhitneyu\n"
      "print(json.dumps([float(mannwhitneyu(x, y, alternative='two-sided', "
      "method='exact').pvalue)\n"
      "                  for x, y in json.load(sys.stdin)]))\n";
  const Soutien::Issue r =
      Soutien::lance("/usr/bin/python3", {"-I", "-c", script}, ".", entree.dump());
  if (r.statut != 0)
    GTEST_SKIP() << "/usr/bin/python3 with SciPy is needed (apt-get install python3-scipy)";
  const auto attendu = nlohmann::json::parse(r.sortie);
  for (std::size_t i = 0; i < sans_egalites().size(); ++i) {
    const auto& [x, y] = sans_egalites()[i];
    SCOPED_TRACE(i);
    const Rapport::MannWhitney m = test_mann_whitney(x, y);
    EXPECT_EQ(m.methode, Rapport::MethodeMW::Exacte);
    EXPECT_NEAR(m.p, attendu[i].get<double>(), 1e-12);
    // The same p from either side.
    EXPECT_NEAR(Rapport::p_mann_whitney_exacte(y, x), m.p, 1e-12);
  }
}

// Every split of the pooled values into samples of x's and y's sizes, each
// equally likely: the share whose |U - n_x n_y / 2| reaches x's.
double p_par_enumeration(const std::vector<int>& x, const std::vector<int>& y) {
  std::vector<int> tous(x);
  tous.insert(tous.end(), y.begin(), y.end());
  const std::size_t n = tous.size();
  const auto u2 = [&](unsigned masque) {
    long long u = 0;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j)
        if ((masque >> i & 1) && !(masque >> j & 1))
          u += tous[i] > tous[j] ? 2 : tous[i] == tous[j] ? 1 : 0;
    return u;
  };
  const long long centre = static_cast<long long>(x.size() * y.size());
  const long long observe = std::llabs(u2((1u << x.size()) - 1) - centre);
  long long dedans = 0, total = 0;
  for (unsigned m = 0; m < (1u << n); ++m) {
    if (static_cast<std::size_t>(__builtin_popcount(m)) != x.size()) continue;
    ++total;
    dedans += std::llabs(u2(m) - centre) >= observe ? 1 : 0;
  }
  return static_cast<double>(dedans) / static_cast<double>(total);
}

TEST(Statistiques, ExactMannWhitneyWithTiesEqualsAnEnumerationOfEverySplit) {
  const std::vector<std::pair<std::vector<int>, std::vector<int>>> cas{
      {{7}, std::vector<int>(12, 0)},        // one success against tied ones: 1/13
      {{7, 7, 7}, std::vector<int>(10, 0)},  // three: 1 / C(13, 3)
      {{3, 3, 3, 5, 5}, {3, 5, 5, 5, 7}},
      {{4, 4}, {4, 4, 4}},  // every value tied: p = 1
      {{1, 2, 2, 3, 3, 3}, {2, 3, 4, 4, 5, 1, 1}},
      {{10, 12, 12, 12, 15, 15, 20}, {12, 15, 15, 18, 18, 18, 18, 25}},
      {{0, 0, 1}, {0, 1, 1, 1, 2, 2, 2, 2, 2, 2}},
  };
  for (const auto& [x, y] : cas) {
    SCOPED_TRACE(testing::PrintToString(x) + " " + testing::PrintToString(y));
    const Rapport::MannWhitney m = test_mann_whitney(x, y);
    EXPECT_EQ(m.methode, Rapport::MethodeMW::Exacte);
    EXPECT_NEAR(m.p, p_par_enumeration(x, y), 1e-12);
  }
  EXPECT_NEAR(test_mann_whitney(std::vector<int>{7}, std::vector<int>(30, 0)).p, 1.0 / 31, 1e-14);
}

TEST(Statistiques, MannWhitneyIsNormalPastTheExactTablesBound) {
  // 80 against 80 needs 81 x 12,801 cells, past the bound.
  std::vector<int> x(80), y(80);
  for (int i = 0; i < 80; ++i) x[i] = i, y[i] = i + 3;
  const Rapport::MannWhitney m = test_mann_whitney(x, y);
  EXPECT_EQ(m.methode, Rapport::MethodeMW::Normale);
  EXPECT_EQ(m.n_x, 80);
  EXPECT_EQ(test_mann_whitney(std::vector<int>(19, 1), std::vector<int>(1300, 2)).methode,
            Rapport::MethodeMW::Exacte);
}

TEST(Statistiques, A12CountsPairsTiesHalf) {
  // x > y in 4 of the 6 pairs, equal in 1: A12 = (4 + 0.5) / 6.
  EXPECT_DOUBLE_EQ(test_mann_whitney(std::vector<int>{3, 5}, std::vector<int>{1, 3, 4}).a12,
                   4.5 / 6);
  EXPECT_DOUBLE_EQ(test_mann_whitney(std::vector<int>{1}, std::vector<int>{9}).a12, 0.0);
}

TEST(Statistiques, NewcombeMatchesHisPublishedExample) {
  // Newcombe (1998), example (a): 56/70 against 48/80, method 10: 0.0524 to 0.3339.
  const Rapport::Intervalle i = Rapport::newcombe(56, 70, 48, 80);
  EXPECT_NEAR(i.bas, 0.0524, 5e-5);
  EXPECT_NEAR(i.haut, 0.3339, 5e-5);
  // Equal rates at the end: the interval is symmetric about 0, as wide as
  // the Wilson interval's distance from 1.
  const Rapport::Intervalle tous = Rapport::newcombe(30, 30, 30, 30);
  EXPECT_DOUBLE_EQ(tous.haut, -tous.bas);
  EXPECT_DOUBLE_EQ(tous.haut, 1 - Rapport::wilson(30, 30).bas);
}

TEST(Statistiques, HolmStepsDownAndKeepsTheOrder) {
  // Sorted 0.01, 0.02, 0.04 of a family of 3: 0.03, 0.04, 0.04 (monotone);
  // an absent value is outside the family.
  const std::vector<std::optional<double>> p{0.04, std::nullopt, 0.01, 0.02};
  const auto h = holm(p);
  ASSERT_EQ(h.size(), 4u);
  EXPECT_DOUBLE_EQ(*h[0], 0.04);
  EXPECT_FALSE(h[1]);
  EXPECT_DOUBLE_EQ(*h[2], 0.03);
  EXPECT_DOUBLE_EQ(*h[3], 0.04);
  EXPECT_DOUBLE_EQ(*holm(std::vector<std::optional<double>>{0.6, 0.7})[0], 1.0);
}

// Families whose raw products (m - k) p(k) go down somewhere: each adjusted p
// is the largest product up to its rank, so that a p-value never gets a
// smaller correction than a smaller one. The expected values are those of
// statsmodels' multipletests(method="holm").
TEST(Statistiques, HolmIsMonotoneWhereTheRawProductsAreNot) {
  struct Cas {
    const char* nom;
    std::vector<std::optional<double>> p, attendu;
  };
  const Cas cas[] = {
      // 3 x 0.01 = 0.03 then 2 x 0.011 = 0.022: the second is raised to 0.03.
      {"products 0.03, 0.022, 0.04", {0.01, 0.011, 0.04}, {0.03, 0.03, 0.04}},
      {"the same family unsorted", {0.011, 0.04, 0.01}, {0.03, 0.04, 0.03}},
      {"three raised to the first", {0.3, 0.01, 0.012, 0.013}, {0.3, 0.04, 0.04, 0.04}},
      {"ties and a gap", {0.02, 0.02, 0.5, 0.001}, {0.06, 0.06, 0.5, 0.004}},
      {"absent values outside the family of 2",
       {std::nullopt, 0.011, 0.01, std::nullopt},
       {std::nullopt, 0.02, 0.02, std::nullopt}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const auto h = holm(c.p);
    ASSERT_EQ(h.size(), c.attendu.size());
    for (std::size_t i = 0; i < h.size(); ++i) {
      ASSERT_EQ(h[i].has_value(), c.attendu[i].has_value()) << "index " << i;
      if (h[i]) {
        EXPECT_DOUBLE_EQ(*h[i], *c.attendu[i]) << "index " << i;
      }
    }
  }
}

TEST(Statistiques, RefusesCountsOutsideTheirSamples) {
  EXPECT_THROW(fisher_bilateral(5, 4, 0, 3), std::invalid_argument);
  EXPECT_THROW(test_mann_whitney(std::vector<int>{}, std::vector<int>{1}), std::invalid_argument);
  EXPECT_THROW(Rapport::newcombe(0, 0, 1, 2), std::invalid_argument);
}

}  // namespace

// The mean, its standard deviation and its 95% Student interval against
// SciPy's t.interval with the sample's standard error, on samples from one
// value (the interval is the value) to a hundred.
TEST(Statistiques, StudentIntervalOfAMeanEqualsScipys) {
  std::vector<std::vector<double>> echantillons = {
      {42}, {3, 5}, {7, 7, 7, 7}, {1, 2, 3, 4, 100}, {0.5, -1.25, 3.75, 2, 8, 13, 21}};
  std::vector<double> cent;
  for (int i = 0; i < 100; ++i) cent.push_back((i * 37) % 101 / 7.0);
  echantillons.push_back(cent);
  const std::string script =
      "import json, sys\n"
      "import numpy as np\n"
      "from scipy import stats\n"
      "out = []\n"
      "for x in json.load(sys.stdin):\n"
      "    m = float(np.mean(x))\n"
      "    if len(x) < 2:\n"
      "        out.append([m, 0.0, m, m]); continue\n"
      "    sd = float(np.std(x, ddof=1))\n"
      "    lo, hi = stats.t.interval(0.95, len(x) - 1, loc=m, scale=sd / np.sqrt(len(x)))\n"
      "    out.append([m, sd, float(lo) if sd > 0 else m, float(hi) if sd > 0 else m])\n"
      "print(json.dumps(out))\n";
  const Soutien::Issue r = Soutien::lance("/usr/bin/python3", {"-I", "-c", script}, ".",
                                          nlohmann::json(echantillons).dump());
  if (r.statut != 0)
    GTEST_SKIP() << "/usr/bin/python3 with SciPy is needed (apt-get install python3-scipy)";
  const auto attendu = nlohmann::json::parse(r.sortie);
  ASSERT_EQ(attendu.size(), echantillons.size());
  for (std::size_t i = 0; i < echantillons.size(); ++i) {
    SCOPED_TRACE(i);
    const Rapport::Moyenne m = Rapport::moyenne_student(echantillons[i]);
    EXPECT_EQ(m.n, static_cast<int>(echantillons[i].size()));
    EXPECT_NEAR(m.moyenne, attendu[i][0].get<double>(), 1e-12);
    EXPECT_NEAR(m.ecart_type, attendu[i][1].get<double>(), 1e-12);
    // The two libraries' t quantiles agree to about one in a billion.
    EXPECT_NEAR(m.ic.bas, attendu[i][2].get<double>(), 1e-8 * (1 + std::abs(m.ic.bas)));
    EXPECT_NEAR(m.ic.haut, attendu[i][3].get<double>(), 1e-8 * (1 + std::abs(m.ic.haut)));
  }
  EXPECT_THROW(Rapport::moyenne_student({}), std::invalid_argument);
}
