// The experiment driver: configuration, evolution run, report of optimal
// programs, the batch of runs and the diagnostic routines.
#pragma once

#include <iostream>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/generateur.hpp"
#include "trees/typage.hpp"
#include "world/eval.hpp"

namespace Main {

// The eleven run parameters, in the order of the file, and the grid.
struct parametres {
  int nb_pgms = 0;
  int nb_essais = 0;
  int nb_immort = 0;
  int nb_part = 0;
  int haut_init_max = 0;
  int haut_max = 0;
  int type_pgm_init = 0;
  int max_gen = 0;
  int largeur = 0;
  int hauteur = 0;
  int nb_adj = 0;
  Eval::grille grille;
};

// A configuration that cannot be read: the message names the file, the line,
// what was expected and what was found.
class ErreurConfiguration : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the eleven-line layout at chemin. Throws ErreurConfiguration.
parametres lire_configuration(const std::string& chemin = "configuration");

// What a run or a diagnostic draws from and writes to. The default is what the
// program's entry uses: the generator in the state of seed 0, system seeds,
// "configuration" in the working directory, standard output.
struct Contexte {
  Plateforme::Generateur gen;
  Plateforme::SourceGraines graines = Plateforme::source_systeme();
  std::string configuration = "configuration";
  std::ostream* out = &std::cout;
};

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
// The batch of 30 runs and its summary.
void test53(Contexte& ctx);

}  // namespace Main
