// The eight neighbour sensors of a cell and the cells to visit of a grid.
#include <cstddef>

#include "world/eval.hpp"

namespace Eval {

namespace {

// The offsets (dx, dy) of the eight neighbours, in the order of the sensor array.
constexpr int dx[8] = {0, -1, 1, -1, 1, -1, 1, 0};
constexpr int dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

int nb_colonnes(const grille& g) {
  return static_cast<int>(g.size());
}
int nb_lignes(const grille& g) {
  return g.empty() ? 0 : static_cast<int>(g[0].size());
}

}  // namespace

void check_capteurs(int x, int y, const grille& g, capteurs& c) {
  // Only the neighbours are read, never (x, y) itself: the sensors see walls, not the trail.
  const auto& ouest = g[static_cast<std::size_t>(x - 1)];
  const auto& centre = g[static_cast<std::size_t>(x)];
  const auto& est = g[static_cast<std::size_t>(x + 1)];
  const auto n = static_cast<std::size_t>(y - 1);
  const auto m = static_cast<std::size_t>(y);
  const auto s = static_cast<std::size_t>(y + 1);
  c[0] = centre[n];
  c[1] = ouest[n];
  c[2] = est[n];
  c[3] = ouest[m];
  c[4] = est[m];
  c[5] = ouest[s];
  c[6] = est[s];
  c[7] = centre[s];
}

bool a_visiter(const grille& g, int x, int y) {
  const int largeur = nb_colonnes(g);
  const int hauteur = nb_lignes(g);
  auto mur = [&](int i, int j) {
    // Outside the grid counts as wall, so this holds on any cell of any grid.
    return i < 0 || j < 0 || i >= largeur || j >= hauteur ||
           g[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] != 0;
  };
  if (mur(x, y)) return false;
  for (int k = 0; k < 8; ++k)
    if (mur(x + dx[k], y + dy[k])) return true;
  return false;
}

int nb_cases_a_visiter(const grille& g) {
  const int largeur = nb_colonnes(g);
  const int hauteur = nb_lignes(g);
  int n = 0;
  for (int x = 1; x + 1 < largeur; ++x)
    for (int y = 1; y + 1 < hauteur; ++y)
      if (a_visiter(g, x, y)) ++n;
  return n;
}

}  // namespace Eval
