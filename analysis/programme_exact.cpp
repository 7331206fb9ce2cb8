// The exact analysis of a program, in two passes over its nodes, each over a
// list of readings at once, as sets of readings.
//
// On all 256 readings, a run of the tree as the fast scorer's pass runs it
// (a subtree no reading reaches is not visited): the function, and the nodes
// some reading reaches. On the grid's readings, bottom up, each node's output
// on every reading (7 sets: Vrai, Faux, the moves, Rien), whether or not the
// run reaches it there; then top down the readings that reach each node, and,
// for forcing a node to Vrai and to Faux, the readings on which the root's
// result stays the same. A move or Rien given anywhere is the whole tree's
// result, so what a forced node's parent then gives follows from its other
// children's outputs, which the first pass holds on every reading.
#include "analysis/programme_exact.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace Analyse {

namespace {

using Eval::resultat;
using Typage::Elt;
using Typage::Sommet;

constexpr int V = static_cast<int>(resultat::Vrai);
constexpr int F = static_cast<int>(resultat::Faux);
constexpr int Rien = static_cast<int>(resultat::Rien);
constexpr int premier_arret = static_cast<int>(resultat::VersNord);  // the moves, then Rien

template <int W>
struct Ens {
  std::array<std::uint64_t, W> m{};
  friend Ens operator&(const Ens& a, const Ens& b) {
    Ens r;
    for (int w = 0; w < W; ++w) r.m[w] = a.m[w] & b.m[w];
    return r;
  }
  friend Ens operator|(const Ens& a, const Ens& b) {
    Ens r;
    for (int w = 0; w < W; ++w) r.m[w] = a.m[w] | b.m[w];
    return r;
  }
  friend Ens sauf(const Ens& a, const Ens& b) {
    Ens r;
    for (int w = 0; w < W; ++w) r.m[w] = a.m[w] & ~b.m[w];
    return r;
  }
  bool vide() const {
    std::uint64_t o = 0;
    for (int w = 0; w < W; ++w) o |= m[w];
    return o == 0;
  }
};

template <int W>
using Sortie = std::array<Ens<W>, 7>;

// The masks of one list of readings.
template <int W>
struct Liste {
  std::array<Ens<W>, 8> capteur{};  // the entries on which sensor k sees a wall
  Ens<W> tout{};
};

template <int W>
Liste<W> liste(std::span<const std::uint8_t> lectures) {
  Liste<W> l;
  for (std::size_t i = 0; i < lectures.size(); ++i) {
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    l.tout.m[i / 64] |= bit;
    for (int k = 0; k < 8; ++k)
      if ((lectures[i] >> k) & 1u) l.capteur[static_cast<std::size_t>(k)].m[i / 64] |= bit;
  }
  return l;
}

const Liste<4>& liste_totale() {
  static const Liste<4> l = [] {
    std::array<std::uint8_t, 256> toutes{};
    for (int r = 0; r < 256; ++r)
      toutes[static_cast<std::size_t>(r)] = static_cast<std::uint8_t>(r);
    return liste<4>(toutes);
  }();
  return l;
}

// The run of a tree on a set of readings, as exec_prog on each: the booleans
// it gives back, the moves and Rien recorded in arret; the nodes run on some
// reading counted in atteints (each is run once) and, given vus, marked there.
class Course256 {
 public:
  Course256(const Sommet* racine, std::vector<std::uint8_t>* vus) : racine_(racine), vus_(vus) {}
  struct Booleens {
    Ens<4> vrai, faux;
  };
  std::array<Ens<4>, 7> arret{};
  int atteints = 0;

