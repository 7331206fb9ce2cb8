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

// Per power of two 2^k, the first class whose least capacity reaches it (or
// nb_classes): a capacity between 2^k and 2^(k+1) has its class between
// debut_octave[k] - 1 and debut_octave[k + 1], so a lookup searches a few
// classes instead of all of them.
const std::array<std::size_t, 65>& debut_octave() {
  static const std::array<std::size_t, 65> d = [] {
    std::array<std::size_t, 65> t{};
    const auto& b = bornes();
    for (std::size_t k = 0; k < 64; ++k)
      t[k] = static_cast<std::size_t>(
          std::lower_bound(b.begin(), b.end(), std::size_t{1} << k) - b.begin());
    t[64] = nb_classes;
    return t;
  }();
  return d;
}

// What std::upper_bound (after) or std::lower_bound gives over bornes() for
// x >= 1, found within x's octave.
std::size_t borne_de(std::size_t x, bool after) {
  const auto& b = bornes();
  const auto& d = debut_octave();
  const auto k = static_cast<std::size_t>(std::bit_width(x) - 1);
  // The classes of the octave below x (or, for after, not above it) are
  // counted without a branch: the octave holds about 8 classes.
  std::size_t c = d[k];
  for (std::size_t j = d[k]; j < d[k + 1]; ++j) c += static_cast<std::size_t>(after ? b[j] <= x : b[j] < x);
  return c;
}

// A larger array is handed out as it is only this many classes up (twice the
// size); further up, a new array is better than the waste.
constexpr std::size_t classes_au_dessus = 8;

}  // namespace

static_assert(nb_classes == 256, "one stack head per class");

ReserveTableaux::ReserveTableaux() {
  premier_.fill(aucun);
}

void ReserveTableaux::rend(std::vector<Sommet>&& v) {
  // The class whose least capacity v reaches, the highest one.
  const std::size_t au_dela = v.capacity() == 0 ? 0 : borne_de(v.capacity(), true);
  if (au_dela == 0) return;  // too small to keep
  const std::size_t c = au_dela - 1;
  v.clear();
  std::int32_t i = libre_;
  if (i != aucun) {
    libre_ = suivant_[static_cast<std::size_t>(i)];
    stock_[static_cast<std::size_t>(i)] = std::move(v);
  } else {
    i = static_cast<std::int32_t>(stock_.size());
    stock_.push_back(std::move(v));
    suivant_.push_back(aucun);
  }
  suivant_[static_cast<std::size_t>(i)] = premier_[c];
  premier_[c] = i;
  occupees_[c / 64] |= std::uint64_t{1} << (c % 64);
}

std::vector<Sommet> ReserveTableaux::retire(std::size_t c) {
  const std::int32_t i = premier_[c];
  const auto k = static_cast<std::size_t>(i);
  std::vector<Sommet> v = std::move(stock_[k]);
  premier_[c] = suivant_[k];
  suivant_[k] = libre_;
  libre_ = i;
  if (premier_[c] == aucun) occupees_[c / 64] &= ~(std::uint64_t{1} << (c % 64));
  return v;
}

std::size_t ReserveTableaux::au_dessous(std::size_t c) const {
  // The highest occupied class below c, or nb_classes.
  for (std::size_t m = c / 64 + 1; m-- > 0;) {
    std::uint64_t bits = occupees_[m];
    if (m == c / 64) bits &= (std::uint64_t{1} << (c % 64)) - 1;
    if (bits != 0) return m * 64 + 63 - static_cast<std::size_t>(std::countl_zero(bits));
  }
  return nb_classes;
}

std::size_t ReserveTableaux::au_dessus(std::size_t c) const {
  // The lowest occupied class above c, or nb_classes.
  for (std::size_t m = (c + 1) / 64; m < occupees_.size(); ++m) {
    std::uint64_t bits = occupees_[m];
    if (m == (c + 1) / 64) bits &= ~((std::uint64_t{1} << ((c + 1) % 64)) - 1);
    if (bits != 0) return m * 64 + static_cast<std::size_t>(std::countr_zero(bits));
  }
  return nb_classes;
}

std::vector<Sommet> ReserveTableaux::prend(std::size_t n) {
  const auto& b = bornes();
  // The lowest class whose least capacity holds n.
  const std::size_t c = n == 0 ? 0 : borne_de(n, false);
  if (c >= nb_classes) {
    std::vector<Sommet> v;
    v.reserve(n);
    return v;
  }
  if (premier_[c] != aucun) return retire(c);
  // None of the right class: a smaller one is grown (its old block freed at
  // once, so the arrays alive never outnumber the programs), else a larger one
  // not too large, else a new one.
  std::vector<Sommet> v;
  if (const std::size_t k = au_dessous(c); k < nb_classes) {
    v = retire(k);
  } else if (const std::size_t k2 = au_dessus(c); k2 < nb_classes && k2 - c <= classes_au_dessus) {
    return retire(k2);
  }
  v.reserve(b[c]);
  return v;
}

}  // namespace Genetique::Atelier
