// One walk of the robot: the program decides each step from the sensors of
// the robot's cell, and the robot earns a point per cell to visit it enters.
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "world/eval.hpp"

namespace Eval {

namespace {

bool touche_un_mur(const capteurs& c) {
  return std::any_of(c.begin(), c.end(), [](int v) { return v != 0; });
}

}  // namespace

int eval_prog(const grille& g, int x, int y, const Sommet& p) {
  const int largeur = static_cast<int>(g.size());
  const int hauteur = largeur == 0 ? 0 : static_cast<int>(g[0].size());
  // Walks start only on interior cells; any other start scores 0 rather than
  // reading outside the grid.
  if (x < 1 || y < 1 || x > largeur - 2 || y > hauteur - 2) return 0;
  if (g[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] != 0) return 0;
  return Marcheur(g).marche(p, x, y);
}

Marcheur::Marcheur(const grille& g)
    : g_(g),
      largeur_(static_cast<int>(g.size())),
      hauteur_(g.empty() ? 0 : g[0].size()),
      murs_(g.size() * hauteur_),
      entrees_(murs_.size(), 0) {
  for (std::size_t x = 0; x < g.size(); ++x) {
    if (g[x].size() != hauteur_)
      throw std::invalid_argument("eval_prog: the grid's columns differ in length (" +
                                  std::to_string(g[x].size()) + " cells against " +
                                  std::to_string(hauteur_) + " in column 0)");
    for (std::size_t y = 0; y < hauteur_; ++y) {
      // The border is always wall, whatever the grid holds there, so the robot
      // never leaves the interior and every sensor read stays inside the grid.
      const bool bord = x == 0 || y == 0 || x + 1 == g.size() || y + 1 == hauteur_;
      murs_[x * hauteur_ + y] = bord || g[x][y] != 0 ? 1 : 0;
    }
  }
}

int Marcheur::marche(const Sommet& p, int x, int y) {
  if (x < 1 || y < 1 || x > largeur_ - 2 || y > static_cast<int>(hauteur_) - 2) return 0;
  if (murs_[indice(x, y)] != 0) return 0;
  if (++marque_ == 0) {
    // After 2^32 walks the marks start again from a clean slate.
    std::fill(entrees_.begin(), entrees_.end(), 0);
    marque_ = 1;
  }
  // The start cell stays unmarked: it may be re-entered once.
  capteurs c{};
  check_capteurs(x, y, g_, c);
  int score = 0;
  for (;;) {
    int cx = x, cy = y;
    switch (exec_prog(p, c)) {
      case resultat::VersNord:
        --cy;
        break;
      case resultat::VersOuest:
        --cx;
        break;
      case resultat::VersEst:
        ++cx;
        break;
      case resultat::VersSud:
        ++cy;
        break;
      default:
        return score;  // a boolean or Rien ends the walk
    }
    const std::size_t i = indice(cx, cy);
    // A wall or a cell already entered: refused, costs nothing.
    if (murs_[i] != 0 || entrees_[i] == marque_) return score;
    entrees_[i] = marque_;
    check_capteurs(cx, cy, g_, c);  // from the grid: the trail stays invisible
    if (touche_un_mur(c)) ++score;
    x = cx;
    y = cy;
  }
}

}  // namespace Eval
