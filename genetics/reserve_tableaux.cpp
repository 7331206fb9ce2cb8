// The arrays a breeding takes back from the population it overwrites.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "genetics/atelier.hpp"

namespace Genetique::Atelier {

namespace {

// The least capacity of each class: 8 nodes, then a factor 2^(1/8) from one
// class to the next, up to past the largest array there can be.
constexpr int nb_classes = 256;
const std::array<std::size_t, nb_classes>& bornes() {
  static const std::array<std::size_t, nb_classes> b = [] {
    std::array<std::size_t, nb_classes> t{};
    for (int c = 0; c < nb_classes; ++c)
      t[static_cast<std::size_t>(c)] =
          static_cast<std::size_t>(std::ceil(8.0 * std::pow(2.0, c / 8.0)));
    return t;
  }();
  return b;
}

}  // namespace

void reserve_tableaux::rend(std::vector<sommet>&& v) {
  const auto& b = bornes();
  // The class whose least capacity v reaches, the highest one.
  const auto it = std::upper_bound(b.begin(), b.end(), v.capacity());
  if (it == b.begin()) return;  // too small to keep
  const auto c = static_cast<std::size_t>(it - b.begin() - 1);
  if (classes_.size() <= c) classes_.resize(c + 1);
  v.clear();
  classes_[c].push_back(std::move(v));
}

std::vector<sommet> reserve_tableaux::prend(std::size_t n) {
  const auto& b = bornes();
  // The lowest class whose least capacity holds n.
  const auto c = static_cast<std::size_t>(std::lower_bound(b.begin(), b.end(), n) - b.begin());
  if (c < classes_.size() && !classes_[c].empty()) {
    std::vector<sommet> v = std::move(classes_[c].back());
    classes_[c].pop_back();
    return v;
  }
  std::vector<sommet> v;
  v.reserve(c < b.size() ? b[c] : n);
  return v;
}

}  // namespace Genetique::Atelier
