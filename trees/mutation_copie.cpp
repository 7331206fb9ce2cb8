// Random leaves and the mutating copy. The number and order of draws are part
// of the behaviour: a node's own draw first, then its children, last first.
#include <array>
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

// A change happens when a draw in [0, 1000) falls below the rate.
bool change(Plateforme::Generateur& gen, int m) {
  return gen.uniform(1000) < m;
}

}  // namespace

Elt tire_feuille(Plateforme::Generateur& gen) {
  return feuilles_tirees[static_cast<std::size_t>(gen.uniform(14))];
}

prog new_var_act_cst(Plateforme::Generateur& gen) {
  return Typage::feuille(tire_feuille(gen));
}

void ajoute_cp_mut(Plateforme::Generateur& gen, const sommet& p, int m, std::vector<sommet>& out) {
  // The program order is the draw order, so one forward scan decides every
  // node at its turn; a node gives 0 nodes (a Non removed), 1, or 2 (a new
  // leaf under a new Non).
  const std::span<const sommet> source = p.noeuds();
  for (const sommet& s : source) {
    switch (s.elt) {
      case Elt::Vide:
        out.push_back({Elt::Vide, 0, 0});
        break;
      case Elt::Si:
        out.push_back({Elt::Si, 1, 0});
        break;
      case Elt::Ou:
        out.push_back({change(gen, m) ? Elt::Et : Elt::Ou, 1, 0});
        break;
      case Elt::Et:
        out.push_back({change(gen, m) ? Elt::Ou : Elt::Et, 1, 0});
        break;
      case Elt::Non:
        // Removed, its operand's copy takes its place.
        if (!change(gen, m)) out.push_back({Elt::Non, s.haut, 0});
        break;
      default: {
        if (!change(gen, m)) {
          out.push_back({s.elt, 1, 0});
          break;
        }
        const bool nie = gen.uniform(1000) < 150;
        const Elt f = tire_feuille(gen);
        if (nie) out.push_back({Elt::Non, 1, 0});
        out.push_back({f, 1, 0});
      }
    }
  }
}

prog cp_mut_prog(Plateforme::Generateur& gen, const sommet& p, int m) {
  prog q;
  std::vector<sommet>& n = q.tampon();
  n.clear();
  n.reserve(static_cast<std::size_t>(p.taille));
  ajoute_cp_mut(gen, p, m, n);
  Typage::refait_tailles(n);
  return q;
}

}  // namespace Util
