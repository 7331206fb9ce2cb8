// The simplifier: one bottom-up pass that rewrites each node by the first rule
// matching its simplified first child. Every rule keeps the interpreter's result
// under every sensor reading, because a move or Rien met where a boolean is
// expected climbs unchanged to the root, and a Si never yields a boolean.
#include <utility>

#include "trees/util.hpp"

namespace Util {

namespace {

using Typage::Elt;

bool action_ou_si(const prog& p) {
  return Typage::est_action(p.elt) || p.elt == Elt::Si;
}

prog simpl_si(const prog& p) {
  prog t = simpl_prog(p.enfant(0));
  if (action_ou_si(t)) return t;
  if (t.elt == Elt::Un) {
    prog a = simpl_prog(p.enfant(1));
    if (action_ou_si(a)) return a;
    return Typage::noeud(Elt::Si, 1, std::move(t), std::move(a), simpl_prog(p.enfant(2)));
  }
  if (t.elt == Elt::Zero) {
    prog b = simpl_prog(p.enfant(2));
    if (action_ou_si(b)) return b;
    prog a = simpl_prog(p.enfant(1));
    return Typage::noeud(Elt::Si, 1, std::move(t), std::move(a), std::move(b));
  }
  prog a = simpl_prog(p.enfant(1));
  return Typage::noeud(Elt::Si, 1, std::move(t), std::move(a), simpl_prog(p.enfant(2)));
}

// Ou and Et are mirror images: `absorbant` decides the node (Un for Ou, Zero for
// Et), `neutre` leaves the other operand to decide it.
prog simpl_connecteur(const prog& p, Elt absorbant, Elt neutre) {
  prog a = simpl_prog(p.enfant(0));
  if (Typage::est_action(a.elt) || a.elt == absorbant || a.elt == Elt::Si) return a;
  if (a.elt == neutre) return simpl_prog(p.enfant(1));
  prog b = simpl_prog(p.enfant(1));
  if (Typage::est_capteur(a.elt)) {
    if (b.elt == neutre) return a;
    if (b.elt == absorbant) return b;
  }
  return Typage::noeud(p.elt, 1, std::move(a), std::move(b));
}

prog simpl_non(const prog& p) {
  prog a = simpl_prog(p.enfant(0));
  if (Typage::est_action(a.elt)) return a;
  if (a.elt == Elt::Zero) return Typage::feuille(Elt::Un);
  if (a.elt == Elt::Un) return Typage::feuille(Elt::Zero);
  if (a.elt == Elt::Non) return std::move(a.enfant(0));
  return Typage::noeud(Elt::Non, 1, std::move(a));
}

}  // namespace

prog simpl_prog(const prog& p) {
  switch (p.elt) {
    case Elt::Si:
      return simpl_si(p);
    case Elt::Ou:
      return simpl_connecteur(p, Elt::Un, Elt::Zero);
    case Elt::Et:
      return simpl_connecteur(p, Elt::Zero, Elt::Un);
    case Elt::Non:
      return simpl_non(p);
    default:
      return Typage::feuille(p.elt);
  }
}

}  // namespace Util
