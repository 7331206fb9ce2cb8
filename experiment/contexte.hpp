// What a run, a batch or a diagnostic draws from and writes to.
#pragma once

#include <iostream>
#include <string>
#include <vector>

#include "experiment/configuration.hpp"
#include "platform/generateur.hpp"
#include "world/eval.hpp"

namespace Main {

// How a run makes the scorer of its grid and walk count. Eval::scoreur_rapide
// and Eval::scoreur_litteral give the same scores from the same draws.
using FabriqueScoreur = Eval::Scoreur (*)(const Eval::grille& g, int nb_essais);

// What a run or a diagnostic draws from and writes to. The default is what the
// program's entry uses: the generator in the state of seed 0, system seeds,
// "configuration" in the working directory, standard output and standard error
// (for the configuration's warnings), the fast scorer, one run at a time.
struct Contexte {
  Plateforme::Generateur gen;
  Plateforme::SourceGraines graines = Plateforme::source_systeme();
  std::string configuration = "configuration";
  std::ostream* out = &std::cout;
  FabriqueScoreur scoreur = Eval::scoreur_rapide;
  std::ostream* err = &std::cerr;
  int jobs = 1;                       // runs of a batch made at a time; 0: one per core
  std::vector<surcharge> surcharges;  // applied at every read of the configuration
};

}  // namespace Main
