// The least effort of a set of runs and its two intervals: the same minimum
// as the effort table, a bootstrap that replays bit for bit and holds the
// estimate, an unbounded end said as such, and Wilson's bound through R(z).
#include "report/intervalle_effort.hpp"

#include <gtest/gtest.h>

#include "report/effort.hpp"

namespace {

using Rapport::IssueCourse;

// courses runs: the successes at gens, the others censored at budget - 1.
std::vector<IssueCourse> runs(int courses, const std::vector<int>& gens, int budget) {
  std::vector<IssueCourse> v;
  for (int g : gens) v.push_back({0, g, true, false});
  for (int k = static_cast<int>(gens.size()); k < courses; ++k)
    v.push_back({0, budget - 1, false, false});
  return v;
}

// The same runs as a batch read back, for the effort table.
Commun::LotLu lot(const std::vector<IssueCourse>& v) {
  Commun::LotLu l;
  for (const IssueCourse& c : v) {
    Commun::CourseLue r;
    r.generations.resize(static_cast<std::size_t>(c.generation) + 1);
    if (c.succes) r.succes = c.generation;
    l.courses.push_back(r);
  }
  return l;
}

const std::vector<std::vector<IssueCourse>>& cas() {
  static const std::vector<std::vector<IssueCourse>> t{
      runs(30, {12, 15, 20, 22, 22, 25, 30, 31, 33, 40, 41, 41, 45, 48, 49}, 50),
      runs(30, {0, 0, 1, 3, 3, 3, 4, 9}, 10),
      runs(30, std::vector<int>(30, 7), 10),  // every run succeeds: R = 1 from generation 7
      runs(60, {5, 8, 13, 21, 34, 55, 89, 144}, 200),
  };
  return t;
}

TEST(IntervalleEffort, TheLeastEffortIsTheEffortTablesAndTheIntervalsHoldIt) {
  for (const auto& v : cas()) {
    const Rapport::Effort table = Rapport::calcule_effort(lot(v), 500, 0.99);
    ASSERT_TRUE(table.minimum);
    const auto m = Rapport::moindre_effort(v, 500, 0.99);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->effort, *table.lignes[*table.minimum].effort);
    EXPECT_EQ(m->generation, table.lignes[*table.minimum].generation);
    const auto i = Rapport::intervalle_effort(v, 500, 0.99);
    ASSERT_TRUE(i);
    EXPECT_EQ(i->graine, Rapport::graine_bootstrap);
    EXPECT_EQ(i->tirages, Rapport::tirages_bootstrap);
    ASSERT_TRUE(i->bootstrap_bas && i->bootstrap_haut);
    EXPECT_LE(*i->bootstrap_bas, m->effort);
    EXPECT_GE(*i->bootstrap_haut, m->effort);
    EXPECT_LE(i->wilson_bas, m->effort);
    ASSERT_TRUE(i->wilson_haut);
    EXPECT_GE(*i->wilson_haut, m->effort);
  }
}

TEST(IntervalleEffort, TheBootstrapReplaysBitForBitAndFollowsItsSeed) {
  const auto& v = cas()[0];
  const auto a = Rapport::intervalle_effort(v, 500, 0.99, 42, 500);
  const auto b = Rapport::intervalle_effort(v, 500, 0.99, 42, 500);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->bootstrap_bas, b->bootstrap_bas);
  EXPECT_EQ(a->bootstrap_haut, b->bootstrap_haut);
  // Other seeds draw other resamples: some end moves over a few seeds.
  bool bouge = false;
  for (std::uint64_t g = 1; g <= 5 && !bouge; ++g) {
    const auto c = Rapport::intervalle_effort(v, 500, 0.99, g, 500);
    bouge = c->bootstrap_bas != a->bootstrap_bas || c->bootstrap_haut != a->bootstrap_haut;
  }
  EXPECT_TRUE(bouge);
}

TEST(IntervalleEffort, TooFewSuccessesLeaveTheUpperEndUnbounded) {
  // One success of 30: about (29/30)^30 = 36% of the resamples hold none.
  const auto i = Rapport::intervalle_effort(runs(30, {4}, 10), 100, 0.99);
  ASSERT_TRUE(i);
  EXPECT_FALSE(i->bootstrap_haut);
  ASSERT_TRUE(i->bootstrap_bas);
  EXPECT_FALSE(Rapport::intervalle_effort(runs(30, {}, 10), 100, 0.99));
}

TEST(IntervalleEffort, WilsonsEndsAreCarriedThroughR) {
  // 8 of 30 by generation 9 (the least effort there): R at each end of the
  // Wilson interval of 8/30, times M (i + 1).
  const auto v = runs(30, {0, 0, 1, 3, 3, 3, 4, 9}, 10);
  const auto i = Rapport::intervalle_effort(v, 500, 0.99);
  ASSERT_TRUE(i);
  const int g = i->estimation.generation;
  int s = 0;
  for (const IssueCourse& c : v) s += c.succes && c.generation <= g ? 1 : 0;
  const Rapport::Intervalle w = Rapport::wilson(s, 30);
  EXPECT_EQ(i->wilson_bas, 500ULL * (g + 1) * *Rapport::courses_necessaires_taux(w.haut, 0.99));
  EXPECT_EQ(*i->wilson_haut, 500ULL * (g + 1) * *Rapport::courses_necessaires_taux(w.bas, 0.99));
  // R = 1 at P = 1, and no R at P = 0.
  EXPECT_EQ(Rapport::courses_necessaires_taux(1.0, 0.99), 1u);
  EXPECT_FALSE(Rapport::courses_necessaires_taux(0.0, 0.99));
  // The rate of counts gives the effort table's R.
  EXPECT_EQ(Rapport::courses_necessaires_taux(27.0 / 30, 0.99),
            Rapport::courses_necessaires(27, 30, 0.99));
}

}  // namespace
