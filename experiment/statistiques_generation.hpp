// The spread of a generation beyond its statistics line, for the batch's log:
// the standard deviation, median and minimum of the scores and of the
// programs' sizes (their nodes), and the best program's size and height.
#pragma once

#include <span>

#include "trees/typage.hpp"

namespace Experience {

// The spread of an array of numbers: its standard deviation over the whole
// population (divided by n, as numpy.std gives it), its median (the mean of
// the two middle values for an even count, as numpy.median) and its minimum.
struct Repartition {
  double ecart_type = 0;
  double mediane = 0;
  long long minimum = 0;
};
// Requires valeurs not empty.
Repartition repartition(std::span<const long long> valeurs);

// One generation measured: scores[i] and hauts[i] are those of pop[i].
struct DetailGeneration {
  Repartition scores;
  Repartition tailles;  // nodes per program
  double taille_moyenne = 0;
  long long taille_max = 0;
  int meilleur = 0;  // the first program of the best score
  long long taille_meilleur = 0;
  int haut_meilleur = 0;
};
// Requires pop not empty and the three of one size.
DetailGeneration detaille(std::span<const int> scores, std::span<const int> hauts,
                          std::span<const Typage::prog> pop);

}  // namespace Experience
