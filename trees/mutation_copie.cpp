// Random leaves and the mutating copy. The number and order of draws are part
// of the behaviour: a node's own draw first, then its children, last first.
#include <array>
#include <utility>

#include "trees/util.hpp"

namespace Util {

namespace {

using Typage::Elt;

constexpr std::array<Elt, 14> feuilles_tirees = {
    Elt::N, Elt::NO,   Elt::NE,    Elt::O,   Elt::E,   Elt::SO,   Elt::SE,
    Elt::S, Elt::Nord, Elt::Ouest, Elt::Est, Elt::Sud, Elt::Zero, Elt::Un,
};

// A change happens when a draw in [0, 1000) falls below the rate.
bool change(Plateforme::Generateur& gen, int m) {
  return gen.uniform(1000) < m;
}

}  // namespace

prog new_var_act_cst(Plateforme::Generateur& gen) {
  return Typage::feuille(feuilles_tirees[static_cast<std::size_t>(gen.uniform(14))]);
}

prog cp_mut_prog(Plateforme::Generateur& gen, const prog& p, int m) {
  switch (p.elt) {
    case Elt::Vide:
      return Typage::feuille(Elt::Vide);
    case Elt::Si: {
      prog sinon = cp_mut_prog(gen, p.enfant(2), m);
      prog alors = cp_mut_prog(gen, p.enfant(1), m);
      prog cond = cp_mut_prog(gen, p.enfant(0), m);
      return Typage::noeud(Elt::Si, 1, std::move(cond), std::move(alors), std::move(sinon));
    }
    case Elt::Ou:
    case Elt::Et: {
      const bool echange = change(gen, m);
      prog b = cp_mut_prog(gen, p.enfant(1), m);
      prog a = cp_mut_prog(gen, p.enfant(0), m);
      const Elt autre = p.elt == Elt::Ou ? Elt::Et : Elt::Ou;
      return Typage::noeud(echange ? autre : p.elt, 1, std::move(a), std::move(b));
    }
    case Elt::Non: {
      if (change(gen, m)) return cp_mut_prog(gen, p.enfant(0), m);
      return Typage::noeud(Elt::Non, p.haut, cp_mut_prog(gen, p.enfant(0), m));
    }
    default: {
      if (!change(gen, m)) return Typage::feuille(p.elt);
      const bool nie = gen.uniform(1000) < 150;
      prog f = new_var_act_cst(gen);
      if (nie) return Typage::noeud(Elt::Non, 1, std::move(f));
      return f;
    }
  }
}

}  // namespace Util
