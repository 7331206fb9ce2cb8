// What a run can show of itself as it goes, to a tool that replays it: the
// scorings, the tournaments, the programs bred and the simplification. A
// normal run has no observer (a null pointer, tested once per event), so it
// pays nothing; an observer receives no generator, so it cannot move a draw.
#pragma once

#include <cstdint>
#include <span>

#include "trees/typage.hpp"

namespace Genetique {

// How a position of the next population was bred.
enum class Operateur : std::uint8_t { Copie, Mutation, Croisement };

// Every method has an empty default, so an observer overrides what it needs.
// The spans and populations it is given live only for the length of the call.
class Observateur {
 public:
  virtual ~Observateur() = default;
  // The run has scored generation g (the scores of its statistics line),
  // programs[i] scoring scores[i].
  virtual void notation(int g, std::span<const Typage::prog> programmes,
                        std::span<const int> scores) {
    (void)g, (void)programmes, (void)scores;
  }
  // The breeding has scored the population it breeds from, afresh: the scores
  // its tournaments read.
  virtual void notation_selection(std::span<const Typage::prog> programmes,
                                  std::span<const int> scores) {
    (void)programmes, (void)scores;
  }
  // A tournament drew participants (ascending indices) and gagnant won it.
  virtual void tournoi(std::span<const int> participants, int gagnant) {
    (void)participants, (void)gagnant;
  }
  // Position i of the next population was bred by op into programme. Its
  // parents are the winners of the tournaments since the previous position:
  // one for a copy; for a mutation or a crossover the first gave the
  // sub-program grafted, the second the program it was grafted into.
  virtual void eleve(int i, Operateur op, std::span<const Typage::Sommet> programme) {
    (void)i, (void)op, (void)programme;
  }
  // The run is about to simplify every program of programmes, then has.
  virtual void avant_simplification(std::span<const Typage::prog> programmes) { (void)programmes; }
  virtual void apres_simplification(std::span<const Typage::prog> programmes) { (void)programmes; }
};

}  // namespace Genetique
