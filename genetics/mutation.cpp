// Mutation: like crossover, but the donor and every subtree hanging off the
// walk are mutating copies, and the operators met on the walk may change.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "genetics/atelier.hpp"
#include "genetics/controles.hpp"
#include "genetics/genetique.hpp"
#include "trees/util.hpp"

namespace Genetique {

namespace {

// Writes the new program from out on, in program order, which is the draw
// order: a node of the walk, then its children last first, each either the
// walk going on or a mutating copy that makes its own draws at its turn.
// Returns the end. A node of the walk gets its taille once its children are
// written, and with Exactes its height from theirs.
template <bool Exactes>
Sommet* mute_aux(Generateur& gen, const Sommet& p, std::span<const Sommet> donneur, int rate,
                 Sommet* out) {
  if (Typage::est_feuille(p.elt) || gen.uniform(1000) < 250) {
    std::memcpy(static_cast<void*>(out), donneur.data(), donneur.size_bytes());
    return out + donneur.size();
  }
  int suite = 0;  // the child the walk goes on into
  Elt e = p.elt;
  switch (p.elt) {
    case Elt::Si:
      suite = gen.uniform(3);
      break;
    case Elt::Ou:
    case Elt::Et: {
      if (gen.uniform(1000) < rate) e = p.elt == Elt::Ou ? Elt::Et : Elt::Ou;
      // The walk goes on into the second operand for s = 1 or 2, the first for s = 0.
      suite = gen.uniform(3) == 0 ? 0 : 1;
      break;
    }
    case Elt::Non:
      // Removed, the walk's result takes its place.
      if (gen.uniform(1000) < rate) return mute_aux<Exactes>(gen, *(&p + 1), donneur, rate, out);
      break;
    default:
      throw std::logic_error("mutation: unknown inner element");
  }
  Sommet* const n = out;
  Sommet* o = out + 1;
  int h = 0;
  const Sommet* f = &p + 1;  // the last child first
  for (int i = p.nb_fils() - 1; i >= 0; --i, f += f->taille) {
    Sommet* const c = o;
    o = i == suite ? mute_aux<Exactes>(gen, *f, donneur, rate, o)
                   : Util::ecrit_cp_mut(gen, *f, rate, Exactes, o);
    if (Exactes) h = std::max(h, static_cast<int>(c->haut));
  }
  *n = Sommet{e, Exactes ? 1 + h : 1, static_cast<int>(o - n)};
  return o;
}

}  // namespace

namespace Atelier {

std::size_t mute(Generateur& gen, const Sommet& p, std::span<const Sommet> donneur, int rate,
                 bool exactes, Sommet* out) {
  const Sommet* const fin = exactes ? mute_aux<true>(gen, p, donneur, rate, out)
                                    : mute_aux<false>(gen, p, donneur, rate, out);
  return static_cast<std::size_t>(fin - out);
}

std::span<const Sommet> mutation(Generateur& gen, int nb_part, const Population& pop,
                                 std::span<const int> scores, int rate, Tampons& t) {
  Controles::exige_parents(pop, scores, "mutation");
  const prog& a = pop[static_cast<std::size_t>(tournoi(gen, nb_part, scores, t))];
  Typage::precharge(a);
  const Sommet& choisi = sous_prog(gen, a, t);
  // Exact heights are taken from the parents when theirs are, else measured
  // over the whole program bred.
  const bool exact = t.parents_exacts;
  Sommet* const d = t.donneur.place(2 * static_cast<std::size_t>(choisi.taille));
  const std::span<const Sommet> donneur(
      d, static_cast<std::size_t>(Util::ecrit_cp_mut(gen, choisi, rate, exact, d) - d));
  const prog& b = pop[static_cast<std::size_t>(tournoi(gen, nb_part, scores, t))];
  Typage::precharge(b);
  Sommet* const out =
      t.sortie.place(2 * static_cast<std::size_t>(b.racine().taille) + donneur.size());
  const std::span<Sommet> r(out, mute(gen, b, donneur, rate, exact, out));
  if (t.hauteurs_exactes && !exact) Typage::mesure_noeuds(r);
  return r;
}

}  // namespace Atelier

prog mutation_aux(Generateur& gen, const Sommet& p, prog donneur, int rate) {
  const std::span<const Sommet> d = donneur.noeuds();
  std::vector<Sommet> out(2 * static_cast<std::size_t>(p.taille) + d.size());
  out.resize(Atelier::mute(gen, p, d, rate, false, out.data()));
  prog q;
  q.tampon() = std::move(out);
  return q;
}

prog mutation(Generateur& gen, int nb_part, const Population& pop, std::span<const int> scores,
              int rate) {
  Atelier::Tampons t;
  const std::span<const Sommet> r = Atelier::mutation(gen, nb_part, pop, scores, rate, t);
  prog q;
  q.tampon().assign(r.begin(), r.end());
  return q;
}

}  // namespace Genetique
