// The success curves and the log-rank test against statsmodels' (Debian's
// python3-statsmodels, run isolated): SurvfuncRight's Kaplan–Meier estimate
// and Greenwood standard error, its log(-log) transform for the interval, and
// survdiff's log-rank statistic and p.
#include "report/survie.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/processus.hpp"

namespace {

using Rapport::IssueCourse;

// A side: the successes' generations, and the failures' last generations.
struct Cote {
  std::vector<int> succes, censures;
  std::vector<IssueCourse> courses() const {
    std::vector<IssueCourse> v;
    for (int g : succes) v.push_back({0, g, true, false});
    for (int g : censures) v.push_back({0, g, false, false});
    return v;
  }
};

struct Cas {
  const char* nom;
  Cote x, y;
};

const std::vector<Cas>& table() {
  static const std::vector<Cas> t{
      {"ties on both sides", {{3, 3, 5, 5, 5, 8}, {9, 9, 9}}, {{3, 4, 4, 5, 7}, {9, 9, 9, 9}}},
      {"one side all censored", {{}, {29, 29, 29, 29, 29}}, {{2, 6, 6, 11, 20}, {29, 29}}},
      {"none censored", {{0, 1, 1, 2, 4, 4, 4, 7}, {}}, {{1, 2, 3, 3, 5, 6, 8, 9, 9}, {}}},
      {"unequal budgets, the same process",
       {{2, 5, 7, 9, 12, 13}, std::vector<int>(9, 14)},
       {{1, 4, 5, 8, 10, 13, 17, 21, 24, 28}, std::vector<int>(5, 29)}},
      {"successes in generation 0", {{0, 0, 0, 3}, {10, 10}}, {{0, 2, 2, 5}, {10, 10, 10}}},
      {"censored at a generation of success",
       {{4, 4, 6, 9}, {4, 6, 6, 12}},
       {{2, 4, 6, 6}, {4, 9}}},
      {"every run succeeds on one side", {{1, 2, 3, 4}, {}}, {{2, 5, 9}, {14, 14, 14}}},
      {"a few runs", {{1}, {3}}, {{2, 2}, {3}}},
      {"the same runs on both sides", {{5, 7, 7, 10}, {19, 19}}, {{5, 7, 7, 10}, {19, 19}}},
      {"thirty runs, budget fifty",
       {{12, 15, 18, 18, 21, 22, 25, 25, 25, 28, 30, 31, 33, 35, 38, 40, 41, 44, 47, 49},
        std::vector<int>(10, 49)},
       {{8,  9,  11, 13, 13, 14, 16, 17, 19, 20, 20, 22,
         23, 26, 27, 29, 30, 34, 36, 37, 39, 42, 45, 48},
        std::vector<int>(6, 49)}},
      {"both sides all censored", {{}, {9, 9, 9}}, {{}, {9, 9, 4}}},
  };
  return t;
}

// statsmodels on every case, as JSON: per case, for x and y, the event
// times with S, its standard error (null where NaN) and the interval of P
// from the log(-log) transform; then [chi2, p] of survdiff, or null when the
// test has no information (a singular variance).
std::optional<nlohmann::json> statsmodels(const std::vector<Cas>& t) {
  nlohmann::json entree = nlohmann::json::array();
  for (const Cas& c : t) entree.push_back({c.x.succes, c.x.censures, c.y.succes, c.y.censures});
  const std::string script = R"(import json, math, sys
import numpy as np
from scipy.stats import norm
from statsmodels.duration.survfunc import SurvfuncRight, survdiff
z = norm.ppf(0.975)
def cote(s, c):
    t = np.array(s + c, dtype=float)
    e = np.array([1] * len(s) + [0] * len(c), dtype=float)
    f = SurvfuncRight(t, e)
    out = []
    for g, p, se in zip(f.surv_times, f.surv_prob, f.surv_prob_se):
        b = h = None
        if 0 < p < 1 and math.isfinite(se):
            # statsmodels' cloglog transform: g(S) = log(-log S), g'(S) = -1 / (S log S)
            d = z * se * abs(-1 / (p * math.log(p)))
            gs = math.log(-math.log(p))
            b, h = 1 - math.exp(-math.exp(gs - d)), 1 - math.exp(-math.exp(gs + d))
        out.append([float(g), float(p), float(se) if math.isfinite(se) else None, b, h])
    return t, e, out
res = []
for xs, xc, ys, yc in json.load(sys.stdin):
    tx, ex, cx = cote(xs, xc)
    ty, ey, cy = cote(ys, yc)
    try:
        chi2, p = survdiff(np.concatenate([tx, ty]), np.concatenate([ex, ey]),
                           np.array([0] * len(tx) + [1] * len(ty)))
        test = [float(chi2), float(p)] if math.isfinite(chi2) else None
    except np.linalg.LinAlgError:
        test = None
    res.append([cx, cy, test])
print(json.dumps(res))
)";
  const Soutien::Issue r =
      Soutien::lance("/usr/bin/python3", {"-I", "-c", script}, ".", entree.dump());
  if (r.statut != 0) return std::nullopt;
  return nlohmann::json::parse(r.sortie);
}

