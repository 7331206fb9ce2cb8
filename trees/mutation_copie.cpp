// Random leaves and the mutating copy. The number and order of draws are part
// of the behaviour: a node's own draw first, then its children, last first.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Copies the fin <= 64 source nodes from bloc on to dest and returns, per
// node, bit j set when node bloc + j draws (every element but Vide and Si). A
// whole block goes through registers once: each 16 bytes loaded are stored,
// and their elements (the low byte of each node) packed 16 to a register and
// compared at once.
std::uint64_t copie_tirants(const Sommet* bloc, int fin, Sommet* dest) {
#if defined(__SSE2__)
  if (fin == 64) {
    const __m128i octet = _mm_set1_epi64x(0xFF);
    const auto elements8 = [&](int j) {  // nodes j to j + 7, as 16-bit lanes
      const auto* v = reinterpret_cast<const __m128i*>(bloc + j);
      auto* w = reinterpret_cast<__m128i*>(dest + j);
      const __m128i a = _mm_loadu_si128(v);
      const __m128i b = _mm_loadu_si128(v + 1);
      const __m128i c = _mm_loadu_si128(v + 2);
      const __m128i d = _mm_loadu_si128(v + 3);
      _mm_storeu_si128(w, a);
      _mm_storeu_si128(w + 1, b);
      _mm_storeu_si128(w + 2, c);
      _mm_storeu_si128(w + 3, d);
      return _mm_packs_epi32(_mm_packs_epi32(_mm_and_si128(a, octet), _mm_and_si128(b, octet)),
                             _mm_packs_epi32(_mm_and_si128(c, octet), _mm_and_si128(d, octet)));
    };
    const __m128i vide = _mm_setzero_si128();
    const __m128i si = _mm_set1_epi8(static_cast<char>(Typage::rang(Elt::Si)));
    std::uint64_t muets = 0;  // the nodes that do not draw
    for (int k = 0; k < 4; ++k) {
      const __m128i e = _mm_packus_epi16(elements8(16 * k), elements8(16 * k + 8));
      const __m128i non = _mm_or_si128(_mm_cmpeq_epi8(e, vide), _mm_cmpeq_epi8(e, si));
      muets |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(non)))
               << (16 * k);
    }
    return ~muets;
  }
#endif
  std::memcpy(static_cast<void*>(dest), bloc, static_cast<std::size_t>(fin) * sizeof(Sommet));
  std::uint64_t t = 0;
  for (int j = 0; j < fin; ++j)
    t |= static_cast<std::uint64_t>(tire[static_cast<std::size_t>(Typage::rang(bloc[j].elt))]) << j;
  return t;
}

// The copy with exact heights, the same draws and nodes as node by node, but
// with no branch on each node's kind (a poorly predicted one): the nodes are
// copied 64 at a time as they are, those that draw found as bits, their draws
// made in order; a change that keeps the shape (Ou and Et swapped, a leaf
// redrawn) is patched in place, and one that moves it (a Non removed or added)
// copies the rest of the 64 again, one node back or forward.
Sommet* par_blocs(Plateforme::Generateur& gen, const Sommet* source, int n, int m, Sommet* out,
                  Evenements& evs) {
  int decal = 0;  // source node i is written at out + i + decal
  for (int c = 0; c < n; c += 64) {
    const int fin = std::min(n - c, 64);
    for (std::uint64_t t = copie_tirants(source + c, fin, out + c + decal); t != 0; t &= t - 1) {
      if (gen.uniform(1000) >= m) continue;
      // Changed: rare at the rates of a run.
      const int i = c + __builtin_ctzll(t);
      Sommet* const o = out + i + decal;
      const auto reste = [&] {  // the block's nodes after i, again at the new offset
        std::memcpy(static_cast<void*>(out + i + 1 + decal), source + i + 1,
                    static_cast<std::size_t>(c + fin - i - 1) * sizeof(Sommet));
      };
      switch (source[i].elt) {
        case Elt::Ou:
          o->elt = Elt::Et;
          break;
        case Elt::Et:
          o->elt = Elt::Ou;
          break;
        case Elt::Non:
          evs.note(i, -1);  // removed
          --decal;
          reste();
          break;
        default: {
          const bool nie = gen.uniform(1000) < 150;
          const Elt f = tire_feuille(gen);
          if (nie) {
            o[0] = Sommet{Elt::Non, 2, 2};
            o[1] = Sommet{f, 1, 1};
            evs.note(i, 1);
            ++decal;
            reste();
          } else {
            *o = Sommet{f, 1, 1};
          }
        }
      }
    }
  }
  return out + n + decal;
}

