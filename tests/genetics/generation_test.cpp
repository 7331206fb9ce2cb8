/*
 * Checks how a new generation is bred from an old one: which positions receive a copy of a
 * tournament winner, which receive a mutation or a crossover, and which draws each of them costs.
 * Where the exact draws matter, a script attached to the generator supplies their values and
 * records their bounds, so an unexpected draw shows up as a wrong count or a wrong bound. A
 * recording scorer shows when programs are scored and in what order. The tests on larger
 * populations use seeded generators instead and compare programs as text, or look for nodes shared
 * between the old and new populations.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "genetics/genetique.hpp"
#include "tests/genetics/outils.hpp"
#include "tests/support/exceptions.hpp"
#include "trees/util.hpp"
#include "world/eval.hpp"
#include "world/exemples.hpp"

namespace {

using Genetique::Generateur;
using Genetique::Population;
using SoutienGenetique::Scripte;
using Typage::Elt;
using Typage::prog;

// With identical single leaves, a breeding takes the same number of draws whichever program is
// picked, so the draw count alone tells the kinds of breeding apart.
Population feuilles(int n) {
  Population pop;
  for (int i = 0; i < n; ++i) pop.push_back(Typage::feuille(Elt::Nord));
  return pop;
}

// The positions where new_pgm makes no draw. With nb_part 0 and a population of
// single leaves, a reproduction draws nothing, while a mutation draws three
// times (sous_prog twice, the donor's copy once) and a crossover twice.
std::vector<int> reproductions(int nb_immort, bool mutation) {
  const Population pop = feuilles(100);
  const std::vector<int> scores(100, 0);
  std::vector<int> positions;
  // Each position gets its own generator and script, so the script's position counts the draws of
  // that one call.
  for (int i = 0; i < 100; ++i) {
    Generateur gen;
    // The script must be declared after the generator: its destructor detaches it from the
    // generator, which therefore has to be still alive.
    Scripte s(gen, {0, 0, 0});
    // The overload with one more argument takes the mutation rate before the position and mutates;
    // the shorter one crosses over.
    if (mutation)
      Genetique::new_pgm(gen, pop, nb_immort, 0, scores, 0, i);
    else
      Genetique::new_pgm(gen, pop, nb_immort, 0, scores, i);
    if (s.position() == 0)
      positions.push_back(i);
    else
      EXPECT_EQ(s.position(), mutation ? 3u : 2u) << "position " << i;
  }
  return positions;
}

// The multiples of q from 0 up to but not including n; q must be positive or the loop never ends.
std::vector<int> multiples(int q, int n) {
  std::vector<int> v;
  for (int i = 0; i < n; i += q) v.push_back(i);
  return v;
}

// The expected spacing is the integer quotient of the population size by nb_immort. For 3 it is
// 100 / 3 = 33, which gives positions 0, 33, 66 and also 99: rounding down can yield more
// reproductions than were asked for.
TEST(NewPgm, PositionsOfTheReproductions) {
  struct Cas {
    int nb_immort;
    std::vector<int> positions;
  };
  const std::vector<Cas> cas = {
      {10, multiples(10, 100)},
      {3, {0, 33, 66, 99}},
      {7, multiples(14, 100)},
      {100, multiples(1, 100)},
      {1, {0}},
  };
  for (const Cas& c : cas) {
    for (bool mutation : {true, false}) {
      const std::vector<int> p = reproductions(c.nb_immort, mutation);
      EXPECT_EQ(p, c.positions) << "nb_immort " << c.nb_immort;
    }
  }
  // Guards the table's own helper: 100 / 7 = 14 gives 0, 14, up to 98, so eight positions for
  // seven immortals.
  EXPECT_EQ(multiples(14, 100).size(), 8u);
}

// With three programs and nb_immort 3 the spacing is 1, so position 1 is a reproduction. The
// tournament draws programs 2 and 0, and score 4 beats score 1, so the result is Est.
TEST(NewPgm, AReproductionIsACopyOfTheWinner) {
  Population pop;
  pop.push_back(SoutienGenetique::exact("Ou N S"));
  pop.push_back(SoutienGenetique::exact("Non Un"));
  pop.push_back(SoutienGenetique::exact("Est"));
  const std::vector<int> scores = {1, 0, 4};
  Generateur gen;
  Scripte s(gen, {2, 0});
  const prog r = Genetique::new_pgm(gen, pop, 3, 2, scores, 55, 1);
  EXPECT_TRUE(s.tout_consomme());
  EXPECT_EQ(Soutien::ecrire_prefixe(r), "Est");
}

// For five programs, nb_immort must lie in 1..5, the position in 0..4, and there must be one score
// per program. The last check expects each refusal to come before the generator is touched.
TEST(NewPgm, RefusesANumberOfImmortalsOutsideThePopulation) {
  const Population pop = feuilles(5);
  const std::vector<int> scores(5, 0);
  Generateur gen;
  Scripte s(gen, {});
  for (int nb_immort : {0, -1, 6}) {
    EXPECT_THROW(Genetique::new_pgm(gen, pop, nb_immort, 1, scores, 0), std::invalid_argument);
    EXPECT_THROW(Genetique::new_pgm(gen, pop, nb_immort, 1, scores, 55, 0), std::invalid_argument);
  }
  EXPECT_THROW(Genetique::new_pgm(gen, pop, 1, 1, scores, 5), std::invalid_argument);
  EXPECT_THROW(Genetique::new_pgm(gen, pop, 1, 1, std::vector<int>(4, 0), 0),
               std::invalid_argument);
  EXPECT_TRUE(s.bornes().empty());
}

// A scorer that draws once in [0, 7) (a bound no breeding draw uses) and
// records the programs in the order it sees them.
struct ScoreurTemoin {
  // Addresses, not copies: they can be compared with the population's elements only while that
  // population is alive and not resized.
  std::vector<const Typage::prog*> vus;
  Eval::Scoreur scoreur() {
    // The closure keeps a pointer to this object, so the witness must outlive the scorer it hands
    // out.
    return [this](Generateur& gen, const Typage::prog& p) {
      vus.push_back(&p);
      return gen.uniform(7);
    };
  }
};

// Three different leaves, so the element of a bred program tells which parent it came from.
Population trois_feuilles() {
  Population pop;
  pop.push_back(Typage::feuille(Elt::Nord));
  pop.push_back(Typage::feuille(Elt::Sud));
  pop.push_back(Typage::feuille(Elt::Est));
  return pop;
}

// Programs 1 and 2 tie at 6, and the three tournaments draw them in both orders: 2 before 1 in the
// first two, 1 before 2 in the last. Program 1 wins each time, so the tie goes to the lower index
// and not to the first or last one drawn.
TEST(PopSuivante, ScoresEveryProgramBeforeBreedingAnyInIndexOrder) {
  for (bool mutation : {true, false}) {
    const Population pop = trois_feuilles();
    ScoreurTemoin temoin;
    Generateur gen;
    // Scores 2, 6, 6; then three reproductions (nb_immort = N), each a
    // tournament of all three programs, which program 1 wins.
    Scripte s(gen, {2, 6, 6, 2, 1, 0, 0, 2, 1, 1, 0, 2});
    const Population nouvelle =
        mutation ? Genetique::pop_mut_suivante(gen, pop, 3, temoin.scoreur(), 3, 55)
                 : Genetique::pop_suivante(gen, pop, 3, temoin.scoreur(), 3);
    EXPECT_TRUE(s.tout_consomme());
    // Three scoring draws bounded by 7, then nine tournament draws bounded by 3. Scoring a program
    // between two breedings would put a 7 among the 3s.
    std::vector<int> bornes(3, 7);
    bornes.resize(12, 3);
    EXPECT_EQ(s.bornes(), bornes);
    ASSERT_EQ(temoin.vus.size(), 3u);
    // Comparing addresses checks both the index order and that the scorer receives the
    // population's own programs rather than copies.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(temoin.vus[i], &pop[i]);
    ASSERT_EQ(nouvelle.size(), 3u);
    for (const Typage::Sommet& p : nouvelle) EXPECT_EQ(p.elt, Elt::Sud);
  }
}

TEST(PopMutSuivante, ReproductionThenMutationsByPosition) {
  const Population pop = trois_feuilles();
  ScoreurTemoin temoin;
  Generateur gen;
  // nb_immort 1: q = 3, position 0 is a reproduction, 1 and 2 mutations.
  Scripte s(gen, {
                     0, 0, 0,          // scores
                     2,                // position 0: tournament, Est copied
                     0, 0, 0, 999, 1,  // position 1: Nord gives itself, unchanged, to Sud
                     1, 5, 0, 0, 2,    // position 2: Sud gives itself, unchanged, to Est
                 });
  // Rate 0 keeps the donors' copies unchanged, and a receiver that is a single leaf is wholly
  // replaced, so each mutated position ends up holding its donor.
  const Population nouvelle = Genetique::pop_mut_suivante(gen, pop, 1, temoin.scoreur(), 1, 0);
  EXPECT_TRUE(s.tout_consomme());
  ASSERT_EQ(nouvelle.size(), 3u);
  EXPECT_EQ(nouvelle[0].elt(), Elt::Est);
  EXPECT_EQ(nouvelle[1].elt(), Elt::Nord);
  EXPECT_EQ(nouvelle[2].elt(), Elt::Sud);
  // After the scores and the first tournament, each mutation asks for the same five bounds: 3 for
  // the donor's tournament, 1000 for a depth, 1 for the only node at that depth, 1000 for the
  // mutating copy of that leaf, and 3 for the receiver's tournament.
  EXPECT_EQ(s.bornes(), (std::vector<int>{7, 7, 7, 3, 3, 1000, 1, 1000, 3, 3, 1000, 1, 1000, 3}));
}

// The overloads taking a grid and a number must behave exactly like those given the literal scorer
// built from that pair. Both sides start from the same seed.
TEST(PopMutSuivante, TheGridGivesTheLiteralScorer) {
  const Eval::grille g = Exemples::grille_exemple();
  Generateur source(11);
  Population pop = Genetique::init_gen(source, 20, 4, 2);
  // Freshly generated programs store height 1 in every node; this fills in their real heights
  // before breeding.
  for (prog& p : pop) Typage::haut_prog(p);
  auto textes = [](const Population& p) {
    std::vector<std::string> t;
    for (const Typage::Sommet& q : p) t.push_back(Util::texte2(q));
    return t;
  };
  Generateur a(3), b(3);
  const Population pa = Genetique::pop_mut_suivante(a, pop, 5, g, 4, 3, 55);
  const Population pb = Genetique::pop_mut_suivante(b, pop, 5, Eval::scoreur_litteral(g, 4), 3, 55);
  EXPECT_EQ(textes(pa), textes(pb));
  // An equal next draw suggests that both generators were left in the same state, so the two forms
  // also consumed the same draws.
  EXPECT_EQ(a.uniform(1000), b.uniform(1000));
  Generateur c(3), d(3);
  const Population pc = Genetique::pop_suivante(c, pop, 5, g, 4, 3);
  const Population pd = Genetique::pop_suivante(d, pop, 5, Eval::scoreur_litteral(g, 4), 3);
  EXPECT_EQ(textes(pc), textes(pd));
  EXPECT_EQ(c.uniform(1000), d.uniform(1000));
}

TEST(PopMutSuivante, TheOldPopulationStaysIntactAndSharesNothing) {
  const Eval::grille g = Exemples::grille_exemple();
  Generateur gen(17);
  Population pop = Genetique::init_gen(gen, 40, 5, 2);
  for (prog& p : pop) Typage::haut_prog(p);
  std::vector<std::string> avant;
  for (const Typage::Sommet& p : pop) avant.push_back(Util::texte2(p));
  // Taken once, before any breeding; the addresses stay meaningful because the old population
  // lives, unmodified, to the end of the test.
  const auto adresses = SoutienGenetique::adresses(pop);
  for (int schema = 0; schema < 2; ++schema) {
    Population nouvelle = schema == 0 ? Genetique::pop_mut_suivante(gen, pop, 4, g, 3, 4, 55)
                                      : Genetique::pop_suivante(gen, pop, 4, g, 3, 4);
    ASSERT_EQ(nouvelle.size(), pop.size());
    for (const Typage::Sommet& p : nouvelle) EXPECT_FALSE(SoutienGenetique::partage(p, adresses));
    // Changing the new programs' heights leaves the old ones alone.
    for (prog& p : nouvelle) Typage::haut_prog(p);
  }
  // The text includes the stored heights, so a height written through a shared node would show up
  // here as well.
  for (std::size_t i = 0; i < pop.size(); ++i) EXPECT_EQ(Util::texte2(pop[i]), avant[i]);
}

// For three programs, nb_immort values 0, 4 and -2 and nb_part values 4 and -1 are refused. Both
// the script and the witness must stay untouched, which places the check before the first score.
TEST(PopMutSuivante, ImpossibleParametersAreRefusedBeforeAnyDraw) {
  const Population pop = trois_feuilles();
  struct Cas {
    int nb_immort;
    int nb_part;
  };
  for (const Cas& c : std::vector<Cas>{{0, 1}, {4, 1}, {-2, 1}, {1, 4}, {1, -1}}) {
    SCOPED_TRACE(testing::Message() << "nb_immort " << c.nb_immort << ", nb_part " << c.nb_part);
    ScoreurTemoin temoin;
    Generateur gen;
    Scripte s(gen, {});
    EXPECT_THROW(
        Genetique::pop_mut_suivante(gen, pop, c.nb_immort, temoin.scoreur(), c.nb_part, 55),
        std::invalid_argument);
    EXPECT_THROW(Genetique::pop_suivante(gen, pop, c.nb_immort, temoin.scoreur(), c.nb_part),
                 std::invalid_argument);
    EXPECT_TRUE(s.bornes().empty());
    EXPECT_TRUE(temoin.vus.empty());
  }
  EXPECT_THROW_MSG(
      {
        ScoreurTemoin temoin;
        Generateur gen;
        Genetique::pop_mut_suivante(gen, pop, 0, temoin.scoreur(), 1, 55);
      },
      std::invalid_argument, "next generation: 0 reproduced programs asked for, not in 1..3");
}

// The ranges that bind a non-empty population do not apply here: nb_immort 0, refused for three
// programs, is accepted, and so is a tournament of 1 with nobody to draw.
TEST(PopMutSuivante, AnEmptyPopulationTakesNoDraw) {
  ScoreurTemoin temoin;
  Generateur gen;
  Scripte s(gen, {});
  EXPECT_TRUE(Genetique::pop_mut_suivante(gen, {}, 1, temoin.scoreur(), 1, 55).empty());
  EXPECT_TRUE(Genetique::pop_suivante(gen, {}, 0, temoin.scoreur(), 0).empty());
  EXPECT_TRUE(s.bornes().empty());
  EXPECT_TRUE(temoin.vus.empty());
}

}  // namespace
