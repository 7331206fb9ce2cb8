// The comparison's statistics against SciPy's (Debian's python3-scipy, run
// isolated), Newcombe's interval against his published example, and Holm's
// correction on a worked family.
#include "report/statistiques.hpp"

#include <gtest/gtest.h>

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
    const Rapport::MannWhitney m = test_mann_whitney(c.x, c.y);
    EXPECT_DOUBLE_EQ(m.u, s[1].get<double>());
    EXPECT_NEAR(m.p, s[2].get<double>(), 1e-9);
    EXPECT_NEAR(m.a12, s[1].get<double>() / (c.x.size() * c.y.size()), 1e-12);
  }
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
