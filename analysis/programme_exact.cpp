// The exact analysis of a program: two passes over its nodes, each over a list
// of readings at once (all 256, then the grid's), as sets of readings.
//
// Bottom up, each node's output on every reading of the list, whether or not
// the run reaches it there (7 sets: Vrai, Faux, the moves, Rien). Top down,
// the readings that reach each node, and for forcing a node to Vrai and to
// Faux the readings on which the root's result stays the same. A move or
// Rien given anywhere is the whole tree's result, so a change stays local:
// what a forced node's parent then gives follows from its other children's
// outputs, which the first pass holds on every reading.
#include "analysis/programme_exact.hpp"

#include <cstddef>

namespace Analyse {

namespace {

using Eval::resultat;
using Typage::Elt;
using Typage::Sommet;

constexpr int V = static_cast<int>(resultat::Vrai);
constexpr int F = static_cast<int>(resultat::Faux);
constexpr int Rien = static_cast<int>(resultat::Rien);
constexpr int premier_arret = static_cast<int>(resultat::VersNord);  // the moves, then Rien

using Sortie = std::array<Lectures, 7>;

template <int W>
struct Ops {
  static Lectures et(const Lectures& a, const Lectures& b) {
    Lectures r{};
    for (int w = 0; w < W; ++w) r[w] = a[w] & b[w];
    return r;
  }
  static Lectures ou(const Lectures& a, const Lectures& b) {
    Lectures r{};
    for (int w = 0; w < W; ++w) r[w] = a[w] | b[w];
    return r;
  }
  static Lectures sauf(const Lectures& a, const Lectures& b) {
    Lectures r{};
    for (int w = 0; w < W; ++w) r[w] = a[w] & ~b[w];
    return r;
  }
  static bool vide(const Lectures& a) {
    std::uint64_t o = 0;
    for (int w = 0; w < W; ++w) o |= a[w];
    return o == 0;
  }
  static bool inclus(const Lectures& a, const Lectures& b) { return vide(sauf(a, b)); }
  // Where sel holds b's outputs, elsewhere a's.
  static Sortie choix(const Sortie& a, const Sortie& b, const Lectures& sel) {
    Sortie r;
    for (int c = 0; c < 7; ++c) r[c] = ou(sauf(a[c], sel), et(b[c], sel));
    return r;
  }
  // A branch of Si: its booleans become Rien.
  static Sortie branche(const Sortie& b) {
    Sortie r{};
    for (int c = premier_arret; c < 7; ++c) r[c] = b[c];
    r[Rien] = ou(ou(b[V], b[F]), b[Rien]);
    return r;
  }
};

// The masks of one list of readings.
struct Liste {
  std::array<Lectures, 8> capteur{};  // the entries on which sensor k sees a wall
  Lectures tout{};
};

Liste liste(std::span<const std::uint8_t> lectures) {
  Liste l;
  for (std::size_t i = 0; i < lectures.size(); ++i) {
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    l.tout[i / 64] |= bit;
    for (int k = 0; k < 8; ++k)
      if ((lectures[i] >> k) & 1u) l.capteur[static_cast<std::size_t>(k)][i / 64] |= bit;
  }
  return l;
}

const Liste& liste_totale() {
  static const Liste l = [] {
    std::array<std::uint8_t, 256> toutes{};
    for (int r = 0; r < 256; ++r)
      toutes[static_cast<std::size_t>(r)] = static_cast<std::uint8_t>(r);
    return liste(toutes);
  }();
  return l;
}

// The children of node k of p, in stored order (0 the condition or first operand).
struct Enfants {
  std::array<std::size_t, 3> k{};
  int n = 0;
};
Enfants enfants(const Sommet* p, std::size_t k) {
  Enfants e;
  e.n = p[k].nb_fils();
  std::size_t c = k + 1;  // the last child first
  for (int i = e.n - 1; i >= 0; --i) {
    e.k[static_cast<std::size_t>(i)] = c;
    c += static_cast<std::size_t>(p[c].taille);
  }
  return e;
}

template <int W>
void sorties(const Sommet* p, std::size_t n, const Liste& l, Atelier& a) {
  using O = Ops<W>;
  a.sorties.resize(n);
  for (std::size_t k = n; k-- > 0;) {
    Sortie s{};
    const Elt e = p[k].elt;
    if (Typage::est_capteur(e)) {
      s[V] = l.capteur[static_cast<std::size_t>(Typage::indice_capteur(e))];
      s[F] = O::sauf(l.tout, s[V]);
    } else if (e == Elt::Zero) {
      s[F] = l.tout;
    } else if (e == Elt::Un) {
      s[V] = l.tout;
    } else if (Typage::est_action(e)) {
      s[premier_arret + Typage::rang(e) - Typage::rang(Elt::Nord)] = l.tout;
    } else if (e == Elt::Vide) {
      s[Rien] = l.tout;
    } else {
      const Enfants c = enfants(p, k);
      const Sortie& x = a.sorties[c.k[0]];
      if (e == Elt::Non) {
        s = x;
        std::swap(s[V], s[F]);
      } else if (e == Elt::Ou) {
        s = O::choix(x, a.sorties[c.k[1]], x[F]);
      } else if (e == Elt::Et) {
        s = O::choix(x, a.sorties[c.k[1]], x[V]);
      } else {  // Si
        const Sortie t = O::branche(a.sorties[c.k[1]]);
        const Sortie f = O::branche(a.sorties[c.k[2]]);
        for (int r = premier_arret; r < 7; ++r)
          s[r] = O::ou(x[r], O::ou(O::et(x[V], t[r]), O::et(x[F], f[r])));
      }
    }
    a.sorties[k] = s;
  }
}

// The readings reaching each node, and with avec_u, per node, those on which
// forcing it to Vrai (u_vrai) or Faux (u_faux) leaves the root's result.
template <int W>
void descente(const Sommet* p, std::size_t n, const Liste& l, bool avec_u, Atelier& a) {
  using O = Ops<W>;
  a.atteint.resize(n);
  a.u_vrai.resize(n);
  a.u_faux.resize(n);
  const Sortie& racine = a.sorties[0];
  a.atteint[0] = l.tout;
  a.u_vrai[0] = racine[V];
  a.u_faux[0] = racine[F];
  // Where the parent, forced to give o's outputs, leaves the root's result.
  const auto garde = [&](const Sortie& o, const Lectures& uv, const Lectures& uf) {
    Lectures r = O::ou(O::et(o[V], uv), O::et(o[F], uf));
    for (int s = premier_arret; s < 7; ++s) r = O::ou(r, O::et(o[s], racine[s]));
    return r;
  };
  for (std::size_t k = 0; k < n; ++k) {
    const Elt e = p[k].elt;
    if (!Typage::est_operateur(e)) continue;
    const Enfants c = enfants(p, k);
    const Lectures& r = a.atteint[k];
    const Lectures uv = a.u_vrai[k], uf = a.u_faux[k];
    const Sortie& x = a.sorties[c.k[0]];
    const auto pose = [&](std::size_t j, const Lectures& at, const Lectures& v, const Lectures& f) {
      a.atteint[j] = at;
      if (avec_u) {
        a.u_vrai[j] = v;
        a.u_faux[j] = f;
      }
    };
    if (e == Elt::Non) {
      pose(c.k[0], r, uf, uv);
    } else if (e == Elt::Ou) {
      const Sortie& y = a.sorties[c.k[1]];
      pose(c.k[0], r, uv, avec_u ? garde(y, uv, uf) : Lectures{});
      pose(c.k[1], O::et(r, x[F]), uv, uf);
    } else if (e == Elt::Et) {
      const Sortie& y = a.sorties[c.k[1]];
      pose(c.k[0], r, avec_u ? garde(y, uv, uf) : Lectures{}, uf);
      pose(c.k[1], O::et(r, x[V]), uv, uf);
    } else {  // Si: a branch's booleans give Rien
      const Sortie t = O::branche(a.sorties[c.k[1]]);
      const Sortie f = O::branche(a.sorties[c.k[2]]);
      const Lectures rien = racine[Rien];
      pose(c.k[0], r, avec_u ? garde(t, {}, {}) : Lectures{},
           avec_u ? garde(f, {}, {}) : Lectures{});
      pose(c.k[1], O::et(r, x[V]), rien, rien);
      pose(c.k[2], O::et(r, x[F]), rien, rien);
    }
  }
}

template <int W>
void passe(const Sommet* p, std::size_t n, const Liste& l, bool avec_u, Atelier& a) {
  sorties<W>(p, n, l, a);
  descente<W>(p, n, l, avec_u, a);
}

void passe_w(int w, const Sommet* p, std::size_t n, const Liste& l, bool avec_u, Atelier& a) {
  switch (w) {
    case 1:
      return passe<1>(p, n, l, avec_u, a);
    case 2:
      return passe<2>(p, n, l, avec_u, a);
    case 3:
      return passe<3>(p, n, l, avec_u, a);
    default:
      return passe<4>(p, n, l, avec_u, a);
  }
}

bool vide(const Lectures& a) {
  return (a[0] | a[1] | a[2] | a[3]) == 0;
}

}  // namespace

Eval::resultat Fonction::en(int i) const {
  const auto w = static_cast<std::size_t>(i / 64);
  const std::uint64_t bit = std::uint64_t{1} << (i % 64);
  for (int r = 0; r < 7; ++r)
    if (par_resultat[static_cast<std::size_t>(r)][w] & bit) return static_cast<resultat>(r);
  return resultat::Rien;
}

std::uint8_t code_mouvement(Eval::resultat r) {
  if (!Eval::est_mouvement(r)) return 0;
  return static_cast<std::uint8_t>(1 + static_cast<int>(r) - static_cast<int>(resultat::VersNord));
}

LecturesGrille lectures_grille(const Eval::Terrain& t) {
  LecturesGrille g;
  g.motifs = t.motifs;
  for (const std::uint8_t m : t.motifs) g.presentes[m / 64] |= std::uint64_t{1} << (m % 64);
  return g;
}

Exact analyse_programme(const Sommet& p, const LecturesGrille& g, Atelier& a,
                        std::vector<RoleNoeud>* roles) {
  const auto n = static_cast<std::size_t>(p.taille);
  Exact x;
  x.roles.taille = p.taille;
  if (roles != nullptr) roles->assign(n, RoleNoeud::Efficace);
  // All 256 readings: the function, and the nodes no reading reaches.
  passe_w(4, &p, n, liste_totale(), false, a);
  x.fonction.par_resultat = a.sorties[0];
  std::vector<bool> jamais(n);
  for (std::size_t k = 0; k < n; ++k)
    if (vide(a.atteint[k])) {
      jamais[k] = true;
      ++x.roles.non_atteints;
    }
  // The grid's readings: the behaviour and the other roles.
  const Liste l = liste(g.motifs);
  const int w = static_cast<int>((g.motifs.size() + 63) / 64);
  passe_w(w, &p, n, l, true, a);
  for (std::size_t i = 0; i < g.motifs.size(); ++i)
    for (int r = premier_arret; r < Rien; ++r)
      if ((a.sorties[0][static_cast<std::size_t>(r)][i / 64] >> (i % 64)) & 1u)
        x.comportement[i] = static_cast<std::uint8_t>(1 + r - premier_arret);
  for (std::size_t k = 0; k < n; ++k) {
    RoleNoeud role = RoleNoeud::Efficace;
    if (jamais[k]) {
      role = RoleNoeud::NonAtteint;
    } else if (vide(a.atteint[k])) {
      role = RoleNoeud::NonAtteintGrille;
    } else {
      Lectures garde{};
      for (int m = 0; m < 4; ++m) garde[m] = a.u_vrai[k][m] & a.u_faux[k][m];
      Lectures hors{};
      for (int m = 0; m < 4; ++m) hors[m] = a.atteint[k][m] & ~garde[m];
      if (vide(hors)) role = RoleNoeud::Inefficace;
    }
    if (role == RoleNoeud::NonAtteint || role == RoleNoeud::NonAtteintGrille)
      ++x.roles.non_atteints_grille;
    if (role == RoleNoeud::Inefficace) ++x.roles.inefficaces;
    if (roles != nullptr) (*roles)[k] = role;
  }
  return x;
}

}  // namespace Analyse
