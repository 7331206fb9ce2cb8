// Mutation: like crossover, but the donor and every subtree hanging off the
// walk are mutating copies, and the operators met on the walk may change.
#include <stdexcept>

#include "genetics/controles.hpp"
#include "genetics/genetique.hpp"
#include "trees/util.hpp"

namespace Genetique {

prog mutation_aux(Generateur& gen, const prog& p, prog donneur, int rate) {
  if (Typage::est_feuille(p.elt)) return donneur;
  if (gen.uniform(1000) < 250) return donneur;
  // Children go last first, each either the one descent or a mutating copy
  // that makes its own draws at its turn.
  switch (p.elt) {
    case Elt::Si: {
      const int s = gen.uniform(3);
      auto fils = [&](int i) {
        return i == s ? mutation_aux(gen, p.enfant(i), std::move(donneur), rate)
                      : Util::cp_mut_prog(gen, p.enfant(i), rate);
      };
      prog sinon = fils(2);
      prog alors = fils(1);
      prog cond = fils(0);
      return Typage::noeud(Elt::Si, 1, std::move(cond), std::move(alors), std::move(sinon));
    }
    case Elt::Ou:
    case Elt::Et: {
      const bool echange = gen.uniform(1000) < rate;
      const Elt autre = p.elt == Elt::Ou ? Elt::Et : Elt::Ou;
      // The walk goes on into the second operand for s = 1 or 2, the first for s = 0.
      const int pos = gen.uniform(3) == 0 ? 0 : 1;
      auto fils = [&](int i) {
        return i == pos ? mutation_aux(gen, p.enfant(i), std::move(donneur), rate)
                        : Util::cp_mut_prog(gen, p.enfant(i), rate);
      };
      prog second = fils(1);
      prog premier = fils(0);
      return Typage::noeud(echange ? autre : p.elt, 1, std::move(premier), std::move(second));
    }
    case Elt::Non: {
      const bool retire = gen.uniform(1000) < rate;
      prog suite = mutation_aux(gen, p.enfant(0), std::move(donneur), rate);
      if (retire) return suite;
      return Typage::noeud(Elt::Non, 1, std::move(suite));
    }
    default:
      throw std::logic_error("mutation: unknown inner element");
  }
}

prog mutation(Generateur& gen, int nb_part, const population& pop, std::span<const int> scores,
              int rate) {
  Controles::exige_parents(pop, scores, "mutation");
  const int i = tournoi(gen, nb_part, scores);
  prog donneur = Util::cp_mut_prog(gen, sous_prog(gen, pop[static_cast<std::size_t>(i)]), rate);
  const int j = tournoi(gen, nb_part, scores);
  return mutation_aux(gen, pop[static_cast<std::size_t>(j)], std::move(donneur), rate);
}

}  // namespace Genetique
