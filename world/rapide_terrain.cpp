// The grid as the fast walk sees it: the reading of every free interior cell
// as an 8-bit pattern, the distinct patterns, the cells to visit and the starts.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "world/eval.hpp"

namespace Eval {

namespace {

// Columns are g[x], so g.size() is the width; the height is read from column 0, which every other
// column must match before cells can be indexed.
void exige_rectangle(const grille& g) {
  const std::size_t largeur = g.size();
  const std::size_t hauteur = g.empty() ? 0 : g[0].size();
  if (largeur < 3 || hauteur < 3)
    throw std::invalid_argument("fast scoring: a grid of " + std::to_string(largeur) + " x " +
                                std::to_string(hauteur) +
                                " cells has no interior cell (at least 3 x 3 needed)");
  for (std::size_t x = 0; x < largeur; ++x)
    if (g[x].size() != hauteur)
      throw std::invalid_argument("fast scoring: column " + std::to_string(x) + " holds " +
                                  std::to_string(g[x].size()) + " cells, column 0 holds " +
                                  std::to_string(hauteur));
  // Cell indices and start ranks are stored as 32-bit signed integers, so the cell count must fit
  // in one.
  if (largeur * hauteur > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw std::invalid_argument("fast scoring: a grid of " + std::to_string(largeur) + " x " +
                                std::to_string(hauteur) + " cells is too large");
}

}  // namespace

Terrain fait_terrain(const grille& g) {
  exige_rectangle(g);
  Terrain t;
  t.largeur = static_cast<int>(g.size());
  t.hauteur = static_cast<int>(g[0].size());
  const auto nb_cellules =
      static_cast<std::size_t>(t.largeur) * static_cast<std::size_t>(t.hauteur);
  t.motif.assign(nb_cellules, 0);
  t.a_visiter.assign(nb_cellules, 0);
  // One slot per interior cell, column by column: (x - 1) * (hauteur - 2) + (y - 1). On a 5 x 4
  // grid, cell (2, 1) has slot 2 of 6. A slot left at -1 makes the fast scorer redraw.
  t.rang_depart.assign(
      static_cast<std::size_t>(t.largeur - 2) * static_cast<std::size_t>(t.hauteur - 2), -1);
  std::array<int, 256> indice;  // index in motifs of each pattern seen, -1 before
  indice.fill(-1);
  std::size_t interieure = 0;
  // The slot counter advances in the loop header, so a cell skipped by continue still uses up its
  // slot.
  for (int x = 1; x <= t.largeur - 2; ++x)
    for (int y = 1; y <= t.hauteur - 2; ++y, ++interieure) {
      if (g[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] != 0) continue;
      capteurs c{};
      check_capteurs(x, y, g, c);
      // Bit k is set when sensor k is nonzero: sensors 0 and 3 alone give 1 + 8 = 9. feuilles_de
      // tests the same bits.
      unsigned m = 0;
      for (std::size_t k = 0; k < 8; ++k)
        if (c[k] != 0) m |= 1u << k;
      // Patterns are numbered in order of first appearance; at most 256 exist, so an index fits in
      // a byte and a set of readings in four words.
      if (indice[m] < 0) {
        indice[m] = static_cast<int>(t.motifs.size());
        t.motifs.push_back(static_cast<std::uint8_t>(m));
      }
      const auto cellule = static_cast<std::size_t>(t.cellule(x, y));
      t.motif[cellule] = static_cast<std::uint8_t>(indice[m]);
      t.a_visiter[cellule] = m != 0 ? 1 : 0;
      // The rank is read before the push, so it is the position this cell takes in departs.
      t.rang_depart[interieure] = static_cast<std::int32_t>(t.departs.size());
      t.departs.push_back(static_cast<std::int32_t>(cellule));
    }
  if (t.departs.empty())
    throw std::invalid_argument("fast scoring: the grid of " + std::to_string(t.largeur) + " x " +
                                std::to_string(t.hauteur) +
                                " cells has no free interior cell to start a walk from");
  return t;
}

}  // namespace Eval
