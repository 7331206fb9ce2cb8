/*
 * Checks the random generation of programs, from a single tree built out of level tables up to a
 * whole initial population. Scripted draws fix which element each node receives and reveal the
 * order in which children are built, last child first. Running through the thousand possible
 * values of a draw turns the counts of elements into the exact weights of a table. Seeded
 * generators serve for what holds over many programs: stored heights, real heights and the
 * elements found at the root.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "genetics/genetique.hpp"
#include "tests/genetics/outils.hpp"
#include "tests/support/exceptions.hpp"
#include "trees/util.hpp"

namespace {

using Genetique::Generateur;
using SoutienGenetique::hauteurs_toutes;
using SoutienGenetique::parcourt;
using SoutienGenetique::Scripte;
using Typage::Elt;
using Typage::prog;

// One draw per node, in this order: 100 Si, 350 Ou, 900 Zero, 10 Non, 500 Nord, 427 N, 999 Un. The
// prefix text lists the children in the opposite order, condition first.
TEST(ProgAleat, FixedSequenceOfDraws) {
  // n = 3, variant 2: level 0 the root table, level 1 the a = c table, level 2 calcul1.
  const Genetique::Tables t = Genetique::make_proba_2(3);
  Generateur gen;
  // Root Si; its else-branch first (Ou, whose second operand comes before the
  // first, a Non over a last-level leaf), then the then-branch, then the condition.
  Scripte s(gen, {100, 350, 900, 10, 500, 427, 999});
  const prog p = Genetique::prog_aleat(gen, t);
  EXPECT_EQ(Soutien::ecrire_prefixe(p), "Si Un N Ou Non Nord Zero");
  // Generation leaves 1 in every node, whatever the real height.
  EXPECT_TRUE(hauteurs_toutes(p, 1));
  EXPECT_TRUE(s.tout_consomme());
  EXPECT_EQ(s.bornes(), std::vector<int>(7, 1000));
}

TEST(ProgAleat, AuxStartsFromTheGivenLevel) {
  const Genetique::Tables t = Genetique::make_proba_1(4);
  Generateur gen;
  // At the last level only leaves: 0 is the first slot of width 73, a sensor.
  Scripte s(gen, {0});
  // Levels count from 0, so 3 is the last of the four.
  EXPECT_EQ(Soutien::ecrire_prefixe(Genetique::prog_aleat_aux(gen, t, 3)), "N");
  EXPECT_TRUE(s.tout_consomme());
}

TEST(ProgAleat, ZeroAtTheLastLevelOfVariant2GivesOu) {
  const Genetique::Tables t = Genetique::make_proba_2(5);
  Generateur gen;
  Scripte s(gen, {0, 500, 100});
  const prog p = Genetique::prog_aleat_aux(gen, t, 4);
  // Both children come from the last level again, second operand first.
  EXPECT_EQ(Soutien::ecrire_prefixe(p), "Ou NO Nord");
  EXPECT_TRUE(s.tout_consomme());
}

// Tries each root draw from 0 to 999 once, so a count equals the weight of that element in the
// last-level table.
TEST(ProgAleat, LastLevelOfVariant2OverEveryDraw) {
  const Genetique::Tables t = Genetique::make_proba_2(5);
  std::map<Elt, int> racines;
  for (int r = 0; r < 1000; ++r) {
    Generateur gen;
    // At this level 500 gives the leaf Nord, so the children end at once and the script is long
    // enough even for a root with two operands.
    Scripte s(gen, {r, 500, 500});
    const prog p = Genetique::prog_aleat_aux(gen, t, 4);
    ++racines[p.elt()];
    // One draw for the root and one per child: 1 for a leaf, 2 for Non, 3 for Ou.
    EXPECT_EQ(s.position(), 1u + static_cast<unsigned>(p.nb_fils())) << "draw " << r;
  }
  EXPECT_EQ(racines[Elt::Ou], 1);
  EXPECT_EQ(racines[Elt::Non], 43);
  EXPECT_EQ(racines[Elt::Si], 0);
  EXPECT_EQ(racines[Elt::Et], 0);
  EXPECT_EQ(racines[Elt::N], 44);
  EXPECT_EQ(racines[Elt::Nord], 125);
  EXPECT_EQ(racines[Elt::Zero], 54);
  EXPECT_EQ(racines[Elt::Un], 50);
}

TEST(ProgAleat, LevelOneOfTenLevelsGivesNeitherZeroNorUn) {
  const Genetique::Tables t = Genetique::make_proba_2(10);
  for (int r = 0; r < 1000; ++r) {
    Generateur gen;
    // 999 gives a leaf (Un) at level 2, so inner roots end after their children.
    Scripte s(gen, {r, 999, 999, 999});
    const prog p = Genetique::prog_aleat_aux(gen, t, 1);
    EXPECT_NE(p.elt(), Elt::Zero) << "draw " << r;
    EXPECT_NE(p.elt(), Elt::Un) << "draw " << r;
    // The last 27 values of the draw, 973 to 999, must all fall to Sud.
    if (r >= 973) {
      EXPECT_EQ(p.elt(), Elt::Sud) << "draw " << r;
    }
  }
}

TEST(ProgAleat, RefusesTablesThatNeverEnd) {
  Generateur gen;
  Scripte s(gen, {});
  EXPECT_THROW(Genetique::prog_aleat(gen, {}), std::invalid_argument);
  // The variant-2 root table alone only holds inner nodes.
  EXPECT_THROW(Genetique::prog_aleat(gen, Genetique::make_proba_2(1)), std::invalid_argument);
  // Three levels are numbered 0 to 2, so 3 is just past the end and -1 just before the start.
  EXPECT_THROW(Genetique::prog_aleat_aux(gen, Genetique::make_proba_1(3), 3),
               std::invalid_argument);
  EXPECT_THROW(Genetique::prog_aleat_aux(gen, Genetique::make_proba_1(3), -1),
               std::invalid_argument);
  // A refusal must come before any draw, leaving the generator's sequence as it was.
  EXPECT_TRUE(s.bornes().empty());
}

TEST(InitGen, Variant1HeightOneGivesLeavesAtTheWeightsOfTheTable) {
  Generateur gen;
  std::vector<int> tous(1000);
  for (int r = 0; r < 1000; ++r) tous[static_cast<std::size_t>(r)] = r;
  // With height 1 each program is one leaf and takes one draw, so a thousand programs use each
  // value from 0 to 999 exactly once.
  Scripte s(gen, tous);
  const Genetique::Population pop = Genetique::init_gen(gen, 1000, 1, 1);
  EXPECT_TRUE(s.tout_consomme());
  std::map<Elt, int> compte;
  for (const Typage::Sommet& p : pop) {
    EXPECT_TRUE(Typage::est_feuille(p.elt));
    ++compte[p.elt];
  }
  for (Elt e : {Elt::N, Elt::NO, Elt::NE, Elt::O, Elt::E, Elt::SO, Elt::SE, Elt::S, Elt::Nord,
                Elt::Ouest, Elt::Est, Elt::Sud})
    EXPECT_EQ(compte[e], 73) << Typage::nom(e);
  // The weights fill the range: 12 * 73 + 2 * 62 = 1000.
  EXPECT_EQ(compte[Elt::Zero], 62);
  EXPECT_EQ(compte[Elt::Un], 62);
}

TEST(InitGen, Variant1BoundsTheHeightAndDrawsEveryRoot) {
  Generateur gen(2024);
  Genetique::Population pop = Genetique::init_gen(gen, 2000, 5, 1);
  ASSERT_EQ(pop.size(), 2000u);
  std::map<Elt, int> racines;
  int plus_haut = 0;
  for (prog& p : pop) {
    // Must come before haut_prog below, which replaces the stored heights with the real ones.
    EXPECT_TRUE(hauteurs_toutes(p, 1));
    ++racines[p.elt()];
    plus_haut = std::max(plus_haut, Typage::haut_prog(p));
  }
  EXPECT_LE(plus_haut, 5);
  EXPECT_EQ(plus_haut, 5);  // 2000 programs reach the bound
  // Every element but Vide can stand at the root.
  EXPECT_EQ(racines.size(), 18u);
  EXPECT_EQ(racines.count(Elt::Vide), 0u);
}

TEST(InitGen, Variant2InternalRootsAndUnboundedHeights) {
  // Only type 1 selects the first variant; the other values here, negative ones included, all
  // behave as the second.
  for (int type : {2, 0, 7, -3}) {
    Generateur gen(77);
    Genetique::Population pop = Genetique::init_gen(gen, 500, 5, type);
    int plus_haut = 0;
    bool si = false, et = false, ou = false;
    for (prog& p : pop) {
      EXPECT_TRUE(hauteurs_toutes(p, 1));
      EXPECT_TRUE(p.elt() == Elt::Si || p.elt() == Elt::Et || p.elt() == Elt::Ou)
          << Typage::nom(p.elt());
      si = si || p.elt() == Elt::Si;
      et = et || p.elt() == Elt::Et;
      ou = ou || p.elt() == Elt::Ou;
      plus_haut = std::max(plus_haut, Typage::haut_prog(p));
    }
    EXPECT_TRUE(si && et && ou) << "type " << type;
    // Non at the last level takes its child from the last level again.
    EXPECT_GT(plus_haut, 5) << "type " << type;
  }
}

// The same seed is used for each type, so equal texts mean that the type had no influence, and
// type 1 must differ.
TEST(InitGen, Variant2IsTheSameForEveryTypeButOne) {
  auto textes = [](int type) {
    Generateur gen(31);
    std::vector<std::string> t;
    for (const Typage::Sommet& p : Genetique::init_gen(gen, 20, 4, type))
      t.push_back(Util::texte2(p));
    return t;
  };
  EXPECT_EQ(textes(2), textes(0));
  EXPECT_EQ(textes(2), textes(9));
  EXPECT_NE(textes(2), textes(1));
}

// Valid height and type, so the size 0 alone accounts for the absence of draws.
TEST(InitGen, NoDrawForAnEmptyPopulation) {
  Generateur gen;
  Scripte s(gen, {});
  EXPECT_TRUE(Genetique::init_gen(gen, 0, 5, 1).empty());
  EXPECT_TRUE(s.bornes().empty());
}

// The smallest height is 1 for variant 1 but 2 for variant 2, whose first level holds no leaf.
// Type 0 with height -2 is judged by the rule of variant 2, and a negative population size is
// refused too.
TEST(InitGen, RefusesAnInitialHeightWithoutAFiniteProgram) {
  Generateur gen;
  Scripte s(gen, {});
  EXPECT_THROW(Genetique::init_gen(gen, 3, 0, 1), std::invalid_argument);
  EXPECT_THROW(Genetique::init_gen(gen, 3, 1, 2), std::invalid_argument);
  EXPECT_THROW(Genetique::init_gen(gen, 3, -2, 0), std::invalid_argument);
  EXPECT_THROW(Genetique::init_gen(gen, -1, 3, 1), std::invalid_argument);
  EXPECT_TRUE(s.bornes().empty());
  EXPECT_THROW_MSG(Genetique::init_gen(gen, 3, 1, 2), std::invalid_argument,
                   "init_gen: initial height 1 is below 2 for variant 2");
}

}  // namespace
