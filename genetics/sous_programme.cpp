// The random sub-program choice: a depth, then a node at that depth weighted
// by its stored height. Only stored heights are read.
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

#include "genetics/atelier.hpp"
#include "genetics/genetique.hpp"
#include "trees/util.hpp"

namespace Genetique {

namespace {

// Collects the nodes at depth d of p, p standing at depth c, children visited
// in program order (last first): the mirror image of the left-to-right order.
void extract_aux(const Sommet& p, int d, int c, std::vector<const Sommet*>& acc) {
  if (c == d) {
    acc.push_back(&p);
    return;
  }
  // A child whose stored height cannot reach depth d is skipped unvisited.
  const Sommet* f = &p + 1;
  for (int i = p.nb_fils(); i > 0; --i, f += f->taille)
    if (f->haut + c >= d) extract_aux(*f, d, c + 1, acc);
}

// The nodes at depth d of p, left to right, into acc.
void extract_dans(const Sommet& p, int d, int c, std::vector<const Sommet*>& acc) {
  acc.clear();
  extract_aux(p, d, c, acc);
  std::reverse(acc.begin(), acc.end());
}

}  // namespace

namespace Atelier {

void table_profondeurs(int h, std::vector<int>& t) {
  if (h < 1)
    throw std::invalid_argument("depth table of a program of stored height " + std::to_string(h));
  switch (h) {
    case 1:
      t.assign({0, 1000});
      return;
    case 2:
      t.assign({0, 500, 1000});
      return;
    case 3:
      t.assign({0, 500, 750, 1000});
      return;
    default:
      break;
  }
  // About 270 per mille for the upper quarter of the depths, 330 down to the
  // middle, 400 for the lower half; the last depth takes what truncation leaves.
  t.assign(static_cast<std::size_t>(h) + 1, 0);
  const int a = h / 4;
  const int b = h / 2;
  for (int i = 1; i <= a; ++i) t[static_cast<std::size_t>(i)] = i * (270 / a);
  for (int i = a + 1; i <= b; ++i) t[static_cast<std::size_t>(i)] = 270 + (i - a) * (330 / (b - a));
  for (int i = b + 1; i <= h - 1; ++i)
    t[static_cast<std::size_t>(i)] = 600 + (i - b) * (400 / (h - b));
  t[static_cast<std::size_t>(h)] = 1000;
}

const Sommet& select(Generateur& gen, std::span<const Sommet* const> nodes, std::vector<int>& t) {
  // Only inexact stored heights can bring either case about.
  if (nodes.empty()) throw std::logic_error("sub-program choice: no node at the chosen depth");
  // The running sums of calcul_proba after a 0, in one pass: the last is somme's.
  t.resize(nodes.size() + 1);
  int s = 0;
  bool croissante = true;  // no height <= 0 (a Vide's is 0)
  t[0] = 0;
  for (std::size_t j = 0; j < nodes.size(); ++j) {
    const int h = nodes[j]->haut;
    croissante &= h > 0;
    s += h;
    t[j + 1] = s;
  }
  if (s <= 0)
    throw std::logic_error("sub-program choice: the stored heights at the chosen depth sum to " +
                           std::to_string(s));
  const int x = gen.uniform(s);
  const int k = croissante ? Util::quick_find_croissante(x, t) : Util::quick_find(x, t);
  return *nodes[static_cast<std::size_t>(k - 1)];
}

const Sommet& sous_prog(Generateur& gen, const Sommet& p, Tampons& t) {
  if (p.haut == 0) throw Typage::PgmVide();
  int d = 0;
  if (p.haut >= 1 && p.haut <= Tampons::profondeurs_gardees) {
    const auto h = static_cast<std::size_t>(p.haut);
    std::vector<int>& profondeurs = t.profondeurs[h];
    if (profondeurs.empty()) {
      table_profondeurs(p.haut, profondeurs);
      t.profondeurs_croissantes[h] =
          std::adjacent_find(profondeurs.begin(), profondeurs.end(), std::greater_equal<>()) ==
          profondeurs.end();
    }
    const int x = gen.uniform(1000);
    d = t.profondeurs_croissantes[h] ? Util::quick_find_croissante(x, profondeurs)
                                     : Util::quick_find(x, profondeurs);
  } else {
    table_profondeurs(p.haut, t.table);
    d = Util::quick_find(gen.uniform(1000), t.table);
  }
  extract_dans(p, d, 1, t.noeuds);
  return select(gen, t.noeuds, t.table);
}

}  // namespace Atelier

std::vector<int> table_profondeurs(int h) {
  std::vector<int> t;
  Atelier::table_profondeurs(h, t);
  return t;
}

std::vector<const Sommet*> extract(const Sommet& p, int d, int c) {
  std::vector<const Sommet*> acc;
  extract_dans(p, d, c, acc);
  return acc;
}

int somme(std::span<const Sommet* const> nodes) {
  int s = 0;
  for (const Sommet* q : nodes) s += q->haut;
  return s;
}

void calcul_proba(std::vector<int>& t, int i, std::span<const Sommet* const> nodes) {
  if (i < 1 || t.size() < static_cast<std::size_t>(i) + nodes.size())
    throw std::invalid_argument("calcul_proba: a table of " + std::to_string(t.size()) +
                                " entries cannot take " + std::to_string(nodes.size()) +
                                " running sums from entry " + std::to_string(i));
  for (const Sommet* q : nodes) {
    const auto j = static_cast<std::size_t>(i++);
    t[j] = t[j - 1] + q->haut;
  }
}

const Sommet& select(Generateur& gen, std::span<const Sommet* const> nodes) {
  std::vector<int> t;
  return Atelier::select(gen, nodes, t);
}

const Sommet& sous_prog(Generateur& gen, const Sommet& p) {
  Atelier::Tampons t;
  return Atelier::sous_prog(gen, p, t);
}

}  // namespace Genetique
