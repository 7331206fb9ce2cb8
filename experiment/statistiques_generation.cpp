// The spread of a generation: two passes for the standard deviation (its mean
// first), a partial sort for the median.
#include "experiment/statistiques_generation.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Experience {

Repartition repartition(std::span<const long long> valeurs) {
  Repartition r;
  const auto n = static_cast<double>(valeurs.size());
  double somme = 0;
  for (const long long v : valeurs) somme += static_cast<double>(v);
  const double moyenne = somme / n;
  double carres = 0;
  for (const long long v : valeurs) {
    const double d = static_cast<double>(v) - moyenne;
    carres += d * d;
  }
  r.ecart_type = std::sqrt(carres / n);
  // The median needs reordering, which the read-only span forbids, so it works on a copy.
  std::vector<long long> tri(valeurs.begin(), valeurs.end());
  const std::size_t milieu = tri.size() / 2;
  // Afterwards tri[milieu] holds its sorted value and nothing before it is larger, though neither
  // side is sorted. For an even count the other middle value is thus the largest of the front
  // part: {4, 1, 3, 2} gives haut 3, bas 2 and a median of 2.5.
  std::nth_element(tri.begin(), tri.begin() + static_cast<std::ptrdiff_t>(milieu), tri.end());
  const long long haut = tri[milieu];
  if (tri.size() % 2 == 1) {
    r.mediane = static_cast<double>(haut);
  } else {
    const long long bas =
        *std::max_element(tri.begin(), tri.begin() + static_cast<std::ptrdiff_t>(milieu));
    r.mediane = (static_cast<double>(bas) + static_cast<double>(haut)) / 2;
  }
  r.minimum = *std::min_element(valeurs.begin(), valeurs.end());
  return r;
}

DetailGeneration detaille(std::span<const int> scores, std::span<const int> hauts,
                          std::span<const Typage::prog> pop) {
  DetailGeneration d;
  std::vector<long long> v(scores.begin(), scores.end());
  d.scores = repartition(v);
  long long somme = 0;
  for (std::size_t i = 0; i < pop.size(); ++i) {
    // v held the scores until their spread was taken; each is now overwritten by a size, so the
    // first repartition call must come before this loop. Its length is that of scores, hence the
    // need for equal sizes.
    v[i] = Typage::taille(pop[i]);
    somme += v[i];
    d.taille_max = std::max(d.taille_max, v[i]);
    // The strict comparison keeps the earliest program on a tie: scores {5, 9, 9} give 1.
    if (scores[i] > scores[static_cast<std::size_t>(d.meilleur)]) d.meilleur = static_cast<int>(i);
  }
  d.tailles = repartition(v);
  d.taille_moyenne = static_cast<double>(somme) / static_cast<double>(pop.size());
  d.taille_meilleur = v[static_cast<std::size_t>(d.meilleur)];
  d.haut_meilleur = hauts[static_cast<std::size_t>(d.meilleur)];
  return d;
}

}  // namespace Experience
