// The program interpreter: one decision from one set of sensor readings.
#include "world/eval.hpp"

namespace Eval {

namespace {

using Typage::Elt;

constexpr bool est_booleen(resultat r) {
  return r == resultat::Vrai || r == resultat::Faux;
}

}  // namespace

// Recursive and allocation-free. A move or Rien from any position, condition
// and operands included, is the result of the whole tree; Si filters the
// booleans of its branches into Rien, Ou and Et pass their second operand on.
resultat exec_prog(const Sommet& p, const capteurs& c) {
  switch (p.elt) {
    case Elt::Vide:
      return resultat::Rien;
    case Elt::Nord:
      return resultat::VersNord;
    case Elt::Ouest:
      return resultat::VersOuest;
    case Elt::Est:
      return resultat::VersEst;
    case Elt::Sud:
      return resultat::VersSud;
    case Elt::N:
    case Elt::NO:
    case Elt::NE:
    case Elt::O:
    case Elt::E:
    case Elt::SO:
    case Elt::SE:
    case Elt::S:
      return c[static_cast<std::size_t>(Typage::indice_capteur(p.elt))] != 0 ? resultat::Vrai
                                                                             : resultat::Faux;
    case Elt::Zero:
      return resultat::Faux;
    case Elt::Un:
      return resultat::Vrai;
    case Elt::Si: {
      const resultat r = exec_prog(p.enfant(0), c);
      if (!est_booleen(r)) return r;
      const resultat t = exec_prog(p.enfant(r == resultat::Vrai ? 1 : 2), c);
      return est_booleen(t) ? resultat::Rien : t;
    }
    case Elt::Ou: {
      const resultat r = exec_prog(p.enfant(0), c);
      return r == resultat::Faux ? exec_prog(p.enfant(1), c) : r;
    }
    case Elt::Et: {
      const resultat r = exec_prog(p.enfant(0), c);
      return r == resultat::Vrai ? exec_prog(p.enfant(1), c) : r;
    }
    case Elt::Non: {
      const resultat r = exec_prog(p.enfant(0), c);
      if (r == resultat::Vrai) return resultat::Faux;
      if (r == resultat::Faux) return resultat::Vrai;
      return r;
    }
  }
  return resultat::Rien;  // unreachable: every element is handled above
}

}  // namespace Eval
