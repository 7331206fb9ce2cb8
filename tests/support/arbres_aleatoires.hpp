// Random program trees for property tests: every one of the 19 elements can
// appear (Vide included), with a bounded height. A test fixture, independent of
// the engine's own generators, so a property test does not rest on the code it checks.
#pragma once

#include "platform/generateur.hpp"
#include "trees/typage.hpp"

namespace Soutien {

// A random tree of height at most hauteur_max (Vide counts 0, other leaves 1),
// with exact stored heights. Below the bound a node is an operator with
// probability 1/2 (uniform among Si, Ou, Et, Non), otherwise a leaf uniform among
// the 15 leaves; at the bound it is a leaf, and at hauteur_max 0 it is Vide.
// Throws std::invalid_argument when hauteur_max < 0.
Typage::prog arbre_aleatoire(Plateforme::Generateur& gen, int hauteur_max);

}  // namespace Soutien
