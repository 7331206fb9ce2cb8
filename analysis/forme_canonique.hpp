// The canonical form of a behaviour: a decision list, one condition a move,
// each condition a minimal sum of products of the sensors, the readings a
// grid does not have (and those an earlier move of the list takes) left as
// don't-cares: Si(C_nord, Nord, Si(C_ouest, Ouest, Si(C_est, Est, Si(C_sud,
// Sud, Zero)))), a move without readings left out, the last move taken
// unconditionally when no reading of the grid stops the walk.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "trees/typage.hpp"

namespace Analyse {

// A product of sensor literals: the sensors of masque, each true where its
// bit of valeur is set (a wall), else negated. masque 0 is the empty product (1).
struct Produit {
  std::uint8_t masque = 0;
  std::uint8_t valeur = 0;
  bool operator==(const Produit&) const = default;
};

// The sum of products with the fewest products, then the fewest literals,
// that holds on every reading of vrai, fails on every reading of faux, and
// may do either elsewhere (readings as in programme_exact.hpp: bit k is
// sensor k). The search for the least cover is bounded; past its bound the
// best cover found is kept (docs/analysis.md).
std::vector<Produit> somme_minimale(std::span<const std::uint8_t> vrai,
                                    std::span<const std::uint8_t> faux);

// The canonical program of the behaviour comportement (codes as in
// programme_exact.hpp) on the readings motifs.
Typage::prog forme_canonique(std::span<const std::uint8_t> motifs,
                             std::span<const std::uint8_t> comportement);

}  // namespace Analyse
