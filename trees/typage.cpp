#include "trees/typage.hpp"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <stdexcept>

namespace Typage {

namespace {

constexpr std::array<std::string_view, nb_elts> noms = {
    "Vide", "Nord", "Ouest", "Est",  "Sud", "N",  "NO", "NE", "O",   "E",
    "SO",   "SE",   "S",     "Zero", "Un",  "Si", "Ou", "Et", "Non",
};

void exige_arite(Elt e, int n) {
  if (arite(e) != n)
    throw std::invalid_argument("node " + std::string(nom(e)) + " built with " + std::to_string(n) +
                                " children");
}

// The node e of stored height haut over the children given in stored order:
// the node, then the children's arrays, last first.
prog assemble(Elt e, int haut, std::initializer_list<prog*> fils) {
  exige_arite(e, static_cast<int>(fils.size()));
  prog p;
  std::vector<Sommet>& n = p.tampon();
  int total = 1;
  for (const prog* f : fils) total += static_cast<int>(f->noeuds().size());
  n.reserve(static_cast<std::size_t>(total));
  n.front() = Sommet{e, haut, total};
  for (auto it = std::rbegin(fils); it != std::rend(fils); ++it) {
    const std::span<const Sommet> f = (*it)->noeuds();
    n.insert(n.end(), f.begin(), f.end());
  }
  return p;
}

}  // namespace

std::string_view nom(Elt e) {
  return noms[static_cast<std::size_t>(rang(e))];
}

prog feuille(Elt e) {
  exige_arite(e, 0);
  prog p;
  p.racine() = Sommet{e, e == Elt::Vide ? 0 : 1, 1};
  return p;
}

prog noeud(Elt e, int haut, prog a) {
  return assemble(e, haut, {&a});
}

prog noeud(Elt e, int haut, prog a, prog b) {
  return assemble(e, haut, {&a, &b});
}

prog noeud(Elt e, int haut, prog a, prog b, prog c) {
  return assemble(e, haut, {&a, &b, &c});
}

void ajoute_copie(const Sommet& p, std::vector<Sommet>& out) {
  ajoute_copie_noeuds(p.noeuds(), out);
}

void ajoute_copie_noeuds(std::span<const Sommet> n, std::vector<Sommet>& out) {
  const std::size_t debut = out.size();
  out.resize(debut + n.size());
  Sommet* q = out.data() + debut;
  for (const Sommet& s : n) *q++ = Sommet{s.elt, haut_copie(s), s.taille};
}

void copie_dans(const Sommet& p, prog& q) {
  std::vector<Sommet>& n = q.tampon();
  n.clear();
  ajoute_copie(p, n);
}

prog copie_prog(const Sommet& p) {
  prog q;
  copie_dans(p, q);
  return q;
}

namespace {

constexpr std::array<int, nb_elts> arites = [] {
  std::array<int, nb_elts> a{};
  for (int e = 0; e < nb_elts; ++e) a[static_cast<std::size_t>(e)] = arite(static_cast<Elt>(e));
  return a;
}();

// The height and size of a subtree met by the backward pass.
struct Mesure {
  int haut;
  int taille;
};

// One backward pass over whole subtrees: children come before their node, so
// each node finds its children's measures on top of a stack. The three
// entries under the top are read whatever the arity and masked out (three
// zero entries lie under the first), so the pass does not branch on arity.
// Sets every taille, and every stored height when Hauteurs.
template <bool Hauteurs>
int passe_arriere(std::span<Sommet> n) {
  // Kept from call to call: the pass runs over every program of every generation.
  thread_local std::vector<Mesure> pile;
  if (pile.size() < n.size() + 3) pile.resize(n.size() + 3);
  Mesure* const fond = pile.data();
  fond[0] = fond[1] = fond[2] = Mesure{0, 0};
  Mesure* sommet_pile = fond + 3;
  int h = 0;
  for (Sommet* s = n.data() + n.size(); s != n.data();) {
    --s;
    const int a = arites[static_cast<std::size_t>(rang(s->elt))];
    const Mesure m1 = sommet_pile[-1];
    const Mesure m2 = sommet_pile[-2];
    const Mesure m3 = sommet_pile[-3];
    const int h1 = a >= 1 ? m1.haut : 0;
    const int h2 = a >= 2 ? m2.haut : 0;
    const int h3 = a >= 3 ? m3.haut : 0;
    const int t =
        1 + (a >= 1 ? m1.taille : 0) + (a >= 2 ? m2.taille : 0) + (a >= 3 ? m3.taille : 0);
    h = a == 0 ? (s->elt == Elt::Vide ? 0 : 1) : 1 + std::max(h1, std::max(h2, h3));
    sommet_pile -= a;
    *sommet_pile++ = Mesure{h, t};
    s->taille = t;
    if constexpr (Hauteurs) s->haut = h;
  }
  return h;
}

}  // namespace

void refait_tailles(std::span<Sommet> n) {
  passe_arriere<false>(n);
}

int haut_prog(prog& p) {
  return passe_arriere<true>(p.noeuds());
}

int mesure_noeuds(std::span<Sommet> n) {
  return passe_arriere<true>(n);
}

EltProgInconnu::EltProgInconnu(int i)
    : Erreur("Typage.EltProgInconnu(" + std::to_string(i) + ")"), indice(i) {}
ExisteDejaDansListe::ExisteDejaDansListe() : Erreur("Typage.ExisteDejaDansListe") {}
ValeurHorsTab::ValeurHorsTab(int v, int d)
    : Erreur("Typage.ValeurHorsTab(" + std::to_string(v) + ", " + std::to_string(d) + ")"),
      valeur(v),
      dernier(d) {}
PgmVide::PgmVide() : Erreur("Typage.PgmVide") {}
AucunPgmTrouve::AucunPgmTrouve() : Erreur("Typage.AucunPgmTrouve") {}

}  // namespace Typage
