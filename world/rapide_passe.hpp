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
struct Ens {
  std::array<std::uint64_t, W> m;

  static Ens vide() { return Ens{}; }
  bool non_vide() const {
    std::uint64_t o = 0;
    for (int i = 0; i < W; ++i) o |= m[i];
    return o != 0;
  }
  friend Ens operator&(const Ens& a, const Ens& b) {
    Ens r;
    for (int i = 0; i < W; ++i) r.m[i] = a.m[i] & b.m[i];
    return r;
  }
  friend Ens operator|(const Ens& a, const Ens& b) {
    Ens r;
    for (int i = 0; i < W; ++i) r.m[i] = a.m[i] | b.m[i];
    return r;
  }
  // a without b.
  friend Ens sauf(const Ens& a, const Ens& b) {
    Ens r;
    for (int i = 0; i < W; ++i) r.m[i] = a.m[i] & ~b.m[i];
    return r;
  }
  Ens& operator|=(const Ens& b) {
    for (int i = 0; i < W; ++i) m[i] |= b.m[i];
    return *this;
  }
};

// The readings on which a sub-tree gave a boolean. Those on which it gave a
// move or Rien are already recorded in the pass: that value is the result of
// the whole tree.
template <int W>
struct Booleens {
  Ens<W> vrai;
  Ens<W> faux;
};

// The 5 outcomes that end the tree's run wherever they appear: the four moves
// (VersNord, VersOuest, VersEst, VersSud) and Rien, in the order of resultat.
inline constexpr int nb_arrets = 5;

// What each of the 15 leaves gives on the readings that reach it, as masks: the
// readings where it is Vrai, those where it is Faux, and the outcome it records
// for all of them (a move, Rien, or the unused slot nb_arrets for a boolean leaf).
template <int W>
struct Feuilles {
  std::array<Ens<W>, 15> vrai{};
  std::array<Ens<W>, 15> faux{};
  std::array<std::uint8_t, 15> arret{};
};

template <int W>
class Passe {
 public:
  explicit Passe(const Feuilles<W>& f) : f_(f) {}

  // Runs p on the readings a (not empty) and returns the booleans.
  Booleens<W> aux(const Sommet& p, const Ens<W>& a) {
    return Typage::est_feuille(p.elt) ? feuille(p.elt, a) : interieur(p, a);
  }

  // The readings on which the tree gave each move, then Rien; the last slot
  // collects what the boolean leaves record and is never read.
  std::array<Ens<W>, nb_arrets + 1> arret{};

 private:
  // A leaf without a branch on its kind: moves and Vide record every reading
  // and give no boolean, sensors and constants split the readings.
  Booleens<W> feuille(Typage::Elt e, const Ens<W>& a) {
    const auto i = static_cast<std::size_t>(Typage::rang(e));
    arret[f_.arret[i]] |= a;
    return {a & f_.vrai[i], a & f_.faux[i]};
  }

  // An inner node: its children's addresses found once (stored last child
  // first), a leaf child run in place rather than by a call.
  Booleens<W> interieur(const Sommet& p, const Ens<W>& a) {
    using Typage::Elt;
    const Sommet* const dernier = &p + 1;
    switch (p.elt) {
      case Elt::Si: {
        const Sommet* const alors = dernier + dernier->taille;
        const Sommet* const condition = alors + alors->taille;
        const Booleens<W> c = aux(*condition, a);
        // A branch's booleans become Rien; its moves and Rien are already recorded.
        if (c.vrai.non_vide()) {
          const Booleens<W> t = aux(*alors, c.vrai);
          arret[4] |= t.vrai | t.faux;
        }
        if (c.faux.non_vide()) {
          const Booleens<W> t = aux(*dernier, c.faux);
          arret[4] |= t.vrai | t.faux;
        }
        return {};
      }
      case Elt::Ou: {
        const Booleens<W> r = aux(*(dernier + dernier->taille), a);
        if (!r.faux.non_vide()) return r;
        const Booleens<W> s = aux(*dernier, r.faux);
        return {r.vrai | s.vrai, s.faux};
      }
      case Elt::Et: {
        const Booleens<W> r = aux(*(dernier + dernier->taille), a);
        if (!r.vrai.non_vide()) return r;
        const Booleens<W> s = aux(*dernier, r.vrai);
        return {s.vrai, r.faux | s.faux};
      }
      case Elt::Non: {
        const Booleens<W> r = aux(*dernier, a);
        return {r.faux, r.vrai};
      }
      default:  // every element is handled above; an unknown one gives Rien as in exec_prog
        arret[4] |= a;
        return {};
    }
  }

  const Feuilles<W>& f_;
};

// All of t's readings.
template <int W>
Ens<W> tous(const Terrain& t) {
  Ens<W> a{};
  for (std::size_t i = 0; i < t.motifs.size(); ++i) a.m[i / 64] |= std::uint64_t{1} << (i % 64);
  return a;
}

// The leaf masks over t's readings.
template <int W>
Feuilles<W> feuilles_de(const Terrain& t) {
  using Typage::Elt;
  Feuilles<W> f;
  const Ens<W> tout = tous<W>(t);
  for (int r = 0; r <= Typage::rang(Elt::Un); ++r) {
    const auto e = static_cast<Elt>(r);
    const auto i = static_cast<std::size_t>(r);
    f.arret[i] = nb_arrets;
    if (Typage::est_action(e)) f.arret[i] = static_cast<std::uint8_t>(r - Typage::rang(Elt::Nord));
    if (e == Elt::Vide) f.arret[i] = 4;
    if (e == Elt::Un) f.vrai[i] = tout;
    if (e == Elt::Zero) f.faux[i] = tout;
    if (Typage::est_capteur(e)) {
      const int k = Typage::indice_capteur(e);
      for (std::size_t j = 0; j < t.motifs.size(); ++j)
        if ((t.motifs[j] >> k) & 1u) f.vrai[i].m[j / 64] |= std::uint64_t{1} << (j % 64);
      f.faux[i] = sauf(tout, f.vrai[i]);
    }
  }
  return f;
}

// The number of words for the readings of t (1 to 4).
inline int nb_mots(const Terrain& t) {
  return static_cast<int>((t.motifs.size() + 63) / 64);
}

}  // namespace Eval::Rapide
