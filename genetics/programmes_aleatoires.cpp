// Random programs grown top-down from the depth tables, and the initial population.
#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "genetics/genetique.hpp"
#include "trees/util.hpp"

namespace Genetique {

namespace {

// The grower proper; level lies in [0, t.size()). Appends the program to out in
// program order, which is the order of the draws: a node, then its children
// last first. pile holds the levels of the nodes still to grow.
void pousse(Generateur& gen, const Tables& t, int level, std::vector<Sommet>& out,
            std::vector<int>& pile) {
  const std::size_t debut = out.size();
  pile.clear();
  pile.push_back(level);
  const int dernier = static_cast<int>(t.size()) - 1;
  while (!pile.empty()) {
    const int l = pile.back();
    pile.pop_back();
    const int r = gen.uniform(1000);
    const int k = Util::quick_find(r, t[static_cast<std::size_t>(l)]);
    if (k < 1 || k > 18) throw Typage::EltProgInconnu(k);
    const Elt e = elt_de_indice[static_cast<std::size_t>(k)];
    // Every node stores height 1.
    out.push_back({e, 1, 0});
    // Below the last level, children come from the last level again. The
    // children all stand at one level, so the next one taken is the last child.
    pile.insert(pile.end(), static_cast<std::size_t>(Typage::arite(e)), std::min(l + 1, dernier));
  }
  Typage::refait_tailles(std::span<Sommet>(out).subspan(debut));
}

prog pousse(Generateur& gen, const Tables& t, int level, std::vector<int>& pile) {
  prog p;
  p.tampon().clear();
  pousse(gen, t, level, p.tampon(), pile);
  return p;
}

// A last level whose inner nodes take every draw (the variant-2 root table
// alone) would grow without end.
void exige_feuilles_au_dernier_niveau(const Tables& t) {
  const Table& dernier = t.back();
  if (dernier[4] >= dernier[18])
    throw std::invalid_argument(
        "random program: the last depth table gives inner nodes only, no program would end");
}

}  // namespace

prog prog_aleat(Generateur& gen, const Tables& t) {
  return prog_aleat_aux(gen, t, 0);
}

prog prog_aleat_aux(Generateur& gen, const Tables& t, int level) {
  if (t.empty()) throw std::invalid_argument("random program: no depth table");
  if (level < 0 || static_cast<std::size_t>(level) >= t.size())
    throw std::invalid_argument("random program: level " + std::to_string(level) + " outside the " +
                                std::to_string(t.size()) + " depth tables");
  exige_feuilles_au_dernier_niveau(t);
  std::vector<int> pile;
  return pousse(gen, t, level, pile);
}

Population init_gen(Generateur& gen, int nb_pgms, int haut_init_max, int type_pgm_init) {
  if (nb_pgms < 0)
    throw std::invalid_argument("init_gen: population size " + std::to_string(nb_pgms) +
                                " is negative");
  const bool variante1 = type_pgm_init == 1;
  const int minimum = variante1 ? 1 : 2;
  if (haut_init_max < minimum)
    throw std::invalid_argument("init_gen: initial height " + std::to_string(haut_init_max) +
                                " is below " + std::to_string(minimum) + " for variant " +
                                (variante1 ? "1" : "2"));
  const Tables t = variante1 ? make_proba_1(haut_init_max) : make_proba_2(haut_init_max);
  Population pop;
  pop.reserve(static_cast<std::size_t>(nb_pgms));
  std::vector<int> pile;
  for (int i = 0; i < nb_pgms; ++i) pop.push_back(pousse(gen, t, 0, pile));
  return pop;
}

}  // namespace Genetique
