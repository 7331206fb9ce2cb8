// The bounds on what a run may cost, and their checks.
#pragma once

#include <span>
#include <stdexcept>

#include "trees/typage.hpp"

namespace Main {

// What a run may cost. Every operation on a program tree recurses once per
// level, and a population lives twice in memory while the next one is bred, so
// a run keeps its trees below these bounds and stops with ErreurLimite (or, for
// the initial population, the configuration reader with ErreurConfiguration)
// rather than exhaust the stack or the memory.

// The tallest program a run keeps, also the deepest one the program readers
// accept: every program a run prints can be read back.
inline constexpr int max_haut_prog = 1000;
// The most nodes the programs of one population may hold together.
inline constexpr long long max_noeuds_population = 100'000'000;
// The most nodes an initial population may be expected to hold. Lower than
// max_noeuds_population, so that the population actually grown stays below it.
inline constexpr long long max_noeuds_initiaux = 10'000'000;

// The most walk steps the first generation may ask for: programs x walks x
// cells (a walk never enters a cell twice), checked when the configuration is
// read, so that no configuration makes a run that prints nothing for hours.
inline constexpr long long max_pas_premiere_generation = 100'000'000'000;

// A run that passed one of the bounds above: what() names the bound.
class ErreurLimite : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The mean number of nodes of a program grown by init_gen with these
// arguments, computed from the depth tables. Requires haut_init_max from the
// least the variant accepts (1 for type 1, 2 otherwise) to max_haut_prog, else
// throws std::invalid_argument.
double noeuds_moyens_initiaux(int haut_init_max, int type_pgm_init);

// The nodes of pop, counted program by program until the sum passes plafond.
long long noeuds_population(std::span<const Typage::prog> pop, long long plafond);

// Throws ErreurLimite when a program of pop (heights hauts, as haut_prog gives
// them) is taller than max_haut, or when pop holds more than max_noeuds nodes;
// else returns the nodes of pop. generation only goes into the message.
long long exige_limites(std::span<const Typage::prog> pop, std::span<const int> hauts,
                        int generation, int max_haut = max_haut_prog,
                        long long max_noeuds = max_noeuds_population);

}  // namespace Main
