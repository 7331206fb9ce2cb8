// The random sub-program choice: a depth, then a node at that depth weighted
// by its stored height. Only stored heights are read.
#include <stdexcept>
#include <string>

#include "genetics/genetique.hpp"
#include "trees/util.hpp"

namespace Genetique {

namespace {

void extract_aux(const prog& p, int d, int c, std::vector<const prog*>& acc) {
  if (c == d) {
    acc.push_back(&p);
    return;
  }
  // A child whose stored height cannot reach depth d is skipped unvisited.
  for (int i = 0; i < p.nb_fils(); ++i) {
    const prog& f = p.enfant(i);
    if (f.haut + c >= d) extract_aux(f, d, c + 1, acc);
  }
}

}  // namespace

std::vector<int> table_profondeurs(int h) {
  if (h < 1)
    throw std::invalid_argument("depth table of a program of stored height " + std::to_string(h));
  switch (h) {
    case 1:
      return {0, 1000};
    case 2:
      return {0, 500, 1000};
    case 3:
      return {0, 500, 750, 1000};
    default:
      break;
  }
  // About 270 per mille for the upper quarter of the depths, 330 down to the
  // middle, 400 for the lower half; the last depth takes what truncation leaves.
  std::vector<int> t(static_cast<std::size_t>(h) + 1, 0);
  const int a = h / 4;
  const int b = h / 2;
  for (int i = 1; i <= a; ++i) t[static_cast<std::size_t>(i)] = i * (270 / a);
  for (int i = a + 1; i <= b; ++i) t[static_cast<std::size_t>(i)] = 270 + (i - a) * (330 / (b - a));
  for (int i = b + 1; i <= h - 1; ++i)
    t[static_cast<std::size_t>(i)] = 600 + (i - b) * (400 / (h - b));
  t[static_cast<std::size_t>(h)] = 1000;
  return t;
}

std::vector<const prog*> extract(const prog& p, int d, int c) {
  std::vector<const prog*> acc;
  extract_aux(p, d, c, acc);
  return acc;
}

int somme(std::span<const prog* const> nodes) {
  int s = 0;
  for (const prog* q : nodes) s += q->haut;
  return s;
}

void calcul_proba(std::vector<int>& t, int i, std::span<const prog* const> nodes) {
  if (i < 1 || t.size() < static_cast<std::size_t>(i) + nodes.size())
    throw std::invalid_argument("calcul_proba: a table of " + std::to_string(t.size()) +
                                " entries cannot take " + std::to_string(nodes.size()) +
                                " running sums from entry " + std::to_string(i));
  for (const prog* q : nodes) {
    const auto j = static_cast<std::size_t>(i++);
    t[j] = t[j - 1] + q->haut;
  }
}

const prog& select(Generateur& gen, std::span<const prog* const> nodes) {
  // Only inexact stored heights can bring either case about.
  if (nodes.empty()) throw std::logic_error("sub-program choice: no node at the chosen depth");
  const int s = somme(nodes);
  if (s <= 0)
    throw std::logic_error("sub-program choice: the stored heights at the chosen depth sum to " +
                           std::to_string(s));
  std::vector<int> t(nodes.size() + 1, 0);
  calcul_proba(t, 1, nodes);
  const int k = Util::quick_find(gen.uniform(s), t);
  return *nodes[static_cast<std::size_t>(k - 1)];
}

const prog& sous_prog(Generateur& gen, const prog& p) {
  if (p.haut == 0) throw Typage::PgmVide();
  const std::vector<int> t = table_profondeurs(p.haut);
  const int d = Util::quick_find(gen.uniform(1000), t);
  const std::vector<const prog*> nodes = extract(p, d, 1);
  return select(gen, nodes);
}

}  // namespace Genetique