  Booleens aux(const Sommet& p, const Ens<4>& a) {
    ++atteints;
    if (vus_ != nullptr) (*vus_)[static_cast<std::size_t>(&p - racine_)] = 1;
    const Liste<4>& l = liste_totale();
    const Elt e = p.elt;
    if (Typage::est_capteur(e)) {
      const Ens<4>& c = l.capteur[static_cast<std::size_t>(Typage::indice_capteur(e))];
      return {a & c, sauf(a, c)};
    }
    switch (e) {
      case Elt::Zero:
        return {{}, a};
      case Elt::Un:
        return {a, {}};
      case Elt::Vide:
        arret[Rien] = arret[Rien] | a;
        return {};
      case Elt::Si: {
        const Sommet* const sinon = &p + 1;
        const Sommet* const alors = sinon + sinon->taille;
        const Booleens c = aux(*(alors + alors->taille), a);
        if (!c.vrai.vide()) {
          const Booleens t = aux(*alors, c.vrai);
          arret[Rien] = arret[Rien] | t.vrai | t.faux;
        }
        if (!c.faux.vide()) {
          const Booleens t = aux(*sinon, c.faux);
          arret[Rien] = arret[Rien] | t.vrai | t.faux;
        }
        return {};
      }
      case Elt::Ou: {
        const Sommet* const b = &p + 1;
        const Booleens r = aux(*(b + b->taille), a);
        if (r.faux.vide()) return r;
        const Booleens s = aux(*b, r.faux);
        return {r.vrai | s.vrai, s.faux};
      }
      case Elt::Et: {
        const Sommet* const b = &p + 1;
        const Booleens r = aux(*(b + b->taille), a);
        if (r.vrai.vide()) return r;
        const Booleens s = aux(*b, r.vrai);
        return {s.vrai, r.faux | s.faux};
      }
      case Elt::Non: {
        const Booleens r = aux(*(&p + 1), a);
        return {r.faux, r.vrai};
      }
      default: {  // a move
        const int i = premier_arret + Typage::rang(e) - Typage::rang(Elt::Nord);
        arret[static_cast<std::size_t>(i)] = arret[static_cast<std::size_t>(i)] | a;
        return {};
      }
    }
  }

 private:
  const Sommet* racine_;
  std::vector<std::uint8_t>* vus_;
};

// A branch of Si, as the Si gives it: its booleans become Rien.
template <int W>
Sortie<W> branche(const Sortie<W>& b) {
  Sortie<W> r = b;
  r[Rien] = b[V] | b[F] | b[Rien];
  r[V] = r[F] = Ens<W>{};
  return r;
}

// The grid pass. sortie(p, s) is p's output on the readings s (empty sets
// elsewhere), running only what the run on s runs; the run of the whole tree
// (racine()) keeps each node's output on the readings that reach it, which
// analyse reads back. analyse(p, r, uv, uf) gives the roles of the nodes of p
// that the readings r reach (not empty), uv and uf being the readings on which
// p forced to Vrai or Faux leaves the root's result; a node it never comes to
// is reached by none.
template <int W>
class PasseGrille {
 public:
  PasseGrille(const Sommet* racine, const Liste<W>& l, std::vector<std::uint64_t>& mots,
              std::vector<RoleNoeud>* roles)
      : racine_(racine), l_(l), mots_(mots), roles_(roles) {
    // Only grown: a node's entry is read only once the run has written it.
    const std::size_t n = static_cast<std::size_t>(racine->taille) * 7 * W;
    if (mots_.size() < n) mots_.resize(n);
  }

  // The run of the whole tree on every reading of the list.
  void racine() { racine_sortie = sortie<true>(*racine_, l_.tout); }

  template <bool garde_atteints = false>
  Sortie<W> sortie(const Sommet& p, const Ens<W>& s) {
    if (s.vide()) return {};
    const Sortie<W> o = calcule<garde_atteints>(p, s);
    if constexpr (garde_atteints) {
      std::uint64_t* m = mots_.data() + indice(p) * 7 * W;
      for (const Ens<W>& x : o)
        for (int w = 0; w < W; ++w) *m++ = x.m[w];
    }
    return o;
  }

  // The output that the run of the whole tree gave at p, a node it reaches.
  Sortie<W> atteint(const Sommet& p) const {
    const std::uint64_t* m = mots_.data() + indice(p) * 7 * W;
    Sortie<W> o;
    for (Ens<W>& x : o)
      for (int w = 0; w < W; ++w) x.m[w] = *m++;
    return o;
  }

