// The effort computation: R(z) at and around exact integers, and the whole
// table of a made-up batch checked against a hand computation.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <vector>

#include "commun/lecture_lot.hpp"
#include "report/effort.hpp"
#include "tests/support/effort_fabrique.hpp"

namespace {

using Rapport::courses_necessaires;

struct CasR {
  int succes;
  int courses;
  double z;
  std::optional<std::uint64_t> r;
};

TEST(CoursesNecessaires, SmallestRunCountReachingZ) {
  const CasR cas[] = {
      {0, 30, 0.99, std::nullopt},  // P = 0: no number of runs is enough
      {30, 30, 0.99, 1},            // P = 1: one run
      {1, 30, 0.99, 136},           // ln 0.01 / ln(29/30) = 135.84
      {6, 30, 0.99, 21},            // ln 0.01 / ln 0.8 = 20.64
      {9, 10, 0.99, 2},             // 1 - 0.1^2 = 0.99 exactly: 2, not 3
      {1, 4, 0.578125, 3},    // 1 - (3/4)^3 = 37/64: the quotient computes as 3.0000000000000004
      {1, 4, 0.5782, 4},      // just above 37/64
      {2, 5, 0.8704, 4},      // 1 - 0.6^4: computes as 4.000000000000001
      {1, 2, 0.3, 1},         // one run already gives 0.5 >= 0.3
      {29, 30, 0.999999, 5},  // (1/30)^4 = 1.2e-6 > 1e-6 >= (1/30)^5
  };
  for (const CasR& c : cas) {
    EXPECT_EQ(courses_necessaires(c.succes, c.courses, c.z), c.r)
        << c.succes << "/" << c.courses << ", z = " << c.z;
  }
}

// 30 runs of M = 100 with z = 0.99, budget 15 generations (0 to 14):
//   run 0 succeeds in generation 0, runs 1-5 in generation 2, runs 6-8 in
//   generation 6, run 9 in generation 14, runs 10-29 fail.
// Runs successful by i: i = 0, 1: 1; i = 2..5: 6; i = 6..13: 9; i = 14: 10.
// ln(1 - 0.99) = -4.605170;
//   P = 1/30: ln(29/30) = -0.033902, quotient 135.84, R = 136
//   P = 6/30: ln 0.8    = -0.223144, quotient 20.638, R = 21
//   P = 9/30: ln 0.7    = -0.356675, quotient 12.911, R = 13
//   P = 10/30: ln(2/3)  = -0.405465, quotient 11.358, R = 12
// I(M,i,z) = 100 (i+1) R:
//   i = 0: 100*1*136 = 13600     i = 1: 100*2*136 = 27200
//   i = 2: 100*3*21 = 6300       i = 3: 8400   i = 4: 10500   i = 5: 12600
//   i = 6: 100*7*13 = 9100       ... i = 13: 100*14*13 = 18200
//   i = 14: 100*15*12 = 18000
// Minimum: 6300 at generation 2. The summary of this batch reads 0 for run 0,
// like a failure; its own section shows the success that the effort counts.
std::vector<std::optional<int>> lot_fait_main() {
  std::vector<std::optional<int>> s(30);
  s[0] = 0;
  for (int k = 1; k <= 5; ++k) s[static_cast<std::size_t>(k)] = 2;
  for (int k = 6; k <= 8; ++k) s[static_cast<std::size_t>(k)] = 6;
  s[9] = 14;
  return s;
}

TEST(CalculeEffort, MadeUpBatchMatchesTheHandComputation) {
  const Commun::LotLu lot = Commun::lire_lot(SoutienEffort::lot(lot_fait_main()), "fait main");
  const Rapport::Effort e = Rapport::calcule_effort(lot, 100, 0.99);
  EXPECT_EQ(e.nb_courses, 30);
  EXPECT_EQ(e.nb_succes, 10);
  ASSERT_EQ(e.lignes.size(), 15u);
  const int succes[15] = {1, 1, 6, 6, 6, 6, 9, 9, 9, 9, 9, 9, 9, 9, 10};
  const std::uint64_t r[15] = {136, 136, 21, 21, 21, 21, 13, 13, 13, 13, 13, 13, 13, 13, 12};
  const std::uint64_t effort[15] = {13600, 27200, 6300,  8400,  10500, 12600, 9100, 10400,
                                    11700, 13000, 14300, 15600, 16900, 18200, 18000};
  for (int i = 0; i < 15; ++i) {
    const Rapport::LigneEffort& l = e.lignes[static_cast<std::size_t>(i)];
    EXPECT_EQ(l.generation, i);
    EXPECT_EQ(l.succes, succes[i]) << "generation " << i;
    EXPECT_DOUBLE_EQ(l.p, succes[i] / 30.0) << "generation " << i;
    EXPECT_EQ(l.r, r[i]) << "generation " << i;
    EXPECT_EQ(l.effort, effort[i]) << "generation " << i;
  }
  ASSERT_TRUE(e.minimum.has_value());
  EXPECT_EQ(*e.minimum, 2u);
}

TEST(CalculeEffort, GenerationsWithoutSuccessHaveNoEffortAndAllSuccessGivesM) {
  // Runs 0 and 1 succeed in generation 3, run 2 fails: no effort before 3.
  const Commun::LotLu partiel =
      Commun::lire_lot(SoutienEffort::lot({3, 3, std::nullopt}), "partiel");
  const Rapport::Effort e = Rapport::calcule_effort(partiel, 50, 0.99);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(e.lignes[static_cast<std::size_t>(i)].r.has_value());
    EXPECT_FALSE(e.lignes[static_cast<std::size_t>(i)].effort.has_value());
  }
  // P = 2/3: ln 0.01 / ln(1/3) = 4.19, R = 5; I = 50 * 4 * 5 = 1000.
  EXPECT_EQ(e.lignes[3].effort, 1000u);
  EXPECT_EQ(e.minimum, 3u);

