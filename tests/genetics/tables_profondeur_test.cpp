#include <gtest/gtest.h>

#include <stdexcept>

#include "genetics/genetique.hpp"
#include "trees/util.hpp"

namespace {

using Genetique::Table;
using Genetique::Tables;
using Typage::Elt;

const Table haut1 = {0,   65,  120, 175, 230, 285, 340, 395, 450, 505,
                     560, 615, 670, 725, 780, 835, 890, 945, 1000};
const Table bas1 = {0,   0,   0,   0,   0,   73,  146, 219, 292, 365,
                    438, 511, 584, 657, 730, 803, 876, 938, 1000};
const Table racine2 = {0,    600,  800,  1000, 1000, 1000, 1000, 1000, 1000, 1000,
                       1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
const Table bas2 = {0,   0,   0,   0,   44,  88,  132, 176, 220, 264,
                    308, 352, 396, 521, 646, 771, 896, 950, 1000};
// What calcul2 gives whenever the level equals the half c of the last level.
const Table milieu2 = {0,   200, 300, 400, 427, 454, 481, 508, 535, 562,
                       589, 616, 643, 693, 743, 793, 843, 918, 1000};

TEST(TablesProfondeur, Variant1ForFiveLevels) {
  EXPECT_EQ(Genetique::make_proba_1(5), (Tables{haut1, haut1, haut1, haut1, bas1}));
}

TEST(TablesProfondeur, Variant2ForFiveLevels) {
  const Tables attendu = {
      racine2,
      {0, 300, 425, 550, 577, 604, 631, 658, 685, 712, 739, 766, 793, 830, 867, 904, 941, 966,
       1000},
      milieu2,
      {0, 100, 175, 250, 277, 304, 331, 358, 385, 412, 439, 466, 493, 555, 617, 679, 741, 866,
       1000},
      bas2,
  };
  EXPECT_EQ(Genetique::make_proba_2(5), attendu);
}

TEST(TablesProfondeur, Variant2ForTenLevelsPassesAThousandAtLevelOne) {
  const Tables t = Genetique::make_proba_2(10);
  ASSERT_EQ(t.size(), 10u);
  EXPECT_EQ(t[1], (Table{0, 360, 500, 640, 667, 694, 721, 748, 775, 802, 829, 856, 883, 913, 943,
                         973, 1003, 998, 1000}));
  EXPECT_EQ(t[0], racine2);
  EXPECT_EQ(t[9], bas2);
}

TEST(TablesProfondeur, SmallNumbersOfLevels) {
  EXPECT_EQ(Genetique::make_proba_1(1), Tables{bas1});
  // The root level is tested before the last level.
  EXPECT_EQ(Genetique::make_proba_2(1), Tables{racine2});
  EXPECT_EQ(Genetique::make_proba_2(2), (Tables{racine2, bas2}));
  EXPECT_EQ(Genetique::make_proba_1(2), (Tables{haut1, bas1}));
  EXPECT_TRUE(Genetique::make_proba_1(0).empty());
  EXPECT_TRUE(Genetique::make_proba_2(0).empty());
}

TEST(TablesProfondeur, LevelEqualToHalf) {
  // a = c: level 2 for n = 5 (b = 4), level 3 for n = 6 (b = 5) and n = 7 (b = 6).
  EXPECT_EQ(Genetique::make_proba_2(5)[2], milieu2);
  EXPECT_EQ(Genetique::make_proba_2(6)[3], milieu2);
  EXPECT_EQ(Genetique::make_proba_2(7)[3], milieu2);
  EXPECT_EQ(Genetique::proba_prof_2(6, 3), milieu2);
}

TEST(TablesProfondeur, Calcul2TruncatesANegativeStepTowardZero) {
  // n = 20: b = 19, c = 10, level 1 gives p = 20, q = 10; the Zero step (20 - 50) / 2 is -15.
  Table t{};
  Genetique::calcul2(t, 1, 19);
  EXPECT_EQ(t[1], 380);
  EXPECT_EQ(t[2], 380 + 145);
  EXPECT_EQ(t[3], 380 + 290);
  EXPECT_EQ(t[12], 670 + 9 * 27);
  EXPECT_EQ(t[16], 913 + 4 * 27);
  EXPECT_EQ(t[17] - t[16], -15);
  EXPECT_EQ(t[18], 1000);
  // 200a/c and 100a/c are two truncations: b = 5 (c = 3), a = 1 gives p = 66, q = 33.
  Table u{};
  Genetique::calcul2(u, 1, 5);
  EXPECT_EQ(u[1], 400 - 66);
  EXPECT_EQ(u[2] - u[1], (300 - 33) / 2);
  EXPECT_EQ(u[13] - u[12], (33 + 100) / 4);
  EXPECT_EQ(u[17] - u[16], (66 - 50) / 2);
}

TEST(TablesProfondeur, Calcul2RefusesALevelOutsideItsBounds) {
  Table t{};
  EXPECT_THROW(Genetique::calcul2(t, 0, 4), std::invalid_argument);
  EXPECT_THROW(Genetique::calcul2(t, 4, 4), std::invalid_argument);
  EXPECT_THROW(Genetique::calcul2(t, 1, 0), std::invalid_argument);
}

TEST(TablesProfondeur, ProbaProf1) {
  EXPECT_EQ(Genetique::proba_prof_1(3, 2), bas1);
  EXPECT_EQ(Genetique::proba_prof_1(3, 0), haut1);
  EXPECT_EQ(Genetique::proba_prof_1(3, 1), haut1);
}

TEST(TablesProfondeur, IndicesOfTheElements) {
  const auto& e = Genetique::elt_de_indice;
  EXPECT_EQ(e[1], Elt::Si);
  EXPECT_EQ(e[2], Elt::Et);
  EXPECT_EQ(e[3], Elt::Ou);
  EXPECT_EQ(e[4], Elt::Non);
  const Elt capteurs[] = {Elt::N, Elt::NO, Elt::NE, Elt::O, Elt::E, Elt::SO, Elt::SE, Elt::S};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(e[static_cast<std::size_t>(5 + k)], capteurs[k]);
  const Elt actions[] = {Elt::Nord, Elt::Ouest, Elt::Est, Elt::Sud};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(e[static_cast<std::size_t>(13 + k)], actions[k]);
  EXPECT_EQ(e[17], Elt::Zero);
  EXPECT_EQ(e[18], Elt::Un);
}

TEST(TablesProfondeur, EachTableSelectsItsWeights) {
  // Through the lookup, every strictly rising slot of the n = 5 tables takes
  // exactly its weight in draws.
  for (const Tables& ts : {Genetique::make_proba_1(5), Genetique::make_proba_2(5)}) {
    for (const Table& t : ts) {
      std::array<int, 19> compte{};
      for (int r = 0; r < 1000; ++r) ++compte[static_cast<std::size_t>(Util::quick_find(r, t))];
      for (int k = 1; k < 19; ++k) {
        const int poids = t[static_cast<std::size_t>(k)] - t[static_cast<std::size_t>(k - 1)];
        // The flat run 0, 0, 0, 0 at the start of the last-level tables is
        // the lookup's tie case, checked with the random programs.
        if (t[1] == 0 && k <= 4) continue;
        EXPECT_EQ(compte[static_cast<std::size_t>(k)], poids) << "index " << k;
      }
    }
  }
}

}  // namespace
