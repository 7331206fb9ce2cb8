#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "trees/util.hpp"

namespace {

using Util::quick_find;

// 0, 65, 120, 175, ..., 945, 1000: 65 for entry 1, then 55 more per entry.
std::vector<int> table_uniforme() {
  std::vector<int> t{0, 65};
  while (t.size() < 19) t.push_back(t.back() + 55);
  return t;
}

TEST(QuickFind, TwoEntryTableGivesSlot1) {
  const std::vector<int> t{0, 1000};
  for (int x = 0; x < 1000; ++x) ASSERT_EQ(quick_find(x, t), 1) << x;
}

TEST(QuickFind, NineteenEntryTable) {
  const std::vector<int> t = table_uniforme();
  ASSERT_EQ(t.back(), 1000);
  EXPECT_EQ(quick_find(0, t), 1);
  EXPECT_EQ(quick_find(64, t), 1);
  EXPECT_EQ(quick_find(65, t), 2);
  EXPECT_EQ(quick_find(700, t), 13);  // probes 9, 9, 14, 13, 11, 11, 12
  EXPECT_EQ(quick_find(999, t), 18);
  // Strictly increasing: the unique slot with t[k-1] <= x < t[k], for every draw.
  for (int x = 0; x < 1000; ++x) {
    const auto k = std::upper_bound(t.begin(), t.end(), x) - t.begin();
    ASSERT_EQ(quick_find(x, t), k) << x;
  }
}

TEST(QuickFind, ValueAtOrAboveLastEntry) {
  const std::vector<int> t = table_uniforme();
  try {
    quick_find(1000, t);
    FAIL() << "no exception";
  } catch (const Typage::ValeurHorsTab& e) {
    EXPECT_EQ(e.valeur, 1000);
    EXPECT_EQ(e.dernier, 1000);
    EXPECT_STREQ(e.what(), "Typage.ValeurHorsTab(1000, 1000)");
  }
  EXPECT_THROW(quick_find(1500, t), Typage::ValeurHorsTab);
  EXPECT_THROW(quick_find(0, std::vector<int>{0, 0, 0}), Typage::ValeurHorsTab);
}

TEST(QuickFind, TiesGoToTheFirstProbedEqualEntry) {
  struct Cas {
    std::vector<int> t;
    int x;
    int slot;
  };
  const std::vector<Cas> cas = {
      {{0, 5, 5, 7}, 5, 2},          // first probe, entry 1, equals x; slot 2 has width 0
      {{0, 0, 0, 0, 44, 88}, 0, 3},  // first probe, entry 2; slots 1 to 3 have width 0
      {{0, 0, 1000}, 0, 2},
      {{0, 1, 2, 3, 4}, 3, 4},           // probes 2, 2, 3
      {{0, 1, 2, 3, 4}, 0, 1},           // probes 2, 2, 1
      {{0, 0, 0, 0, 0, 0, 0, 9}, 0, 4},  // first probe, entry 3
      {{0, 3, 3, 3, 3, 3, 3, 9}, 3, 4},
      // The probe after a narrowing comes from the bounds before it: entry 3 is probed
      // before entry 4 (a bisection of the narrowed bounds would give 5, then 6).
      {{0, 5, 5, 10, 10, 11}, 10, 4},    // probes 2, 3
      {{0, 0, 0, 0, 5, 5, 5, 6}, 5, 5},  // probes 3, 4
  };
  for (const Cas& c : cas) EXPECT_EQ(quick_find(c.x, c.t), c.slot) << "x=" << c.x;
}

TEST(QuickFind, TableFallingNearItsEndGivesSmallestSlotAboveX) {
  // Level 1 of the variant-2 depth tables for n = 10: entry 16 exceeds the total.
  const std::vector<int> t{0,   360, 500, 640, 667, 694, 721,  748, 775, 802,
                           829, 856, 883, 913, 943, 973, 1003, 998, 1000};
  for (int x = 0; x < 1000; ++x) {
    const auto k = std::find_if(t.begin(), t.end(), [x](int v) { return x < v; }) - t.begin();
    ASSERT_EQ(quick_find(x, t), k) << x;
  }
}

TEST(QuickFind, ValueBelowFirstEntryOfLongerTableGivesSlot1) {
  EXPECT_EQ(quick_find(5, std::vector<int>{10, 20, 30}), 1);
  EXPECT_EQ(quick_find(-1, table_uniforme()), 1);
}

// On any non-decreasing table the result is a slot whose closed range holds x,
// and x reaches its upper end only when x also equals its lower end (a tie).
TEST(QuickFind, ResultIsAlwaysASlotHoldingX) {
  Plateforme::Generateur gen(77);
  for (int tour = 0; tour < 2000; ++tour) {
    const int n = 2 + gen.uniform(40);
    std::vector<int> t{0};
    for (int k = 1; k < n; ++k) t.push_back(t.back() + gen.uniform(4) * gen.uniform(3));
    if (t.back() == 0) continue;
    for (int x = 0; x < t.back(); ++x) {
      const int k = quick_find(x, t);
      ASSERT_TRUE(k >= 1 && k <= n - 1) << k;
      const int bas = t[static_cast<std::size_t>(k - 1)];
      const int haut = t[static_cast<std::size_t>(k)];
      ASSERT_TRUE(bas <= x && (x < haut || x == bas)) << "x=" << x << " k=" << k;
    }
  }
}

// On strictly increasing tables, from any first entry, the search without
// branches gives quick_find's slot for every value the table covers.
TEST(QuickFind, BranchlessSearchAgreesOnStrictlyIncreasingTables) {
  Plateforme::Generateur gen(91);
  std::vector<std::vector<int>> tables;
  for (int tour = 0; tour < 3000; ++tour) {
    const int n = 2 + gen.uniform(70);
    std::vector<int> t{gen.uniform(5)};
    for (int k = 1; k < n; ++k) t.push_back(t.back() + 1 + gen.uniform(tour % 2 == 0 ? 3 : 60));
    tables.push_back(t);
  }
  for (const std::vector<int>& t : tables) {
    ASSERT_TRUE(std::adjacent_find(t.begin(), t.end(), std::greater_equal<>()) == t.end());
    for (int x = t.front(); x < t.back(); ++x)
      ASSERT_EQ(Util::quick_find_croissante(x, t), quick_find(x, t)) << "x=" << x;
  }
}

TEST(QuickFind, RejectsTablesThatWouldNeverEndTheSearch) {
  EXPECT_THROW(quick_find(0, std::vector<int>{}), std::invalid_argument);
  EXPECT_THROW(quick_find(0, std::vector<int>{1000}), std::invalid_argument);
  EXPECT_THROW(quick_find(-5, std::vector<int>{1000}), std::invalid_argument);
  EXPECT_THROW(quick_find(3, std::vector<int>{5, 10}), std::invalid_argument);
  EXPECT_EQ(quick_find(5, std::vector<int>{5, 10}), 1);
  EXPECT_EQ(quick_find(9, std::vector<int>{5, 10}), 1);
}

}  // namespace