  // Every run succeeds in generation 0: P = 1, R = 1, I = M; one line only.
  const Commun::LotLu tous = Commun::lire_lot(SoutienEffort::lot({0, 0, 0, 0}), "tous");
  const Rapport::Effort t = Rapport::calcule_effort(tous, 50, 0.99);
  ASSERT_EQ(t.lignes.size(), 1u);
  EXPECT_EQ(t.lignes[0].r, 1u);
  EXPECT_EQ(t.lignes[0].effort, 50u);

  // No success at all: no minimum.
  const Commun::LotLu aucun =
      Commun::lire_lot(SoutienEffort::lot({std::nullopt, std::nullopt}), "0");
  EXPECT_FALSE(Rapport::calcule_effort(aucun, 50, 0.99).minimum.has_value());
}

// 30 runs of M = 100, z = 0.99: 24 succeed in generation 1, 3 more in
// generation 2, 3 fail. P = 0.8 gives R = 3 (0.2^3 = 0.008 <= 0.01 < 0.2^2),
// P = 0.9 gives R = 2: I = 100 x 2 x 3 = 600 at generation 1 and
// 100 x 3 x 2 = 600 at generation 2. The least effort is the earliest of the tie.
TEST(CalculeEffort, ATieForTheLeastEffortGoesToTheEarliestGeneration) {
  std::vector<std::optional<int>> s(30);
  for (std::size_t k = 0; k < 24; ++k) s[k] = 1;
  for (std::size_t k = 24; k < 27; ++k) s[k] = 2;
  const Commun::LotLu lot = Commun::lire_lot(SoutienEffort::lot(s), "egalite");
  const Rapport::Effort e = Rapport::calcule_effort(lot, 100, 0.99);
  ASSERT_GE(e.lignes.size(), 4u);
  // The fixture holds the tie it is named for.
  ASSERT_EQ(e.lignes[1].effort, 600u);
  ASSERT_EQ(e.lignes[2].effort, 600u);
  EXPECT_EQ(e.lignes[3].effort, 800u);
  EXPECT_EQ(e.minimum, 1u);
  std::ostringstream out;
  Rapport::imprime_effort(out, e, lot, "egalite");
  EXPECT_NE(out.str().find("# minimum effort: I(M,i,z) = 600 at generation 1 (P(M,i) = 0.800000, "
                           "R(z) = 3)\n"),
            std::string::npos)
      << out.str();
}

