// One evolution run: the loop over generations, its statistics and the
// mutation rate.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "experiment/atelier.hpp"
#include "experiment/configuration.hpp"
#include "experiment/contexte.hpp"
#include "experiment/limites.hpp"
#include "experiment/rapport_optimal.hpp"
#include "experiment/reserve_memoire.hpp"
#include "experiment/statistiques_generation.hpp"
#include "genetics/observateur.hpp"
#include "platform/generateur.hpp"
#include "trees/typage.hpp"
#include "world/eval.hpp"

namespace Experience {

// The statistics line of a generation, a printf format taking the generation,
// the best and mean scores, the tallest and mean heights.
inline constexpr const char* format_ligne_generation =
    "Generation %2d : score max=%3d moy=%3.1f / haut max=%2d moy=%2.1f\n";

// The line under the statistics line of a generation that holds optimal
// programs, before their reports.
inline constexpr const char* ligne_optimaux = "Programme(s) optimal(s) trouve(s):\n";
// The line under the statistics line of a generation whose programs are
// simplified before breeding.
inline constexpr const char* ligne_reduction = "Programmes trop longs -> reduction \n";

// Maximum (searched from 0) and mean of an array of integers.
struct stat {
  int max = 0;
  double moy = 0;
};
stat stat_tab(std::span<const int> t);

// One generation of a run, as its statistics line shows it and as the run
// went on from it.
struct BilanGeneration {
  int generation = 0;
  stat scores;
  stat hauts;
  long long noeuds = 0;     // nodes of the population's programs
  bool optimal = false;     // the best score is the optimum: the run ends here
  bool reduction = false;   // the programs were simplified before breeding
  std::optional<int> taux;  // the mutation rate of the breeding (mutation schema only)
  // For a run that is followed: the spread of the generation as scored (before
  // a reduction), and its best program in the compact notation when its best
  // score is the best of the run so far (empty otherwise).
  std::optional<DetailGeneration> detail;
  std::string nouveau_meilleur;
};

// What a run tells as it goes, besides its printed text: the batch's log and
// progress line listen to it. Each call comes after the matching text has
// been written to the run's stream.
class Suivi {
 public:
  virtual ~Suivi() = default;
  // The run has read its configuration and seeded its generator with graine.
  virtual void debut(std::uint64_t graine) = 0;
  // Generation b has been printed and decided.
  virtual void generation(const BilanGeneration& b) = 0;
  // Program pgm, of optimal score, has been reported with verdict v.
  virtual void optimal(const Typage::prog& pgm, const VerdictOptimal& v) = 0;
};

// The mutation rate per mille from the change of the truncated mean score.
int proba_mutation(int precedente, int courante);

// One evolution run; returns the generation of success. Throws
// Typage::AucunPgmTrouve when the budget is spent. With a, the run of a batch
// that a describes (its log, its reserve, the configuration read once).
int test52(Contexte& ctx);
int test52(Contexte& ctx, const AtelierCourse& a);

// a / b in double precision; 0 / 0 gives a NaN that prints as "nan", not "-nan".
double quotient(double a, double b);

// How a run breeds its next population: mutation at an adaptive rate (test52)
// or crossover (test50).
enum class Schema { Mutation, Croisement };

// The evolution loop from an already seeded generator: the initial population
// of p, then one statistics line per generation on out. Returns the generation
// of success, 0 for a negative budget; throws Typage::AucunPgmTrouve when
// p.max_gen generations pass without an optimal program. Tells suivi, when
// given, of every generation and optimal program. With part, the run takes
// from its batch's reserve the nodes it is about to hold (waiting there when
// it must) and gives them back as it drops them; the draws and what is
// printed are the same. obs, when given, hears of every scoring, tournament,
// program bred and simplification (genetics/observateur.hpp); the draws and
// what is printed are the same. Throws ErreurLimite when the run passes one
// of bornes.
int evolution(Plateforme::Generateur& gen, const parametres& p, Schema schema, std::ostream& out,
              FabriqueScoreur scoreur = Eval::scoreur_rapide, Suivi* suivi = nullptr,
              PartMemoire* part = nullptr, Genetique::Observateur* obs = nullptr,
              const BornesCourse& bornes = {});

// An evolution run bred by crossover; otherwise like test52.
int test50(Contexte& ctx);
int test50(Contexte& ctx, const AtelierCourse& a);

}  // namespace Experience
