// A check of the program layout for tests: one whole tree, each node followed
// by its children's subtrees, last child first, every taille exact.
#pragma once

#include "trees/typage.hpp"

namespace Soutien {

// Adds a test failure for every node of p out of place or of inexact taille.
// Children are found without taille: each starts where the one after it in
// stored order ends.
void verifie_disposition(const Typage::prog& p);

}  // namespace Soutien
