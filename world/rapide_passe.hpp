// The one pass of a program over every reading of a terrain at once. Internal
// to the fast scoring; the set width W (64-bit words) is a template parameter
// so that the common case of at most 64 readings works on single words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "world/eval.hpp"

namespace Eval::Rapide {

template <int W>
struct ens {
  std::array<std::uint64_t, W> m;

  static ens vide() { return ens{}; }
  bool non_vide() const {
    std::uint64_t o = 0;
    for (int i = 0; i < W; ++i) o |= m[i];
    return o != 0;
  }
  friend ens operator&(const ens& a, const ens& b) {
    ens r;
    for (int i = 0; i < W; ++i) r.m[i] = a.m[i] & b.m[i];
    return r;
  }
  friend ens operator|(const ens& a, const ens& b) {
    ens r;
    for (int i = 0; i < W; ++i) r.m[i] = a.m[i] | b.m[i];
    return r;
  }
  // a without b.
  friend ens sauf(const ens& a, const ens& b) {
    ens r;
    for (int i = 0; i < W; ++i) r.m[i] = a.m[i] & ~b.m[i];
    return r;
  }
  ens& operator|=(const ens& b) {
    for (int i = 0; i < W; ++i) m[i] |= b.m[i];
    return *this;
  }
};

// The readings on which a sub-tree gave a boolean. Those on which it gave a
// move or Rien are already recorded in the pass: that value is the result of
// the whole tree.
template <int W>
struct booleens {
  ens<W> vrai;
  ens<W> faux;
};

// The 5 outcomes that end the tree's run wherever they appear: the four moves
// (VersNord, VersOuest, VersEst, VersSud) and Rien, in the order of resultat.
inline constexpr int nb_arrets = 5;

template <int W>
class passe {
 public:
  // capteur[k]: the readings whose sensor entry k is a wall.
  explicit passe(const std::array<ens<W>, 8>& capteur) : capteur_(capteur) {}

  // Runs p on the readings a (not empty) and returns the booleans.
  booleens<W> aux(const prog& p, const ens<W>& a) {
    using Typage::Elt;
    switch (p.elt) {
      case Elt::Nord:
      case Elt::Ouest:
      case Elt::Est:
      case Elt::Sud:
        arret[Typage::rang(p.elt) - Typage::rang(Elt::Nord)] |= a;
        return {};
      case Elt::N:
      case Elt::NO:
      case Elt::NE:
      case Elt::O:
      case Elt::E:
      case Elt::SO:
      case Elt::SE:
      case Elt::S: {
        const ens<W>& mur = capteur_[static_cast<std::size_t>(Typage::indice_capteur(p.elt))];
        return {a & mur, sauf(a, mur)};
      }
      case Elt::Zero:
        return {ens<W>::vide(), a};
      case Elt::Un:
        return {a, ens<W>::vide()};
      case Elt::Si: {
        const booleens<W> c = aux(p.enfant(0), a);
        // A branch's booleans become Rien; its moves and Rien are already recorded.
        if (c.vrai.non_vide()) {
          const booleens<W> t = aux(p.enfant(1), c.vrai);
          arret[4] |= t.vrai | t.faux;
        }
        if (c.faux.non_vide()) {
          const booleens<W> t = aux(p.enfant(2), c.faux);
          arret[4] |= t.vrai | t.faux;
        }
        return {};
      }
      case Elt::Ou: {
        const booleens<W> r = aux(p.enfant(0), a);
        if (!r.faux.non_vide()) return r;
        const booleens<W> s = aux(p.enfant(1), r.faux);
        return {r.vrai | s.vrai, s.faux};
      }
      case Elt::Et: {
        const booleens<W> r = aux(p.enfant(0), a);
        if (!r.vrai.non_vide()) return r;
        const booleens<W> s = aux(p.enfant(1), r.vrai);
        return {s.vrai, r.faux | s.faux};
      }
      case Elt::Non: {
        const booleens<W> r = aux(p.enfant(0), a);
        return {r.faux, r.vrai};
      }
      case Elt::Vide:
      default:  // every element is handled above; an unknown one gives Rien as in exec_prog
        arret[4] |= a;
        return {};
    }
  }

  // The readings on which the tree gave each move, then Rien.
  std::array<ens<W>, nb_arrets> arret{};

 private:
  const std::array<ens<W>, 8>& capteur_;
};

// The sets of readings with a wall at each sensor entry, over t's readings.
template <int W>
std::array<ens<W>, 8> ensembles_capteurs(const terrain& t) {
  std::array<ens<W>, 8> c{};
  for (std::size_t i = 0; i < t.motifs.size(); ++i)
    for (std::size_t k = 0; k < 8; ++k)
      if ((t.motifs[i] >> k) & 1u) c[k].m[i / 64] |= std::uint64_t{1} << (i % 64);
  return c;
}

// All of t's readings.
template <int W>
ens<W> tous(const terrain& t) {
  ens<W> a{};
  for (std::size_t i = 0; i < t.motifs.size(); ++i) a.m[i / 64] |= std::uint64_t{1} << (i % 64);
  return a;
}

// The number of words for the readings of t (1 to 4).
inline int nb_mots(const terrain& t) {
  return static_cast<int>((t.motifs.size() + 63) / 64);
}

}  // namespace Eval::Rapide
