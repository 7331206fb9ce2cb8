// The arrays a breeding takes back from the population it overwrites.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "genetics/atelier.hpp"

namespace Genetique::Atelier {

namespace {

// The least capacity of each class: 8 nodes, then a factor 2^(1/8) from one
// class to the next, up to past the largest array there can be.
constexpr std::size_t nb_classes = 256;
const std::array<std::size_t, nb_classes>& bornes() {
  static const std::array<std::size_t, nb_classes> b = [] {
    std::array<std::size_t, nb_classes> t{};
    for (std::size_t c = 0; c < nb_classes; ++c)
      t[c] = static_cast<std::size_t>(std::ceil(8.0 * std::pow(2.0, static_cast<double>(c) / 8.0)));
    return t;
  }();
  return b;
}

// A larger array is handed out as it is only this many classes up (twice the
// size); further up, a new array is better than the waste.
constexpr std::size_t classes_au_dessus = 8;

}  // namespace

reserve_tableaux::reserve_tableaux() : classes_(nb_classes) {}

void reserve_tableaux::rend(std::vector<sommet>&& v) {
  const auto& b = bornes();
  // The class whose least capacity v reaches, the highest one.
  const auto it = std::upper_bound(b.begin(), b.end(), v.capacity());
  if (it == b.begin()) return;  // too small to keep
  const auto c = static_cast<std::size_t>(it - b.begin() - 1);
  v.clear();
  classes_[c].push_back(std::move(v));
  occupees_[c / 64] |= std::uint64_t{1} << (c % 64);
}

std::vector<sommet> reserve_tableaux::retire(std::size_t c) {
  std::vector<sommet> v = std::move(classes_[c].back());
  classes_[c].pop_back();
  if (classes_[c].empty()) occupees_[c / 64] &= ~(std::uint64_t{1} << (c % 64));
  return v;
}

std::size_t reserve_tableaux::au_dessous(std::size_t c) const {
  // The highest occupied class below c, or nb_classes.
  for (std::size_t m = c / 64 + 1; m-- > 0;) {
    std::uint64_t bits = occupees_[m];
    if (m == c / 64) bits &= (std::uint64_t{1} << (c % 64)) - 1;
    if (bits != 0) return m * 64 + 63 - static_cast<std::size_t>(std::countl_zero(bits));
  }
  return nb_classes;
}

std::size_t reserve_tableaux::au_dessus(std::size_t c) const {
  // The lowest occupied class above c, or nb_classes.
  for (std::size_t m = (c + 1) / 64; m < occupees_.size(); ++m) {
    std::uint64_t bits = occupees_[m];
    if (m == (c + 1) / 64) bits &= ~((std::uint64_t{1} << ((c + 1) % 64)) - 1);
    if (bits != 0) return m * 64 + static_cast<std::size_t>(std::countr_zero(bits));
  }
  return nb_classes;
}

std::vector<sommet> reserve_tableaux::prend(std::size_t n) {
  const auto& b = bornes();
  // The lowest class whose least capacity holds n.
  const auto c = static_cast<std::size_t>(std::lower_bound(b.begin(), b.end(), n) - b.begin());
  if (c >= nb_classes) {
    std::vector<sommet> v;
    v.reserve(n);
    return v;
  }
  if (!classes_[c].empty()) return retire(c);
  // None of the right class: a smaller one is grown (its old block freed at
  // once, so the arrays alive never outnumber the programs), else a larger one
  // not too large, else a new one.
  std::vector<sommet> v;
  if (const std::size_t k = au_dessous(c); k < nb_classes) {
    v = retire(k);
  } else if (const std::size_t k2 = au_dessus(c); k2 < nb_classes && k2 - c <= classes_au_dessus) {
    return retire(k2);
  }
  v.reserve(b[c]);
  return v;
}

}  // namespace Genetique::Atelier
