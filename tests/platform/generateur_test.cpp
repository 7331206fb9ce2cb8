#include "platform/generateur.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

using Plateforme::Generateur;

TEST(Generateur, NextMatchesReferenceOutputs) {
  struct Cas {
    std::uint64_t graine;
    std::vector<std::uint64_t> attendus;
  };
  const std::vector<Cas> cas = {
      {0, {0x99ec5f36cb75f2b4ULL, 0xbf6e1f784956452aULL, 0x1a5f849d4933e6e0ULL}},
      {1, {0xb3f2af6d0fc710c5ULL, 0x853b559647364ceaULL, 0x92f89756082a4514ULL}},
  };
  for (const auto& c : cas) {
    Generateur g(c.graine);
    for (auto attendu : c.attendus) EXPECT_EQ(g.next(), attendu) << "seed " << c.graine;
  }
}

TEST(Generateur, DefaultStateIsSeedZero) {
  Generateur a;
  Generateur b(0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.next(), b.next());
}

TEST(Generateur, UniformMatchesReferenceDraws) {
  struct Cas {
    std::uint64_t graine;
    int borne;
    std::vector<int> attendus;
  };
  const std::vector<Cas> cas = {
      {1, 10, {7, 5, 5, 3, 6}},
      {1, 1000, {702, 520, 574, 391, 697}},
      // 3 is not a power of two: the rejection threshold is in play.
      {UINT64_MAX, 3, {1, 2, 1, 2, 1}},
  };
  for (const auto& c : cas) {
    Generateur g(c.graine);
    std::vector<int> obtenus;
    for (std::size_t i = 0; i < c.attendus.size(); ++i) obtenus.push_back(g.uniform(c.borne));
    EXPECT_EQ(obtenus, c.attendus) << "seed " << c.graine << " bound " << c.borne;
  }
}

TEST(Generateur, UniformRejectsNonPositiveBound) {
  Generateur g;
  EXPECT_THROW(g.uniform(0), std::invalid_argument);
  EXPECT_THROW(g.uniform(-3), std::invalid_argument);
}

TEST(Generateur, UniformOfOneDrawsOnceAndGivesZero) {
  Generateur a(7), b(7);
  // The result can only be 0, yet one word must be consumed: b skips one by hand, and the next
  // words agree only if a moved by exactly one.
  EXPECT_EQ(a.uniform(1), 0);
  b.next();
  EXPECT_EQ(a.next(), b.next());
}

// A bound just above 2^31 / 1 rejects most low words: the loop must redraw
// until the low word clears the threshold, and stay in range.
TEST(Generateur, RejectionLoopStaysInRangeForLargeBounds) {
  Generateur g(42);
  const int borne = (1 << 30) + 12345;
  for (int i = 0; i < 10000; ++i) {
    const int v = g.uniform(borne);
    // ASSERT stops at the first value out of range instead of reporting up to 10000 failures.
    ASSERT_GE(v, 0);
    ASSERT_LT(v, borne);
  }
}

TEST(Generateur, ScriptReturnsValuesAndRecordsBounds) {
  Generateur g;
  Plateforme::TiragesScriptes script({3, 0, 999});
  // The generator gets an address, so script must outlive the draws.
  g.scripter(&script);
  EXPECT_EQ(g.uniform(14), 3);
  EXPECT_EQ(g.uniform(1), 0);
  EXPECT_EQ(g.uniform(1000), 999);
  EXPECT_TRUE(script.tout_consomme());
  EXPECT_EQ(script.bornes, (std::vector<int>{14, 1, 1000}));
  // An exhausted script throws; it does not fall back to random draws.
  EXPECT_THROW(g.uniform(10), std::logic_error);
}

TEST(Generateur, ScriptRefusesAValueOutsideTheBound) {
  Generateur g;
  Plateforme::TiragesScriptes script({5});
  g.scripter(&script);
  // A bound of 5 allows 0 to 4, so 5 is the smallest value to refuse.
  EXPECT_THROW(g.uniform(5), std::logic_error);
}

// A relayed script counts the draws and hands out the relay's own: a copy of
// the generator that draws through it gives what the relay alone would.
TEST(Generateur, RelayedScriptCountsTheDrawsOfAnotherGenerator) {
  Generateur relais(42), seul(42);
  Plateforme::TiragesScriptes compte;
  compte.relais = &relais;
  Generateur g;
  g.scripter(&compte);
  Generateur copie = g;  // as the mutating copy draws from a local copy
  for (const int n : {1000, 14, 3, 1000}) EXPECT_EQ(copie.uniform(n), seul.uniform(n));
  EXPECT_EQ(g.uniform(7), seul.uniform(7));
  EXPECT_EQ(compte.position, 5u);
  EXPECT_TRUE(compte.bornes.empty());
  EXPECT_THROW(g.uniform(0), std::invalid_argument);
}

TEST(SourceGraines, SuiteCountsUpAndWraps) {
  auto s = Plateforme::source_suite(UINT64_MAX - 1);
  EXPECT_EQ(s(), UINT64_MAX - 1);
  EXPECT_EQ(s(), UINT64_MAX);
  EXPECT_EQ(s(), 0u);
}

TEST(SourceGraines, SystemSeedsDifferWithinOneProcess) {
  auto s = Plateforme::source_systeme();
  std::vector<std::uint64_t> vues;
  for (int i = 0; i < 100; ++i) vues.push_back(s());
  std::sort(vues.begin(), vues.end());
  // Sorting makes equal seeds neighbours, so finding no adjacent pair proves all 100 distinct.
  EXPECT_EQ(std::adjacent_find(vues.begin(), vues.end()), vues.end());
}

}  // namespace