TEST(CalculeEffort, AnEffortTooLargeForSixtyFourBitsIsLeftOut) {
  // 100000 runs, one successful in generation 0, one lasting 10000 generations;
  // M = 2^31 - 1, z = 1 - 1e-15. P = 1e-5: R = ln 1e-15 / ln(1 - 1e-5) = 3453860
  // (about), so I(M,i,z) = M (i+1) R passes 2^64 = 1.8e19 from i+1 = 2488 on.
  Commun::LotLu lot;
  lot.courses.resize(100000);
  lot.courses[0].generations.resize(1);
  lot.courses[0].succes = 0;
  lot.courses[1].generations.resize(10000);
  const Rapport::Effort e = Rapport::calcule_effort(lot, 2147483647, 1 - 1e-15);
  ASSERT_EQ(e.lignes.size(), 10000u);
  ASSERT_TRUE(e.lignes[0].r.has_value());
  const std::uint64_t r = *e.lignes[0].r;
  EXPECT_GT(r, 3400000u);
  EXPECT_LT(r, 3500000u);
  EXPECT_EQ(e.lignes[0].effort, 2147483647ull * r);
  EXPECT_TRUE(e.lignes[9999].r.has_value());
  EXPECT_FALSE(e.lignes[9999].effort.has_value());
  EXPECT_EQ(e.minimum, 0u);
  std::ostringstream out;
  Rapport::imprime_effort(out, e, lot, "grand");
  EXPECT_NE(out.str().find(" overflow\n"), std::string::npos);
}

TEST(ImprimeEffort, TableLayout) {
  const Commun::LotLu lot = Commun::lire_lot(SoutienEffort::lot({std::nullopt, 1, 0}), "x");
  std::ostringstream out;
  Rapport::imprime_effort(out, Rapport::calcule_effort(lot, 100, 0.99), lot, "lot.txt");
  // 3 runs. i = 0: 1 success, P = 1/3, R = 12, I = 1200; i = 1: P = 2/3, R = 5, I = 1000;
  // i = 2..14: P = 2/3, I = 100 (i+1) 5.
  const std::string attendu_debut =
      "# longemur-report: lot.txt: 3 runs, 2 successful (1 in generation 0), M = 100, z = 0.99\n"
      "# generation successes    P(M,i)         R(z)         I(M,i,z)\n"
      "           0         1  0.333333           12             1200\n"
      "           1         2  0.666667            5             1000\n"
      "           2         2  0.666667            5             1500\n";
  EXPECT_EQ(out.str().substr(0, attendu_debut.size()), attendu_debut);
  EXPECT_NE(out.str().find("          14         2  0.666667            5             7500\n"
                           "# minimum effort: I(M,i,z) = 1000 at generation 1 (P(M,i) = "
                           "0.666667, R(z) = 5)\n"),
            std::string::npos)
      << out.str();

  std::ostringstream vide;
  const Commun::LotLu aucun = Commun::lire_lot(SoutienEffort::lot({std::nullopt}), "y");
  Rapport::imprime_effort(vide, Rapport::calcule_effort(aucun, 100, 0.99), aucun, "y");
  EXPECT_NE(vide.str().find("           3         0  0.000000            -                -\n"),
            std::string::npos);
  EXPECT_NE(vide.str().find("# minimum effort: none (no run found an optimal program)\n"),
            std::string::npos);
}

}  // namespace
