// One evolution run: the loop over generations, its statistics and the
// mutation rate.
#pragma once

#include <ostream>
#include <span>

#include "experiment/configuration.hpp"
#include "experiment/contexte.hpp"
#include "platform/generateur.hpp"
#include "world/eval.hpp"

namespace Main {

// Maximum (searched from 0) and mean of an array of integers.
struct stat {
  int max = 0;
  double moy = 0;
};
stat stat_tab(std::span<const int> t);

// The mutation rate per mille from the change of the truncated mean score.
int proba_mutation(int precedente, int courante);

// One evolution run; returns the generation of success. Throws
// Typage::AucunPgmTrouve when the budget is spent.
int test52(Contexte& ctx);

// a / b in double precision; 0 / 0 gives a NaN that prints as "nan", not "-nan".
double quotient(double a, double b);

// How a run breeds its next population: mutation at an adaptive rate (test52)
// or crossover (test50).
enum class Schema { Mutation, Croisement };

// The evolution loop from an already seeded generator: the initial population
// of p, then one statistics line per generation on out. Returns the generation
// of success, 0 for a negative budget; throws Typage::AucunPgmTrouve when
// p.max_gen generations pass without an optimal program.
int evolution(Plateforme::Generateur& gen, const parametres& p, Schema schema, std::ostream& out,
              FabriqueScoreur scoreur = Eval::scoreur_rapide);

// An evolution run bred by crossover; otherwise like test52.
int test50(Contexte& ctx);

}  // namespace Main
