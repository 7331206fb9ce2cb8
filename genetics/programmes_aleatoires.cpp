// Random programs grown top-down from the depth tables, and the initial population.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "genetics/genetique.hpp"
#include "trees/util.hpp"

namespace Genetique {

namespace {

// The grower proper; level lies in [0, t.size()).
prog pousse(Generateur& gen, const tables& t, int level) {
  const int r = gen.uniform(1000);
  const int k = Util::quick_find(r, t[static_cast<std::size_t>(level)]);
  if (k < 1 || k > 18) throw Typage::EltProgInconnu(k);
  const Elt e = elt_de_indice[static_cast<std::size_t>(k)];
  // Below the last level, children come from the last level again.
  const int suivant = std::min(level + 1, static_cast<int>(t.size()) - 1);
  // Children are grown last first; every node stores height 1.
  switch (Typage::arite(e)) {
    case 3: {
      prog sinon = pousse(gen, t, suivant);
      prog alors = pousse(gen, t, suivant);
      prog cond = pousse(gen, t, suivant);
      return Typage::noeud(e, 1, std::move(cond), std::move(alors), std::move(sinon));
    }
    case 2: {
      prog second = pousse(gen, t, suivant);
      prog premier = pousse(gen, t, suivant);
      return Typage::noeud(e, 1, std::move(premier), std::move(second));
    }
    case 1:
      return Typage::noeud(e, 1, pousse(gen, t, suivant));
    default:
      return Typage::feuille(e);
  }
}

// A last level whose inner nodes take every draw (the variant-2 root table
// alone) would grow without end.
void exige_feuilles_au_dernier_niveau(const tables& t) {
  const table& dernier = t.back();
  if (dernier[4] >= dernier[18])
    throw std::invalid_argument(
        "random program: the last depth table gives inner nodes only, no program would end");
}

}  // namespace

prog prog_aleat(Generateur& gen, const tables& t) {
  return prog_aleat_aux(gen, t, 0);
}

prog prog_aleat_aux(Generateur& gen, const tables& t, int level) {
  if (t.empty()) throw std::invalid_argument("random program: no depth table");
  if (level < 0 || static_cast<std::size_t>(level) >= t.size())
    throw std::invalid_argument("random program: level " + std::to_string(level) + " outside the " +
                                std::to_string(t.size()) + " depth tables");
  exige_feuilles_au_dernier_niveau(t);
  return pousse(gen, t, level);
}

population init_gen(Generateur& gen, int nb_pgms, int haut_init_max, int type_pgm_init) {
  if (nb_pgms < 0)
    throw std::invalid_argument("init_gen: population size " + std::to_string(nb_pgms) +
                                " is negative");
  const bool variante1 = type_pgm_init == 1;
  const int minimum = variante1 ? 1 : 2;
  if (haut_init_max < minimum)
    throw std::invalid_argument("init_gen: initial height " + std::to_string(haut_init_max) +
                                " is below " + std::to_string(minimum) + " for variant " +
                                (variante1 ? "1" : "2"));
  const tables t = variante1 ? make_proba_1(haut_init_max) : make_proba_2(haut_init_max);
  population pop;
  pop.reserve(static_cast<std::size_t>(nb_pgms));
  for (int i = 0; i < nb_pgms; ++i) pop.push_back(pousse(gen, t, 0));
  return pop;
}

}  // namespace Genetique