void compare_courbe(const Cote& c, const nlohmann::json& attendu) {
  const std::vector<Rapport::PointCourbe> courbe = Rapport::courbe_succes(c.courses());
  for (const auto& pt : attendu) {
    const auto g = static_cast<std::size_t>(pt[0].get<double>());
    ASSERT_LT(g, courbe.size());
    const Rapport::PointCourbe& k = courbe[g];
    SCOPED_TRACE("generation " + std::to_string(g));
    EXPECT_NEAR(k.p, 1 - pt[1].get<double>(), 1e-9);
    if (pt[2].is_null()) {
      EXPECT_FALSE(k.erreur);
    } else {
      ASSERT_TRUE(k.erreur);
      EXPECT_NEAR(*k.erreur, pt[2].get<double>(), 1e-9);
    }
    if (pt[3].is_null()) {
      EXPECT_FALSE(k.ic && k.ic->haut > k.ic->bas);
    } else {
      ASSERT_TRUE(k.ic);
      EXPECT_NEAR(k.ic->bas, pt[3].get<double>(), 1e-9);
      EXPECT_NEAR(k.ic->haut, pt[4].get<double>(), 1e-9);
      EXPECT_LE(k.ic->bas, k.p);
      EXPECT_GE(k.ic->haut, k.p);
    }
  }
}

TEST(Survie, CurvesAndLogRankEqualStatsmodelsWithinOneInABillion) {
  const auto attendu = statsmodels(table());
  if (!attendu)
    GTEST_SKIP() << "/usr/bin/python3 with statsmodels is needed (apt-get install "
                    "python3-statsmodels)";
  ASSERT_EQ(attendu->size(), table().size());
  for (std::size_t i = 0; i < table().size(); ++i) {
    const Cas& c = table()[i];
    const auto& s = (*attendu)[i];
    SCOPED_TRACE(c.nom);
    compare_courbe(c.x, s[0]);
    compare_courbe(c.y, s[1]);
    const auto lr = Rapport::test_log_rank(c.x.courses(), c.y.courses());
    if (s[2].is_null()) {
      EXPECT_FALSE(lr);
      continue;
    }
    ASSERT_TRUE(lr);
    EXPECT_NEAR(lr->chi2, s[2][0].get<double>(), 1e-9 * std::max(1.0, lr->chi2));
    EXPECT_NEAR(lr->p, s[2][1].get<double>(), 1e-9);
  }
}

TEST(Survie, CurveHoldsBetweenSuccessesAndCountsTheRunsWatched) {
  // Successes at 2 and 5, failures watched to 3 and to 7.
  const Cote c{{2, 5}, {3, 7}};
  const auto courbe = Rapport::courbe_succes(c.courses());
  ASSERT_EQ(courbe.size(), 8u);
  EXPECT_EQ(courbe[0].a_risque, 4);
  EXPECT_DOUBLE_EQ(courbe[1].p, 0.0);
  EXPECT_EQ(courbe[1].ic->haut, 0.0);  // no success yet: a zero variance
  EXPECT_DOUBLE_EQ(courbe[2].p, 0.25);
  EXPECT_DOUBLE_EQ(courbe[4].p, 0.25);
  EXPECT_EQ(courbe[4].a_risque, 2);  // the failure watched to 3 has left
  EXPECT_DOUBLE_EQ(courbe[5].p, 1 - 0.75 * 0.5);
  EXPECT_EQ(courbe[7].censures, 1);
  // A run watched for no generation is in no risk set.
  EXPECT_TRUE(Rapport::courbe_succes(std::vector<IssueCourse>{{0, -1, false, false}}).empty());
}

TEST(Survie, LogRankSeesTheSameProcessAtTwoBudgetsAsTheSame) {
  // One side is the other watched for half the generations: every run that
  // succeeded by generation 14 is the same, the others censored at 14.
  const Cote long_{{1, 3, 4, 6, 8, 9, 11, 13, 16, 18, 20, 23, 25, 27}, std::vector<int>(16, 29)};
  Cote court{{}, {}};
  for (int g : long_.succes) (g <= 14 ? court.succes : court.censures).push_back(g <= 14 ? g : 14);
  for (std::size_t k = 0; k < long_.censures.size(); ++k) court.censures.push_back(14);
  const auto lr = Rapport::test_log_rank(court.courses(), long_.courses());
  ASSERT_TRUE(lr);
  EXPECT_GT(lr->p, 0.5);
}

}  // namespace
