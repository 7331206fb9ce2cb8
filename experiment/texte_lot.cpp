#include "experiment/texte_lot.hpp"

#include <cstddef>

#include "experiment/evolution.hpp"
#include "platform/sortie.hpp"

namespace Experience {

void resume_lot(std::span<const int> resultats, std::ostream& out) {
  int trouves = 0;
  long long somme = 0;
  for (std::size_t i = 0; i < resultats.size(); ++i) {
    const int r = resultats[i];
    Plateforme::imprime(out, "%2d | %2d\n", static_cast<int>(i), r);
    // A success in generation 0 has the result 0 and cannot be told from a failure.
    if (r > 0) {
      ++trouves;
      somme += r;
    }
  }
  Plateforme::imprime(out, "Generation moy : %f\n",
                      quotient(static_cast<double>(somme), static_cast<double>(trouves)));
  Plateforme::imprime(out, "%d pgm trouves sur %d essais", trouves,
                      static_cast<int>(resultats.size()));
}

}  // namespace Experience