// Fixes the nodes of the copy above the events, in one walk down the source
// for all of them: each such node gets the deltas of the events below it
// added to its taille and, when Exactes, its height from its children once
// they are all final. Returns false when the walk goes deeper than
// max_ancetres.
template <bool Exactes>
bool corrige(const Sommet* source, const Evenements& evs, Sommet* out) {
  // The source nodes from the root down towards the current event, each with
  // its index in the copy (-1 for a removed Non, which has none) and the
  // deltas of the events below it met so far.
  struct Maillon {
    int src;
    int copie;
    int delta;
  };
  std::array<Maillon, max_ancetres> chaine;
  int nb = 0;
  const auto ferme = [&] {  // the deepest node is final: its deltas go up
    const Maillon x = chaine[static_cast<std::size_t>(--nb)];
    if (nb > 0) chaine[static_cast<std::size_t>(nb - 1)].delta += x.delta;
    if (x.copie < 0) return;
    Sommet& s = out[x.copie];
    s.taille += x.delta;
    if (Exactes) s.haut = Typage::haut_d_apres_fils(s);
  };
  // The child of source node a whose subtree holds src > a.
  const auto vers = [source](int a, int src) {
    int c = a + 1;  // the last child first
    while (c + source[c].taille <= src) c += source[c].taille;
    return c;
  };
  // The nodes go down in source order: the events before a node and their
  // deltas, which place it in the copy, are counted as the walk goes.
  int j = 0;
  int decal = 0;
  for (int k = 0; k < evs.nev; ++k) {
    const int src = evs.ev[static_cast<std::size_t>(k)].src;
    while (nb > 0 && chaine[static_cast<std::size_t>(nb - 1)].src +
                             source[chaine[static_cast<std::size_t>(nb - 1)].src].taille <=
                         src)
      ferme();
    for (int a = nb == 0 ? 0 : vers(chaine[static_cast<std::size_t>(nb - 1)].src, src); a != src;
         a = vers(a, src)) {
      while (j < evs.nev && evs.ev[static_cast<std::size_t>(j)].src < a)
        decal += evs.ev[static_cast<std::size_t>(j++)].delta;
      const bool retire = j < evs.nev && evs.ev[static_cast<std::size_t>(j)].src == a &&
                          evs.ev[static_cast<std::size_t>(j)].delta < 0;
      if (nb == max_ancetres) return false;
      chaine[static_cast<std::size_t>(nb++)] = {a, retire ? -1 : a + decal, 0};
    }
    if (nb > 0)
      chaine[static_cast<std::size_t>(nb - 1)].delta += evs.ev[static_cast<std::size_t>(k)].delta;
  }
  while (nb > 0) ferme();
  return true;
}

// Writes the mutated copy of the n nodes of a subtree from out on; returns the
// end. Tailles are the source's, so every node keeps its own until a removed
// or added Non changes the nodes above it; those events are noted, and only the
// nodes above them fixed afterwards: their taille, and when Exactes their
// height from the source's exact heights.
template <bool Exactes>
Sommet* ecrit(Plateforme::Generateur& appelant, const Sommet* source, int n, int m, Sommet* out) {
  // A local generator, given back at the end: its state stays in registers.
  Plateforme::Generateur gen = appelant;
  Evenements evs;
  Sommet* const o = Exactes && n >= min_par_blocs
                        ? par_blocs(gen, source, n, m, out, evs)
                        : noeud_par_noeud<Exactes>(gen, source, n, m, out, evs);
  appelant = gen;
  if (evs.nev == 0 && !evs.debordement) return o;
  if (evs.debordement || !corrige<Exactes>(source, evs, out)) {
    const std::span<Sommet> copie(out, static_cast<std::size_t>(o - out));
    if (Exactes)
      Typage::mesure_noeuds(copie);
    else
      Typage::refait_tailles(copie);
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
