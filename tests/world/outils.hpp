// Small fixtures shared by the world tests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "world/eval.hpp"

namespace SoutienMonde {

// A grid from its rows as the configuration file shows them (row y = 0 first,
// column x = 0 leftmost): '#' is a wall (1), '.' a free cell (0), a digit that value.
inline Eval::grille grille_de(const std::vector<std::string>& lignes) {
  Eval::grille g(lignes.at(0).size(), std::vector<int>(lignes.size(), 0));
  for (std::size_t y = 0; y < lignes.size(); ++y)
    for (std::size_t x = 0; x < lignes[y].size(); ++x) {
      const char c = lignes[y][x];
      g.at(x).at(y) = c == '#' ? 1 : c == '.' ? 0 : c - '0';
    }
  return g;
}

}  // namespace SoutienMonde
