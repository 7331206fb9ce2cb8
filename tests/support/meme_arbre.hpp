// Whether two programs are the same tree: the same elements in program order,
// which decide the shape (stored heights ignored). The tests compare copies,
// readings and simplifications with it; the engine never needs to.
#pragma once

#include <algorithm>
#include <span>

#include "trees/typage.hpp"

namespace Soutien {

inline bool meme_arbre(const Typage::Sommet& a, const Typage::Sommet& b) {
  const std::span<const Typage::Sommet> x = a.noeuds();
  const std::span<const Typage::Sommet> y = b.noeuds();
  return std::equal(
      x.begin(), x.end(), y.begin(), y.end(),
      [](const Typage::Sommet& u, const Typage::Sommet& v) { return u.elt == v.elt; });
}

}  // namespace Soutien
