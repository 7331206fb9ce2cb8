// Random leaves and the mutating copy. The number and order of draws are part
// of the behaviour: a node's own draw first, then its children, last first.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "trees/util.hpp"

namespace Util {

namespace {

using Typage::Elt;

constexpr std::array<Elt, 14> feuilles_tirees = {
    Elt::N, Elt::NO,   Elt::NE,    Elt::O,   Elt::E,   Elt::SO,   Elt::SE,
    Elt::S, Elt::Nord, Elt::Ouest, Elt::Est, Elt::Sud, Elt::Zero, Elt::Un,
};

// Per element: whether the copy draws for it (all but Vide and Si).
constexpr std::array<bool, Typage::nb_elts> tire = [] {
  std::array<bool, Typage::nb_elts> t{};
  for (int e = 0; e < Typage::nb_elts; ++e)
    t[static_cast<std::size_t>(e)] =
        static_cast<Elt>(e) != Elt::Vide && static_cast<Elt>(e) != Elt::Si;
  return t;
}();

// The height a copied node stores: its own (a Non kept, and every node when
// heights are exact), or the constant of its kind (0 Vide, 1 the others).
constexpr std::array<int, Typage::nb_elts> haut_fixe = [] {
  std::array<int, Typage::nb_elts> t{};
  for (int e = 0; e < Typage::nb_elts; ++e)
    t[static_cast<std::size_t>(e)] = static_cast<Elt>(e) == Elt::Vide ? 0 : 1;
  t[static_cast<std::size_t>(Typage::rang(Elt::Non))] = -1;  // its own
  return t;
}();

// A change in the shape of the copy: the Non at source index src removed
// (delta -1), or a Non put above the new leaf drawn for the leaf at src (+1).
struct Evenement {
  int src;
  int delta;
};
// Beyond these, or deeper than that, the copy is measured whole instead.
constexpr int max_evenements = 32;
constexpr int max_ancetres = 128;

// The nodes of the source above src that the copy keeps, as indices in the
// copy, root first, into chaine; calls ajuste on each. Returns their number,
// or -1 when there are more than max_ancetres.
template <typename Ajuste>
int ancetres(const Sommet* source, const Evenement* ev, int nev, int src,
             std::array<int, max_ancetres>& chaine, Ajuste ajuste) {
  int n = 0;
  int a = 0;      // an ancestor of src, as a source index
  int j = 0;      // the events before a
  int decal = 0;  // their deltas: a is at a + decal in the copy
  while (a != src) {
    while (j < nev && ev[j].src < a) decal += ev[j++].delta;
    const bool retire = j < nev && ev[j].src == a && ev[j].delta < 0;
    if (!retire) {
      if (n == max_ancetres) return -1;
      chaine[static_cast<std::size_t>(n++)] = a + decal;
      ajuste(a + decal);
    }
    int c = a + 1;  // the last child first
    while (c + source[c].taille <= src) c += source[c].taille;
    a = c;
  }
  return n;
}

// The shape changes of one copy, in source order, as far as max_evenements.
struct Evenements {
  std::array<Evenement, max_evenements> ev;
  int nev = 0;
  bool debordement = false;  // more than max_evenements
  void note(int src, int delta) {
    if (nev < max_evenements)
      ev[static_cast<std::size_t>(nev++)] = {src, delta};
    else
      debordement = true;
  }
};

// The copy node by node, heights as ecrit says.
template <bool Exactes>
Sommet* noeud_par_noeud(Plateforme::Generateur& gen, const Sommet* source, int n, int m,
                        Sommet* out, Evenements& evs) {
  Sommet* o = out;
  for (int i = 0; i < n; ++i) {
    const Sommet s = source[i];
    const auto e = static_cast<std::size_t>(Typage::rang(s.elt));
    if constexpr (Exactes) {
      *o = s;
    } else {
      const int fixe = haut_fixe[e];
      *o = Sommet{s.elt, fixe < 0 ? static_cast<int>(s.haut) : fixe, s.taille};
    }
    if (!tire[e] || gen.uniform(1000) >= m) {
      ++o;
      continue;
    }
    // Changed: rare at the rates of a run.
    switch (s.elt) {
      case Elt::Ou:
        o->elt = Elt::Et;
        ++o;
        break;
      case Elt::Et:
        o->elt = Elt::Ou;
        ++o;
        break;
      case Elt::Non:
        // Removed: its operand's copy takes its place.
        evs.note(i, -1);
        break;
      default: {
        const bool nie = gen.uniform(1000) < 150;
        const Elt f = tire_feuille(gen);
        if (nie) {
          *o++ = Sommet{Elt::Non, Exactes ? 2 : 1, 2};
          evs.note(i, 1);
        }
        *o++ = Sommet{f, 1, 1};
      }
    }
  }
  return o;
}

// Below this many nodes a copy goes node by node.
constexpr int min_par_blocs = 16;

// The copy with exact heights, the same draws and nodes as node by node, but
// with no branch on each node's kind (a poorly predicted one): the nodes that
// draw are found 64 at a time as bits, their draws made in order, and the
// nodes between two changes copied as one block, as they are.
Sommet* par_blocs(Plateforme::Generateur& gen, const Sommet* source, int n, int m, Sommet* out,
                  Evenements& evs) {
  Sommet* o = out;
  int ecrits = 0;  // the source nodes before it are written
  const auto jusqua = [&](int i) {  // writes the source nodes [ecrits, i) as they are
    const auto k = static_cast<std::size_t>(i - ecrits);
    std::memcpy(static_cast<void*>(o), source + ecrits, k * sizeof(Sommet));
    o += k;
  };
  for (int c = 0; c < n; c += 64) {
    const int fin = std::min(n - c, 64);
    std::uint64_t tirent = 0;
    for (int j = 0; j < fin; ++j)
      tirent |= static_cast<std::uint64_t>(
                    tire[static_cast<std::size_t>(Typage::rang(source[c + j].elt))])
                << j;
    for (; tirent != 0; tirent &= tirent - 1) {
      if (gen.uniform(1000) >= m) continue;
      // Changed: the nodes before it go in as they are, then its own.
      const int i = c + __builtin_ctzll(tirent);
      const Sommet s = source[i];
      jusqua(i);
      ecrits = i + 1;
      switch (s.elt) {
        case Elt::Ou:
          *o++ = Sommet{Elt::Et, s.haut, s.taille};
          break;
        case Elt::Et:
          *o++ = Sommet{Elt::Ou, s.haut, s.taille};
          break;
        case Elt::Non:
          evs.note(i, -1);  // removed
          break;
        default: {
          const bool nie = gen.uniform(1000) < 150;
          const Elt f = tire_feuille(gen);
          if (nie) {
            *o++ = Sommet{Elt::Non, 2, 2};
            evs.note(i, 1);
          }
          *o++ = Sommet{f, 1, 1};
        }
      }
    }
  }
  jusqua(n);
  return o;
}

// Writes the mutated copy of the n nodes of a subtree from out on; returns the
// end. Tailles are the source's, so every node keeps its own until a removed
// or added Non changes the nodes above it; those events are noted, and only the
// nodes above them fixed afterwards: their taille, and when Exactes their
// height from the source's exact heights, going up while one changes.
template <bool Exactes>
Sommet* ecrit(Plateforme::Generateur& appelant, const Sommet* source, int n, int m, Sommet* out) {
  // A local generator, given back at the end: its state stays in registers.
  Plateforme::Generateur gen = appelant;
  Evenements evs;
  Sommet* const o = Exactes && n >= min_par_blocs
                        ? par_blocs(gen, source, n, m, out, evs)
                        : noeud_par_noeud<Exactes>(gen, source, n, m, out, evs);
  appelant = gen;
  std::array<Evenement, max_evenements>& ev = evs.ev;
  const int nev = evs.nev;
  bool debordement = evs.debordement;
  if (nev == 0) return o;
  const std::span<Sommet> copie(out, static_cast<std::size_t>(o - out));
  std::array<int, max_ancetres> chaine;
  for (int k = 0; k < nev && !debordement; ++k) {
    const int d = ev[static_cast<std::size_t>(k)].delta;
    if (ancetres(source, ev.data(), nev, ev[static_cast<std::size_t>(k)].src, chaine,
                 [&](int c) { out[c].taille += d; }) < 0)
      debordement = true;
  }
  if (debordement) {
    if (Exactes)
      Typage::mesure_noeuds(copie);
    else
      Typage::refait_tailles(copie);
    return o;
  }
  if (Exactes) {
    for (int k = 0; k < nev; ++k) {
      const int na =
          ancetres(source, ev.data(), nev, ev[static_cast<std::size_t>(k)].src, chaine, [](int) {});
      for (int c = na - 1; c >= 0; --c) {
        Sommet& x = out[chaine[static_cast<std::size_t>(c)]];
        const int h = Typage::haut_d_apres_fils(x);
        if (h == x.haut) break;
        x.haut = h;
      }
    }
  }
  return o;
}

}  // namespace

Elt tire_feuille(Plateforme::Generateur& gen) {
  return feuilles_tirees[static_cast<std::size_t>(gen.uniform(14))];
}

prog new_var_act_cst(Plateforme::Generateur& gen) {
  return Typage::feuille(tire_feuille(gen));
}

Sommet* ecrit_cp_mut(Plateforme::Generateur& gen, const Sommet& p, int m, bool exactes,
                     Sommet* out) {
  return exactes ? ecrit<true>(gen, &p, p.taille, m, out) : ecrit<false>(gen, &p, p.taille, m, out);
}

void ajoute_cp_mut(Plateforme::Generateur& gen, const Sommet& p, int m, std::vector<Sommet>& out) {
  const std::size_t debut = out.size();
  out.resize(debut + 2 * static_cast<std::size_t>(p.taille));
  Sommet* const fin = ecrit_cp_mut(gen, p, m, false, out.data() + debut);
  out.resize(static_cast<std::size_t>(fin - out.data()));
}

prog cp_mut_prog(Plateforme::Generateur& gen, const Sommet& p, int m) {
  prog q;
  std::vector<Sommet>& n = q.tampon();
  n.clear();
  ajoute_cp_mut(gen, p, m, n);
  return q;
}

}  // namespace Util