  // p's output on the readings r, of which a (perhaps none) reach p: read
  // back there, run on the others.
  Sortie<W> sur(const Sommet& p, const Ens<W>& r, const Ens<W>& a) {
    if (a.vide()) return sortie(p, r);
    Sortie<W> o = sortie(p, sauf(r, a));
    const Sortie<W> x = atteint(p);
    for (int k = 0; k < 7; ++k) o[k] = o[k] | x[k];
    return o;
  }

  template <bool garde_atteints>
  Sortie<W> calcule(const Sommet& p, const Ens<W>& s) {
    Sortie<W> o{};
    const Elt e = p.elt;
    if (Typage::est_capteur(e)) {
      o[V] = s & l_.capteur[static_cast<std::size_t>(Typage::indice_capteur(e))];
      o[F] = sauf(s, o[V]);
      return o;
    }
    switch (e) {
      case Elt::Zero:
        o[F] = s;
        return o;
      case Elt::Un:
        o[V] = s;
        return o;
      case Elt::Vide:
        o[Rien] = s;
        return o;
      case Elt::Non:
        o = sortie<garde_atteints>(*(&p + 1), s);
        std::swap(o[V], o[F]);
        return o;
      case Elt::Ou:
      case Elt::Et: {
        const Sommet* const b = &p + 1;
        const Sortie<W> x = sortie<garde_atteints>(*(b + b->taille), s);
        const Ens<W> sel = e == Elt::Ou ? x[F] : x[V];
        const Sortie<W> y = sortie<garde_atteints>(*b, sel);
        for (int r = 0; r < 7; ++r) o[r] = sauf(x[r], sel) | y[r];
        return o;
      }
      case Elt::Si: {
        const Sommet* const sinon = &p + 1;
        const Sommet* const alors = sinon + sinon->taille;
        const Sortie<W> c = sortie<garde_atteints>(*(alors + alors->taille), s);
        const Sortie<W> t = branche(sortie<garde_atteints>(*alors, c[V]));
        const Sortie<W> f = branche(sortie<garde_atteints>(*sinon, c[F]));
        for (int r = premier_arret; r < 7; ++r) o[r] = c[r] | t[r] | f[r];
        return o;
      }
      default:  // a move
        o[premier_arret + Typage::rang(e) - Typage::rang(Elt::Nord)] = s;
        return o;
    }
  }

  void analyse(const Sommet& p, const Ens<W>& r, const Ens<W>& uv, const Ens<W>& uf) {
    const bool inefficace = sauf(r, uv & uf).vide();
    ++atteints;
    inefficaces += inefficace ? 1 : 0;
    if (roles_ != nullptr)
      (*roles_)[indice(p)] = inefficace ? RoleNoeud::Inefficace : RoleNoeud::Efficace;
    const Elt e = p.elt;
    if (!Typage::est_operateur(e)) return;
    const Sommet* const dernier = &p + 1;
    if (e == Elt::Non) return analyse(*dernier, r, uf, uv);
    if (e == Elt::Ou || e == Elt::Et) {
      const Sommet& a = *(dernier + dernier->taille);
      const Sortie<W> x = atteint(a);
      const Ens<W> rb = r & (e == Elt::Ou ? x[F] : x[V]);
      const Sortie<W> y = sur(*dernier, r, rb);
      if (e == Elt::Ou)
        analyse(a, r, uv, garde(y, uv, uf));
      else
        analyse(a, r, garde(y, uv, uf), uf);
      if (!rb.vide()) analyse(*dernier, rb, uv, uf);
      return;
    }
    // Si: a branch's booleans give Rien.
    const Sommet* const alors = dernier + dernier->taille;
    const Sommet& cond = *(alors + alors->taille);
    const Sortie<W> c = atteint(cond);
    const Ens<W> rien = racine_sortie[Rien];
    analyse(cond, r, garde(branche(sur(*alors, r, r & c[V])), {}, {}),
            garde(branche(sur(*dernier, r, r & c[F])), {}, {}));
    if (!(r & c[V]).vide()) analyse(*alors, r & c[V], rien, rien);
    if (!(r & c[F]).vide()) analyse(*dernier, r & c[F], rien, rien);
  }

