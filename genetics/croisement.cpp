// Crossover: a copied random sub-program of one tournament winner put at a
// random point of a random path through another winner.
#include <stdexcept>
#include <string>

#include "genetics/controles.hpp"
#include "genetics/genetique.hpp"

namespace Genetique {

namespace {

// The operand the walk goes on into: the second (1) for s = 1 or 2, so twice as
// often as the first (0).
constexpr int operande(int s) {
  return s == 0 ? 0 : 1;
}

}  // namespace

prog croisement_aux(Generateur& gen, const prog& p, prog donneur) {
  if (Typage::est_feuille(p.elt)) return donneur;
  if (gen.uniform(1000) < 250) return donneur;
  // The walk goes on: a new node of p's kind with height 1, the one descent
  // and plain copies of the other children (which draw nothing).
  switch (p.elt) {
    case Elt::Si: {
      const int s = gen.uniform(3);
      auto fils = [&](int i) {
        return i == s ? croisement_aux(gen, p.enfant(i), std::move(donneur))
                      : Typage::copie_prog(p.enfant(i));
      };
      prog sinon = fils(2);
      prog alors = fils(1);
      prog cond = fils(0);
      return Typage::noeud(Elt::Si, 1, std::move(cond), std::move(alors), std::move(sinon));
    }
    case Elt::Ou:
    case Elt::Et: {
      const int pos = operande(gen.uniform(3));
      auto fils = [&](int i) {
        return i == pos ? croisement_aux(gen, p.enfant(i), std::move(donneur))
                        : Typage::copie_prog(p.enfant(i));
      };
      prog second = fils(1);
      prog premier = fils(0);
      return Typage::noeud(p.elt, 1, std::move(premier), std::move(second));
    }
    case Elt::Non:
      return Typage::noeud(Elt::Non, 1, croisement_aux(gen, p.enfant(0), std::move(donneur)));
    default:
      throw std::logic_error("crossover: unknown inner element");
  }
}

prog croisement(Generateur& gen, int nb_part, const population& pop, std::span<const int> scores) {
  Controles::exige_parents(pop, scores, "crossover");
  const int i = tournoi(gen, nb_part, scores);
  prog donneur = Typage::copie_prog(sous_prog(gen, pop[static_cast<std::size_t>(i)]));
  const int j = tournoi(gen, nb_part, scores);
  return croisement_aux(gen, pop[static_cast<std::size_t>(j)], std::move(donneur));
}

}  // namespace Genetique
