#include "trees/typage.hpp"

#include <algorithm>
#include <stdexcept>

namespace Typage {

namespace {

constexpr std::array<std::string_view, nb_elts> noms = {
    "Vide", "Nord", "Ouest", "Est",  "Sud", "N",  "NO", "NE", "O",   "E",
    "SO",   "SE",   "S",     "Zero", "Un",  "Si", "Ou", "Et", "Non",
};

prog avec_fils(Elt e, int haut) {
  prog p;
  p.elt = e;
  p.haut = haut;
  p.fils = std::make_unique<prog[]>(static_cast<std::size_t>(arite(e)));
  return p;
}

void exige_arite(Elt e, int n) {
  if (arite(e) != n)
    throw std::invalid_argument("node " + std::string(nom(e)) + " built with " + std::to_string(n) +
                                " children");
}

}  // namespace

std::string_view nom(Elt e) {
  return noms[static_cast<std::size_t>(rang(e))];
}

prog feuille(Elt e) {
  exige_arite(e, 0);
  prog p;
  p.elt = e;
  p.haut = e == Elt::Vide ? 0 : 1;
  return p;
}

prog noeud(Elt e, int haut, prog a) {
  exige_arite(e, 1);
  prog p = avec_fils(e, haut);
  p.fils[0] = std::move(a);
  return p;
}

prog noeud(Elt e, int haut, prog a, prog b) {
  exige_arite(e, 2);
  prog p = avec_fils(e, haut);
  p.fils[0] = std::move(a);
  p.fils[1] = std::move(b);
  return p;
}

prog noeud(Elt e, int haut, prog a, prog b, prog c) {
  exige_arite(e, 3);
  prog p = avec_fils(e, haut);
  p.fils[0] = std::move(a);
  p.fils[1] = std::move(b);
  p.fils[2] = std::move(c);
  return p;
}

prog copie_prog(const prog& p) {
  if (est_feuille(p.elt)) return feuille(p.elt);
  prog q = avec_fils(p.elt, p.haut);
  for (int i = p.nb_fils() - 1; i >= 0; --i) q.enfant(i) = copie_prog(p.enfant(i));
  return q;
}

int haut_prog(prog& p) {
  if (p.elt == Elt::Vide) return p.haut = 0;
  if (est_feuille(p.elt)) return p.haut = 1;
  int h = 0;
  for (int i = p.nb_fils() - 1; i >= 0; --i) h = std::max(h, haut_prog(p.enfant(i)));
  return p.haut = 1 + h;
}

bool meme_arbre(const prog& a, const prog& b) {
  if (a.elt != b.elt) return false;
  for (int i = 0; i < a.nb_fils(); ++i)
    if (!meme_arbre(a.enfant(i), b.enfant(i))) return false;
  return true;
}

long taille(const prog& p) {
  // Leaves are counted without a call of their own: the count runs over whole
  // populations every generation.
  long n = 1;
  for (int i = 0; i < p.nb_fils(); ++i) {
    const prog& f = p.enfant(i);
    n += est_feuille(f.elt) ? 1 : taille(f);
  }
  return n;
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
