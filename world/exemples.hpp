// The built-in example room and the two wall-following example programs.
#pragma once

#include "trees/typage.hpp"
#include "world/eval.hpp"

namespace Exemples {

// Fills a 10-column grid in place, column by column: a walled 10 x 10 room
// with a 2 x 2 block at x = 4..5, y = 7..8.
void init_grille(Eval::grille& g);

// The example room (32 cells to visit). Each call builds a new value.
Eval::grille grille_exemple();

// The wall-following program and its variant; every node stores height 1.
Typage::prog prog_exemple_1();
Typage::prog prog_exemple_2();

}  // namespace Exemples
