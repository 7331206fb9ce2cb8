// The simplifier: one bottom-up pass that rewrites each node by the first rule
// matching its simplified first child. Every rule keeps the interpreter's result
// under every sensor reading, because a move or Rien met where a boolean is
// expected climbs unchanged to the root, and a Si never yields a boolean.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "trees/util.hpp"

namespace Util {

namespace {

using Typage::Elt;

bool action_ou_si(Elt e) {
  return Typage::est_action(e) || e == Elt::Si;
}

// Builds the result in postfix order (a node's children in stored order, then
// the node): each simplified subtree is then the range that its call appended,
// its root last, and a rule keeps or drops whole ranges. Reversed at the end,
// that is the program order, every taille still exact.
class Simplifieur {
 public:
  explicit Simplifieur(std::vector<Sommet>& s) : sortie(s) {}
  std::vector<Sommet>& sortie;

  // Appends the simplification of p.
  void simpl(const Sommet& p) {
    switch (p.elt) {
      case Elt::Si:
        return si(p);
      case Elt::Ou:
        return connecteur(p, Elt::Un, Elt::Zero);
      case Elt::Et:
        return connecteur(p, Elt::Zero, Elt::Un);
      case Elt::Non:
        return non(p);
      default:
        sortie.push_back({p.elt, p.elt == Elt::Vide ? 0 : 1, 1});
    }
  }

 private:
  std::size_t fin() const { return sortie.size(); }
  Elt dernier() const { return sortie.back().elt; }
  // Keeps only the range from de on, moved down to debut.
  void garde_depuis(std::size_t debut, std::size_t de) {
    sortie.erase(sortie.begin() + static_cast<std::ptrdiff_t>(debut),
                 sortie.begin() + static_cast<std::ptrdiff_t>(de));
  }
  void coupe(std::size_t de) { sortie.resize(de); }
  // The node e, of stored height 1, over the ranges appended from debut on.
  void pose(Elt e, std::size_t debut) {
    sortie.push_back({e, 1, static_cast<int>(fin() - debut) + 1});
  }
  void feuille(Elt e) { sortie.push_back({e, e == Elt::Vide ? 0 : 1, 1}); }

  void si(const Sommet& p) {
    const std::size_t d = fin();
    simpl(p.enfant(0));
    const Elt t = dernier();
    if (action_ou_si(t)) return;
    if (t == Elt::Un) {
      const std::size_t m = fin();
      simpl(p.enfant(1));
      if (action_ou_si(dernier())) return garde_depuis(d, m);
      simpl(p.enfant(2));
      return pose(Elt::Si, d);
    }
    if (t == Elt::Zero) {
      const std::size_t m = fin();
      simpl(p.enfant(2));
      if (action_ou_si(dernier())) return garde_depuis(d, m);
      // The else-branch was simplified first; the then-branch goes before it.
      const std::size_t m2 = fin();
      simpl(p.enfant(1));
      std::rotate(sortie.begin() + static_cast<std::ptrdiff_t>(m),
                  sortie.begin() + static_cast<std::ptrdiff_t>(m2), sortie.end());
      return pose(Elt::Si, d);
    }
    simpl(p.enfant(1));
    simpl(p.enfant(2));
    pose(Elt::Si, d);
  }

  // Ou and Et are mirror images: `absorbant` decides the node (Un for Ou, Zero for
  // Et), `neutre` leaves the other operand to decide it.
  void connecteur(const Sommet& p, Elt absorbant, Elt neutre) {
    const std::size_t d = fin();
    simpl(p.enfant(0));
    const Elt a = dernier();
    if (Typage::est_action(a) || a == absorbant || a == Elt::Si) return;
    if (a == neutre) {
      coupe(d);
      return simpl(p.enfant(1));
    }
    const std::size_t m = fin();
    simpl(p.enfant(1));
    const Elt b = dernier();
    if (Typage::est_capteur(a)) {
      if (b == neutre) return coupe(m);
      if (b == absorbant) return garde_depuis(d, m);
    }
    pose(p.elt, d);
  }

  void non(const Sommet& p) {
    const std::size_t d = fin();
    simpl(p.enfant(0));
    const Elt a = dernier();
    if (Typage::est_action(a)) return;
    if (a == Elt::Zero || a == Elt::Un) {
      coupe(d);
      return feuille(a == Elt::Zero ? Elt::Un : Elt::Zero);
    }
    // Non over Non: the inner operand, as it was simplified.
    if (a == Elt::Non) return sortie.pop_back();
    pose(Elt::Non, d);
  }
};

}  // namespace

prog simpl_prog(const Sommet& p) {
  std::vector<Sommet> sortie;
  sortie.reserve(static_cast<std::size_t>(p.taille));
  Simplifieur s(sortie);
  s.simpl(p);
  // Reversed into an array of the result's own size.
  prog q;
  q.tampon().assign(sortie.rbegin(), sortie.rend());
  return q;
}

int taille_simplifiee(const Sommet& p, std::vector<Sommet>& tampon) {
  tampon.clear();
  Simplifieur s(tampon);
  s.simpl(p);
  return static_cast<int>(tampon.size());
}

}  // namespace Util
