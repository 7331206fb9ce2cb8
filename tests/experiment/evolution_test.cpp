// The evolution run: statistics, mutation rate, and whole runs checked against
// reference outputs and for the structure of what they print.
#include "experiment/evolution.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "experiment/contexte.hpp"
#include "platform/sortie.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/programmes.hpp"

namespace {

using SoutienProgrammes::Entetes;
using SoutienProgrammes::lance_course;
using SoutienProgrammes::lignes;

TEST(StatTab, MaximumFromZeroAndMeanOfTheSum) {
  struct Cas {
    std::vector<int> t;
    int max;
    double moy;
  };
  const std::vector<Cas> cas = {
      {{1, 5, 3}, 5, 3.0}, {{-3, -1}, 0, -2.0}, {{7}, 7, 7.0}, {{0, 0, 1}, 1, 1.0 / 3}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(testing::PrintToString(c.t));
    const Experience::stat s = Experience::stat_tab(c.t);
    EXPECT_EQ(s.max, c.max);
    EXPECT_DOUBLE_EQ(s.moy, c.moy);
  }
}

TEST(StatTab, EmptyArrayHasMaximumZeroAndAMeanPrintedNan) {
  const Experience::stat s = Experience::stat_tab({});
  EXPECT_EQ(s.max, 0);
  EXPECT_TRUE(std::isnan(s.moy));
  EXPECT_EQ(Plateforme::formate("%3.1f|%f", s.moy, Experience::quotient(0, 0)), "nan|nan");
}

TEST(ProbaMutation, RateFollowsTheChangeOfTheTruncatedMean) {
  struct Cas {
    int precedente, courante, taux;
  };
  const std::vector<Cas> cas = {
      {40, 40, 55}, {40, 41, 30}, {41, 40, 30}, {40, 42, 20},           {42, 40, 20},
      {40, 45, 15}, {0, 3, 15},   {0, 0, 55},   {INT_MIN, INT_MAX, 15}, {INT_MAX, INT_MIN, 15}};
  for (const Cas& c : cas)
    EXPECT_EQ(Experience::proba_mutation(c.precedente, c.courante), c.taux)
        << c.precedente << " then " << c.courante;
}

// Whole runs under the reference configuration, the first seeding taking the
// given seed: the output must match the reference byte for byte.
struct Reference {
  std::uint64_t graine;
  const char* fichier;
  int generation;  // -1: the run ends with AucunPgmTrouve
};

class ReferenceRun : public testing::TestWithParam<Reference> {};

TEST_P(ReferenceRun, WholeOutputMatchesTheReference) {
  const Reference& r = GetParam();
  const std::string chemin = std::string(LONGEMUR_TEST_DATA) + "/run_vecteurs.configuration";
  // The program's scorer and the literal one must both give the reference.
  const std::pair<const char*, Experience::FabriqueScoreur> scoreurs[] = {
      {"the program's scorer (the fast one)", Experience::Contexte{}.scoreur},
      {"the literal scorer", &Eval::scoreur_litteral}};
  for (const auto& [nom, scoreur] : scoreurs) {
    SCOPED_TRACE(nom);
    const auto c = lance_course(Experience::test52, chemin, r.graine, scoreur);
    EXPECT_EQ(c.sortie, Soutien::donnee(r.fichier));
    EXPECT_EQ(c.generation, r.generation);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ReferenceRun,
                         testing::Values(Reference{101, "golden_test52_seed101.txt", -1},
                                         Reference{107, "golden_test52_seed107.txt", 14}));

constexpr const char* format_stats =
    "Generation %2d : score max=%3d moy=%3.1f / haut max=%2d moy=%2.1f";

// A "Parcours non complet" line, exactly as its format writes it.
bool est_echec(const std::string& ligne) {
  int x = 0, y = 0;
  return std::sscanf(ligne.c_str(), "Parcours non complet a la position (%d,%d)", &x, &y) == 2 &&
         ligne == Plateforme::formate("Parcours non complet a la position (%d,%d)", x, y);
}

// Checks the layout of a run's output: consecutive generation lines in the
// statistics format, a reduction notice exactly where the tallest program
// reaches haut_max plus the allowance, and, when the optimum is printed, the
// report blocks that follow.
void verifie_structure(const std::string& sortie, const Entetes& e, int optimum, int rendue) {
  const std::vector<std::string> l = lignes(sortie);
  std::size_t k = 0;
  int g = 0;
  int marge = 0;
  while (k < l.size()) {
    int gl = 0, smax = 0, hmax = 0;
    double smoy = 0, hmoy = 0;
    ASSERT_EQ(
        std::sscanf(l[k].c_str(), "Generation %d : score max=%d moy=%lf / haut max=%d moy=%lf", &gl,
                    &smax, &smoy, &hmax, &hmoy),
        5)
        << "line " << k << ": " << l[k];
    // Printed again with the format, the values must give the line back.
    EXPECT_EQ(l[k], Plateforme::formate(format_stats, gl, smax, smoy, hmax, hmoy));
    EXPECT_EQ(gl, g);
    ++k;
    if (smax == optimum) {
      EXPECT_EQ(rendue, g);
      ASSERT_LT(k, l.size());
      EXPECT_EQ(l[k++], "Programme(s) optimal(s) trouve(s):");
      int blocs = 0;
      while (k < l.size()) {
        ASSERT_EQ(l[k++], "-------------------");
        const std::size_t debut = k;
        while (k < l.size() && l[k] != "Verification du programme optimal") ++k;
        ASSERT_LT(k, l.size());
        EXPECT_GT(k, debut) << "the program text is missing";
        EXPECT_EQ(l[debut][0], '(');
        ++k;
        int echecs = 0;
        while (k < l.size() && est_echec(l[k])) ++k, ++echecs;
        ASSERT_LT(k + 2, l.size());
        EXPECT_EQ(l[k++], echecs > 0 ? "Programme non optimal" : "OK");
        EXPECT_TRUE(l[k] == "Version simplifiee" || l[k] == "Version simplifiee incorrecte...")
            << l[k];
        ++k;
        EXPECT_EQ(l[k][0], '(');
        while (k < l.size() && l[k] != "-------------------") ++k;
        ++blocs;
      }
      EXPECT_GE(blocs, 1);
      return;
    }
    const bool reduction = k < l.size() && l[k] == "Programmes trop longs -> reduction ";
    EXPECT_EQ(reduction, hmax >= e.haut_max + marge)
        << "generation " << g << ", haut max " << hmax << ", allowance " << marge;
    if (reduction) {
      ++k;
      marge += e.haut_max / 4;
    }
    ++g;
  }
  EXPECT_EQ(g, e.max_gen);
  EXPECT_EQ(rendue, -1);
}

TEST(Test52, SmallRunsFollowTheLayout) {
  Soutien::RepertoireTemporaire dir;
  int trouves = 0, reductions = 0;
  for (const int haut_max : {0, 3, 6}) {
    Entetes e;
    e.nb_pgms = 100;
    e.nb_essais = 3;
    e.nb_immort = 5;
    e.nb_part = 5;
    e.haut_max = haut_max;
    e.max_gen = 12;
    const std::string chemin =
        dir.ecrit("c" + std::to_string(haut_max),
                  SoutienProgrammes::configuration(e, SoutienProgrammes::deux_cases))
            .string();
    for (std::uint64_t graine = 1; graine <= 6; ++graine) {
      SCOPED_TRACE("haut_max " + std::to_string(haut_max) + ", seed " + std::to_string(graine));
      const auto c = lance_course(Experience::test52, chemin, graine);
      verifie_structure(c.sortie, e, 3 * 2, c.generation);
      trouves += c.generation >= 0 ? 1 : 0;
      for (const auto& l : lignes(c.sortie)) reductions += l.starts_with("Programmes trop") ? 1 : 0;
    }
  }
  // The cases must cover both ends of a run and the reduction.
  EXPECT_GT(trouves, 0);
  EXPECT_LT(trouves, 18);
  EXPECT_GT(reductions, 18);
}

TEST(Test50, CrossoverRunFollowsTheSameLayoutAndSharesGenerationZero) {
  Soutien::RepertoireTemporaire dir;
  Entetes e;
  e.nb_pgms = 100;
  e.nb_essais = 3;
  e.nb_immort = 5;
  e.nb_part = 5;
  e.haut_max = 5;
  e.max_gen = 12;
  const std::string chemin =
      dir.ecrit("c", SoutienProgrammes::configuration(e, SoutienProgrammes::deux_cases)).string();
  bool differe = false;
  for (std::uint64_t graine = 1; graine <= 6; ++graine) {
    const auto croisement = lance_course(Experience::test50, chemin, graine);
    const auto mutation = lance_course(Experience::test52, chemin, graine);
    verifie_structure(croisement.sortie, e, 3 * 2, croisement.generation);
    // The breeding is the only difference: the initial population and its
    // scoring take the same draws.
    EXPECT_EQ(lignes(croisement.sortie).front(), lignes(mutation.sortie).front());
    differe = differe || croisement.sortie != mutation.sortie;
  }
  EXPECT_TRUE(differe);
}

TEST(Test52, InitialPopulationAlreadyOptimalReportsEveryProgram) {
  // One free cell walled in on all sides: no walk can move, so every score is 0,
  // which is the optimum when the file says there is no cell to visit.
  Soutien::RepertoireTemporaire dir;
  Entetes e;
  e.nb_pgms = 7;
  e.nb_immort = 7;
  e.nb_adj = 0;
  const std::string chemin =
      dir.ecrit("c", SoutienProgrammes::configuration(e, {"111", "101", "111"})).string();
  const auto c = lance_course(Experience::test52, chemin, 5);
  EXPECT_EQ(c.generation, 0);
  const auto l = lignes(c.sortie);
  ASSERT_GE(l.size(), 2u);
  EXPECT_TRUE(l[0].starts_with("Generation  0 : score max=  0 moy=0.0 / haut max=")) << l[0];
  EXPECT_EQ(l[1], "Programme(s) optimal(s) trouve(s):");
  int blocs = 0, ok = 0, simplifiees = 0;
  for (const auto& x : l) {
    blocs += x == "-------------------";
    ok += x == "OK";
    simplifiees += x == "Version simplifiee";
  }
  EXPECT_EQ(blocs, 7);
  EXPECT_EQ(ok, 7);
  EXPECT_EQ(simplifiees, 7);
  verifie_structure(c.sortie, e, 0, c.generation);
}

TEST(Test52, BudgetOfZeroRaisesAndNegativeBudgetReturnsZeroBothSilently) {
  Soutien::RepertoireTemporaire dir;
  for (const int max_gen : {0, -1, -7}) {
    Entetes e;
    e.max_gen = max_gen;
    const std::string chemin =
        dir.ecrit("c", SoutienProgrammes::configuration(e, SoutienProgrammes::salle5)).string();
    const auto c = lance_course(Experience::test52, chemin, 3);
    EXPECT_EQ(c.sortie, "") << "max_gen " << max_gen;
    EXPECT_EQ(c.generation, max_gen == 0 ? -1 : 0) << "max_gen " << max_gen;
  }
}

TEST(Test52, UnreachableOptimumPrintsEveryGenerationThenRaises) {
  // A best score above the optimum is not optimal: with nb_adj 1, every walk
  // that enters two cells to visit overshoots it.
  Soutien::RepertoireTemporaire dir;
  for (const int nb_adj : {1, 99}) {
    Entetes e;
    e.max_gen = 5;
    e.nb_adj = nb_adj;
    const std::string chemin =
        dir.ecrit("c", SoutienProgrammes::configuration(e, SoutienProgrammes::salle5)).string();
    const auto c = lance_course(Experience::test52, chemin, 11);
    EXPECT_EQ(c.generation, -1);
    int generations = 0;
    for (const auto& l : lignes(c.sortie))
      if (l.starts_with("Generation ")) {
        EXPECT_TRUE(l.starts_with(Plateforme::formate("Generation %2d : ", generations))) << l;
        ++generations;
      }
    EXPECT_EQ(generations, 5);
  }
}

int nb_generations(const std::string& sortie) {
  int n = 0;
  for (const auto& l : lignes(sortie)) n += l.starts_with("Generation ") ? 1 : 0;
  return n;
}

TEST(Test52, EachRunReadsTheFileAfreshAndTakesOneSeed) {
  Soutien::RepertoireTemporaire dir;
  Entetes e;
  e.max_gen = 3;
  e.nb_adj = 99;
  const auto chemin =
      dir.ecrit("c", SoutienProgrammes::configuration(e, SoutienProgrammes::salle5)).string();
  std::ostringstream out;
  Experience::Contexte ctx;
  int seeds = 0;
  ctx.graines = [&seeds] { return static_cast<std::uint64_t>(++seeds); };
  ctx.configuration = chemin;
  ctx.out = &out;
  EXPECT_THROW(Experience::test52(ctx), Typage::AucunPgmTrouve);
  EXPECT_EQ(seeds, 1);
  EXPECT_EQ(nb_generations(out.str()), 3);
  // The second run sees the changed file.
  e.max_gen = 2;
  dir.ecrit("c", SoutienProgrammes::configuration(e, SoutienProgrammes::salle5));
  out.str("");
  EXPECT_THROW(Experience::test52(ctx), Typage::AucunPgmTrouve);
  EXPECT_EQ(seeds, 2);
  EXPECT_EQ(nb_generations(out.str()), 2);
}

}  // namespace
