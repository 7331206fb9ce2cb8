// The built-in example room and the two example programs.
#include "world/exemples.hpp"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Exemples {

namespace {

using Typage::Elt;
using Typage::prog;

// Whether row y of column x is a wall: the outer walls, and the 2 x 2 block
// standing against the south wall at x = 4..5, y = 7..8.
bool mur(int x, int y) {
  if (x == 0 || x == 9 || y == 0 || y == 9) return true;
  return (x == 4 || x == 5) && (y == 7 || y == 8);
}

// Every node of the example programs stores height 1, whatever its true height.
prog f(Elt e) {
  return Typage::feuille(e);
}
prog non(prog a) {
  return Typage::noeud(Elt::Non, 1, std::move(a));
}
prog ou(prog a, prog b) {
  return Typage::noeud(Elt::Ou, 1, std::move(a), std::move(b));
}
prog et(prog a, prog b) {
  return Typage::noeud(Elt::Et, 1, std::move(a), std::move(b));
}
prog si(prog c, prog a, prog b) {
  return Typage::noeud(Elt::Si, 1, std::move(c), std::move(a), std::move(b));
}

// Et(Ou(a, b), Non(c)): a wall at a or b, none at c.
prog regle(Elt a, Elt b, Elt c) {
  return et(ou(f(a), f(b)), non(f(c)));
}

}  // namespace

void init_grille(Eval::grille& g) {
  if (g.size() != 10)
    throw std::invalid_argument("init_grille: expected a grid of 10 columns, got " +
                                std::to_string(g.size()));
  for (int x = 0; x < 10; ++x) {
    std::vector<int> colonne(10);
    for (int y = 0; y < 10; ++y) colonne[static_cast<std::size_t>(y)] = mur(x, y) ? 1 : 0;
    g[static_cast<std::size_t>(x)] = std::move(colonne);
  }
}

Eval::grille grille_exemple() {
  Eval::grille g(10, std::vector<int>(10, 0));
  init_grille(g);
  return g;
}

prog prog_exemple_1() {
  return si(regle(Elt::N, Elt::NE, Elt::E), f(Elt::Est),
            si(regle(Elt::E, Elt::SE, Elt::S), f(Elt::Sud),
               si(regle(Elt::S, Elt::SO, Elt::O), f(Elt::Ouest), f(Elt::Nord))));
}

prog prog_exemple_2() {
  return si(regle(Elt::N, Elt::NE, Elt::E), f(Elt::Est),
            si(regle(Elt::E, Elt::SE, Elt::E), f(Elt::Nord),
               si(regle(Elt::S, Elt::SO, Elt::O), f(Elt::Ouest), f(Elt::Nord))));
}

}  // namespace Exemples
