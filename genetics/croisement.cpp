// Crossover: a copied random sub-program of one tournament winner put at a
// random point of a random path through another winner.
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

void ajoute_tel_quel(std::span<const sommet> n, std::vector<sommet>& out) {
  out.insert(out.end(), n.begin(), n.end());
}

}  // namespace

namespace Atelier {

void croise(Generateur& gen, const sommet& p, std::span<const sommet> donneur, bool copie,
            tampons& t, std::vector<sommet>& out) {
  // The walk draws; the copies around it draw nothing. So the walk runs first,
  // then the new program is p's nodes before the replaced subtree, the donor,
  // and p's nodes after it: every node keeps its place but those of the walk,
  // which become new nodes of their kind with height 1.
  t.chemin.clear();
  const sommet* q = &p;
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
  const sommet* const debut = &p;
  const sommet* const apres = q + q->taille;
  out.clear();
  out.reserve(static_cast<std::size_t>(p.taille - q->taille) + donneur.size());
  Typage::ajoute_copie_noeuds({debut, q}, out);
  if (copie)
    Typage::ajoute_copie_noeuds(donneur, out);
  else
    ajoute_tel_quel(donneur, out);
  Typage::ajoute_copie_noeuds({apres, debut + p.taille}, out);
  const int delta = static_cast<int>(donneur.size()) - q->taille;
  for (const sommet* c : t.chemin) {
    sommet& n = out[static_cast<std::size_t>(c - debut)];
    n.haut = 1;
    n.taille += delta;
  }
}

void croisement(Generateur& gen, int nb_part, const population& pop, std::span<const int> scores,
                tampons& t, std::vector<sommet>& out) {
  Controles::exige_parents(pop, scores, "crossover");
  const int i = tournoi(gen, nb_part, scores, t);
  const sommet& donneur = sous_prog(gen, pop[static_cast<std::size_t>(i)], t);
  const int j = tournoi(gen, nb_part, scores, t);
  croise(gen, pop[static_cast<std::size_t>(j)], donneur.noeuds(), true, t, out);
  if (t.hauteurs_exactes) Typage::mesure_noeuds(out);
}

}  // namespace Atelier

prog croisement_aux(Generateur& gen, const sommet& p, prog donneur) {
  Atelier::tampons t;
  prog q;
  Atelier::croise(gen, p, donneur.noeuds(), false, t, q.tampon());
  return q;
}

prog croisement(Generateur& gen, int nb_part, const population& pop, std::span<const int> scores) {
  Atelier::tampons t;
  prog q;
  Atelier::croisement(gen, nb_part, pop, scores, t, q.tampon());
  return q;
}

}  // namespace Genetique
