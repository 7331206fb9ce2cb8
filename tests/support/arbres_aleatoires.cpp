/*
 * Draws a tree top down from the generator, each level passing one less height to its children,
 * then runs haut_prog on the finished tree.
 */
#include "tests/support/arbres_aleatoires.hpp"

#include <stdexcept>
#include <string>
#include <utility>

namespace Soutien {

namespace {

using Typage::Elt;
using Typage::prog;

prog tire(Plateforme::Generateur& gen, int reste) {
  if (reste == 0) return Typage::feuille(Elt::Vide);
  // With one level left the short circuit skips the coin draw.
  if (reste == 1 || gen.uniform(2) == 0)
    return Typage::feuille(static_cast<Elt>(gen.uniform(Typage::rang(Elt::Un) + 1)));
  const auto e = static_cast<Elt>(Typage::rang(Elt::Si) + gen.uniform(4));
  switch (Typage::arite(e)) {
    case 1:
      return Typage::noeud(e, 1, tire(gen, reste - 1));
    case 2: {
      // Children are drawn in separate statements because C++ leaves the evaluation order of
      // arguments open: one seed could otherwise give different trees under different compilers.
      prog a = tire(gen, reste - 1);
      return Typage::noeud(e, 1, std::move(a), tire(gen, reste - 1));
    }
    default: {
      prog a = tire(gen, reste - 1);
      prog b = tire(gen, reste - 1);
      return Typage::noeud(e, 1, std::move(a), std::move(b), tire(gen, reste - 1));
    }
  }
}

}  // namespace

prog arbre_aleatoire(Plateforme::Generateur& gen, int hauteur_max) {
  if (hauteur_max < 0)
    throw std::invalid_argument("arbre_aleatoire: height bound " + std::to_string(hauteur_max) +
                                " is negative");
  prog p = tire(gen, hauteur_max);
  Typage::haut_prog(p);
  return p;
}

}  // namespace Soutien