  Sortie<W> racine_sortie{};
  int atteints = 0;  // the nodes analysed: those the readings reach
  int inefficaces = 0;

 private:
  std::size_t indice(const Sommet& p) const { return static_cast<std::size_t>(&p - racine_); }
  // Where the parent, giving o's outputs, leaves the root's result.
  Ens<W> garde(const Sortie<W>& o, const Ens<W>& uv, const Ens<W>& uf) const {
    Ens<W> r = (o[V] & uv) | (o[F] & uf);
    for (int s = premier_arret; s < 7; ++s) r = r | (o[s] & racine_sortie[s]);
    return r;
  }

  const Sommet* racine_;
  const Liste<W>& l_;
  std::vector<std::uint64_t>& mots_;  // per node reached, its output on the readings reaching it
  std::vector<RoleNoeud>* roles_;     // when asked for, each node's role
};

template <int W>
void grille_w(const Sommet& p, const LecturesGrille& g, Atelier& a, Exact& x,
              std::vector<RoleNoeud>* roles) {
  Liste<W> l;
  for (int w = 0; w < W; ++w) {
    l.tout.m[w] = g.toutes[static_cast<std::size_t>(w)];
    for (std::size_t k = 0; k < 8; ++k)
      l.capteur[k].m[w] = g.capteurs[k][static_cast<std::size_t>(w)];
  }
  PasseGrille<W> passe(&p, l, a.sorties, roles);
  passe.racine();
  const Sortie<W>& o = passe.racine_sortie;
  passe.analyse(p, l.tout, o[V], o[F]);
  for (std::size_t i = 0; i < g.motifs.size(); ++i)
    for (int r = premier_arret; r < Rien; ++r)
      if ((o[static_cast<std::size_t>(r)].m[i / 64] >> (i % 64)) & 1u)
        x.comportement[i] = static_cast<std::uint8_t>(1 + r - premier_arret);
  x.roles.non_atteints_grille = p.taille - passe.atteints;
  x.roles.inefficaces = passe.inefficaces;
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
  const Liste<4> l =
      liste<4>(std::span(g.motifs).first(std::min<std::size_t>(g.motifs.size(), 256)));
  g.toutes = l.tout.m;
  for (std::size_t k = 0; k < 8; ++k) g.capteurs[k] = l.capteur[k].m;
  return g;
}

Exact analyse_programme(const Sommet& p, const LecturesGrille& g, Atelier& a,
                        std::vector<RoleNoeud>* roles) {
  const auto n = static_cast<std::size_t>(p.taille);
  Exact x;
  x.roles.taille = p.taille;
  // The roles, when asked for: the grid pass gives those of the nodes the
  // grid reaches, the other nodes are unreached there, and by any reading
  // where the run of all 256 leaves them.
  if (roles != nullptr) {
    a.vus.assign(n, 0);
    roles->assign(n, RoleNoeud::NonAtteintGrille);
  }
  // All 256 readings: the function, and the nodes some reading reaches.
  Course256 c(&p, roles != nullptr ? &a.vus : nullptr);
  const Course256::Booleens b = c.aux(p, liste_totale().tout);
  c.arret[V] = b.vrai;
  c.arret[F] = b.faux;
  for (std::size_t r = 0; r < 7; ++r) x.fonction.par_resultat[r] = c.arret[r].m;
  x.roles.non_atteints = p.taille - c.atteints;
  // The grid's readings: the behaviour and the other roles.
  switch ((g.motifs.size() + 63) / 64) {
    case 1:
      grille_w<1>(p, g, a, x, roles);
      break;
    case 2:
      grille_w<2>(p, g, a, x, roles);
      break;
    case 3:
      grille_w<3>(p, g, a, x, roles);
      break;
    default:
      grille_w<4>(p, g, a, x, roles);
  }
  if (roles != nullptr)
    for (std::size_t k = 0; k < n; ++k)
      if (!a.vus[k]) (*roles)[k] = RoleNoeud::NonAtteint;
  return x;
}

}  // namespace Analyse
