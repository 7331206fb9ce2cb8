// The report a run prints on each optimal program it finds.
#pragma once

#include <iostream>
#include <optional>
#include <span>

#include "experiment/configuration.hpp"
#include "trees/typage.hpp"

namespace Experience {

// The verdicts of the report of one optimal program.
struct VerdictOptimal {
  bool complet = false;            // its walk from every free interior cell is complete
  Typage::prog simplifie;          // its simplified form
  bool simplifie_complet = false;  // and the same for the simplified form
};

// The report of program i when scores[i] is the optimum nb_essais x nb_adj of p:
// the program, its check by a walk from every free interior cell, then the same
// for its simplified form. Prints nothing for any other score and returns
// nothing; else returns the verdicts.
std::optional<VerdictOptimal> aff_optimal(const parametres& p, std::span<const int> scores, int i,
                                          const Typage::prog& pgm, std::ostream& out = std::cout);

}  // namespace Experience
