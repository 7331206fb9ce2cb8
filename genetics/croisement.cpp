// Crossover: a copied random sub-program of one tournament winner put at a
// random point of a random path through another winner.
#include <cstring>
#include <stdexcept>
#include <string>

#include "genetics/atelier.hpp"
#include "genetics/controles.hpp"
#include "genetics/genetique.hpp"

namespace Genetique {

namespace {

// The operand the walk goes on into: the second (1) for s = 1 or 2, so twice as
// often as the first (0).
constexpr int operande(int s) {
  return s == 0 ? 0 : 1;
}

// The nodes n written from out on as a copy gives them (haut_copie), tailles
// kept; as they are when their heights are exact (a copy keeps exact heights).
Sommet* ecrit_copie(std::span<const Sommet> n, bool tels_quels, Sommet* out) {
  if (tels_quels) {
    std::memcpy(static_cast<void*>(out), n.data(), n.size_bytes());
    return out + n.size();
  }
  for (const Sommet& s : n) *out++ = Sommet{s.elt, Typage::haut_copie(s), s.taille};
  return out;
}

}  // namespace

namespace Atelier {

std::size_t croise(Generateur& gen, const Sommet& p, std::span<const Sommet> donneur, bool copie,
                   bool exactes, Tampons& t, Sommet* out) {
  // The walk draws; the copies around it draw nothing. So the walk runs first,
  // then the new program is p's nodes before the replaced subtree, the donor,
  // and p's nodes after it: every node keeps its place but those of the walk,
  // which become new nodes of their kind with height 1 (or their exact one).
  t.chemin.clear();
  const Sommet* q = &p;
  for (;;) {
    if (Typage::est_feuille(q->elt)) break;
    if (gen.uniform(1000) < 250) break;
    t.chemin.push_back(q);
    switch (q->elt) {
      case Elt::Si:
        q = &q->enfant(gen.uniform(3));
        break;
      case Elt::Ou:
      case Elt::Et:
        q = &q->enfant(operande(gen.uniform(3)));
        break;
      case Elt::Non:
        q = q + 1;
        break;
      default:
        throw std::logic_error("crossover: unknown inner element");
    }
  }
  const Sommet* const debut = &p;
  const Sommet* const apres = q + q->taille;
  Sommet* o = ecrit_copie({debut, q}, exactes, out);
  o = ecrit_copie(donneur, exactes || !copie, o);
  o = ecrit_copie({apres, debut + p.taille}, exactes, o);
  const int delta = static_cast<int>(donneur.size()) - q->taille;
  for (const Sommet* c : t.chemin) {
    Sommet& n = out[c - debut];
    n.haut = 1;
    n.taille += delta;
  }
  // The walk's nodes from the deepest up: each from its children, all exact.
  if (exactes)
    for (auto c = t.chemin.rbegin(); c != t.chemin.rend(); ++c) {
      Sommet& n = out[*c - debut];
      n.haut = Typage::haut_d_apres_fils(n);
    }
  return static_cast<std::size_t>(o - out);
}

std::span<const Sommet> croisement(Generateur& gen, int nb_part, const Population& pop,
                                   std::span<const int> scores, Tampons& t) {
  Controles::exige_parents(pop, scores, "crossover");
  const prog& a = pop[static_cast<std::size_t>(tournoi(gen, nb_part, scores, t))];
  Typage::precharge(a);
  const Sommet& donneur = sous_prog(gen, a, t);
  const prog& b = pop[static_cast<std::size_t>(tournoi(gen, nb_part, scores, t))];
  Typage::precharge(b);
  // Exact heights are taken from the parents when theirs are, else measured
  // over the whole program bred.
  const bool exact = t.parents_exacts;
  Sommet* const out =
      t.sortie.place(static_cast<std::size_t>(b.racine().taille) + donneur.noeuds().size());
  const std::span<Sommet> r(out, croise(gen, b, donneur.noeuds(), true, exact, t, out));
  if (t.hauteurs_exactes && !exact) Typage::mesure_noeuds(r);
  return r;
}

}  // namespace Atelier

prog croisement_aux(Generateur& gen, const Sommet& p, prog donneur) {
  Atelier::Tampons t;
  const std::span<const Sommet> d = donneur.noeuds();
  std::vector<Sommet> out(static_cast<std::size_t>(p.taille) + d.size());
  out.resize(Atelier::croise(gen, p, d, false, false, t, out.data()));
  prog q;
  q.tampon() = std::move(out);
  return q;
}

prog croisement(Generateur& gen, int nb_part, const Population& pop, std::span<const int> scores) {
  Atelier::Tampons t;
  const std::span<const Sommet> r = Atelier::croisement(gen, nb_part, pop, scores, t);
  prog q;
  q.tampon().assign(r.begin(), r.end());
  return q;
}

}  // namespace Genetique
