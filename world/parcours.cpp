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

// The walk's private copy of the grid, one column after the other, in which
// every entered cell becomes 1. Its border is always wall, whatever the grid
// holds there, so the robot never leaves the interior and every sensor read
// stays inside the grid.
class Copie {
 public:
  Copie(const grille& g, int largeur, int hauteur)
      : hauteur_(static_cast<std::size_t>(hauteur)),
        cases_(static_cast<std::size_t>(largeur) * hauteur_) {
    auto dest = cases_.begin();
    for (const auto& colonne : g) {
      if (colonne.size() != hauteur_)
        throw std::invalid_argument("eval_prog: the grid's columns differ in length (" +
                                    std::to_string(colonne.size()) + " cells against " +
                                    std::to_string(hauteur_) + " in column 0)");
      dest = std::copy(colonne.begin(), colonne.end(), dest);
    }
    const std::size_t dernier = cases_.size() - hauteur_;
    for (std::size_t y = 0; y < hauteur_; ++y) cases_[y] = cases_[dernier + y] = 1;
    for (std::size_t i = 0; i < cases_.size(); i += hauteur_)
      cases_[i] = cases_[i + hauteur_ - 1] = 1;
  }

  int& operator()(int x, int y) {
    return cases_[static_cast<std::size_t>(x) * hauteur_ + static_cast<std::size_t>(y)];
  }

 private:
  std::size_t hauteur_;
  std::vector<int> cases_;
};

// The step loop. On entry c holds the readings of (x, y), taken from g.
int eval_aux(const sommet& p, const grille& g, int x, int y, capteurs& c, Copie& copie, int score) {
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
    int& cible = copie(cx, cy);
    if (cible != 0) return score;  // a wall or a cell already entered: refused, costs nothing
    cible = 1;
    check_capteurs(cx, cy, g, c);  // from the grid: the trail stays invisible
    if (std::any_of(c.begin(), c.end(), [](int v) { return v != 0; })) ++score;
    x = cx;
    y = cy;
  }
}

}  // namespace

int eval_prog(const grille& g, int x, int y, const sommet& p) {
  const int largeur = static_cast<int>(g.size());
  const int hauteur = largeur == 0 ? 0 : static_cast<int>(g[0].size());
  // Walks start only on interior cells; any other start scores 0 rather than
  // reading outside the grid.
  if (x < 1 || y < 1 || x > largeur - 2 || y > hauteur - 2) return 0;
  if (g[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] != 0) return 0;
  Copie copie(g, largeur, hauteur);  // the start cell stays unmarked: it may be re-entered once
  capteurs c{};
  check_capteurs(x, y, g, c);
  return eval_aux(p, g, x, y, c, copie, 0);
}

}  // namespace Eval
