// Mutation: like crossover, but the donor and every subtree hanging off the
// walk are mutating copies, and the operators met on the walk may change.
#include <stdexcept>

#include "genetics/atelier.hpp"
#include "genetics/controles.hpp"
#include "genetics/genetique.hpp"
#include "trees/util.hpp"

namespace Genetique {

namespace {

// Appends the new program in program order, which is the draw order: a node of
// the walk, then its children last first, each either the walk going on or a
// mutating copy that makes its own draws at its turn. Tailles are left to the caller.
void mute_aux(Generateur& gen, const sommet& p, std::span<const sommet> donneur, int rate,
              std::vector<sommet>& out) {
  if (Typage::est_feuille(p.elt) || gen.uniform(1000) < 250) {
    out.insert(out.end(), donneur.begin(), donneur.end());
    return;
  }
  int suite = 0;  // the child the walk goes on into
  switch (p.elt) {
    case Elt::Si:
      suite = gen.uniform(3);
      out.push_back({Elt::Si, 1, 0});
      break;
    case Elt::Ou:
    case Elt::Et: {
      const bool echange = gen.uniform(1000) < rate;
      const Elt autre = p.elt == Elt::Ou ? Elt::Et : Elt::Ou;
      // The walk goes on into the second operand for s = 1 or 2, the first for s = 0.
      suite = gen.uniform(3) == 0 ? 0 : 1;
      out.push_back({echange ? autre : p.elt, 1, 0});
      break;
    }
    case Elt::Non:
      if (gen.uniform(1000) >= rate) out.push_back({Elt::Non, 1, 0});
      break;
    default:
      throw std::logic_error("mutation: unknown inner element");
  }
  const sommet* f = &p + 1;  // the last child first
  for (int i = p.nb_fils() - 1; i >= 0; --i, f += f->taille) {
    if (i == suite)
      mute_aux(gen, *f, donneur, rate, out);
    else
      Util::ajoute_cp_mut(gen, *f, rate, out);
  }
}

}  // namespace

namespace Atelier {

void mute(Generateur& gen, const sommet& p, std::span<const sommet> donneur, int rate,
          bool exactes, std::vector<sommet>& out) {
  out.clear();
  out.reserve(static_cast<std::size_t>(p.taille) + donneur.size());
  mute_aux(gen, p, donneur, rate, out);
  if (exactes)
    Typage::mesure_noeuds(out);
  else
    Typage::refait_tailles(out);
}

void mutation(Generateur& gen, int nb_part, const population& pop, std::span<const int> scores,
              int rate, tampons& t, std::vector<sommet>& out) {
  Controles::exige_parents(pop, scores, "mutation");
  const int i = tournoi(gen, nb_part, scores, t);
  t.donneur.clear();
  Util::ajoute_cp_mut(gen, sous_prog(gen, pop[static_cast<std::size_t>(i)], t), rate, t.donneur);
  const int j = tournoi(gen, nb_part, scores, t);
  mute(gen, pop[static_cast<std::size_t>(j)], t.donneur, rate, t.hauteurs_exactes, out);
}

}  // namespace Atelier

prog mutation_aux(Generateur& gen, const sommet& p, prog donneur, int rate) {
  prog q;
  Atelier::mute(gen, p, donneur.noeuds(), rate, false, q.tampon());
  return q;
}

prog mutation(Generateur& gen, int nb_part, const population& pop, std::span<const int> scores,
              int rate) {
  Atelier::tampons t;
  prog q;
  Atelier::mutation(gen, nb_part, pop, scores, rate, t, q.tampon());
  return q;
}

}  // namespace Genetique
