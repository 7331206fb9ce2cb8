// The two program printers: the plain layout for reports, and the layout with
// stored heights for diagnostics.
#include <sstream>
#include <string_view>

#include "platform/sortie.hpp"
#include "trees/util.hpp"

namespace Util {

namespace {

using Typage::Elt;

// The text of a leaf in both layouts ("()\n" for Vide; the others take "(%d)"
// in the layout with heights).
std::string_view etiquette(Elt e) {
  switch (e) {
    case Elt::Vide:
      return "()\n";
    case Elt::Nord:
      return "nord";
    case Elt::Ouest:
      return "ouest";
    case Elt::Est:
      return "est";
    case Elt::Sud:
      return "sud";
    case Elt::N:
      return "n";
    case Elt::NO:
      return "no";
    case Elt::NE:
      return "ne";
    case Elt::O:
      return "o";
    case Elt::E:
      return "e";
    case Elt::SO:
      return "so";
    case Elt::SE:
      return "se";
    case Elt::S:
      return "s";
    case Elt::Zero:
      return "0";
    case Elt::Un:
      return "1";
    case Elt::Si:
      return "SI";
    case Elt::Ou:
      return "OU";
    case Elt::Et:
      return "ET";
    case Elt::Non:
      return "NON";
  }
  return "?";
}

// The children of p after the first, each on a new line at column c.
template <typename Imprime>
void fils_suivants(const Sommet& p, int c, std::ostream& out, Imprime imprime_fils) {
  for (int i = 1; i < p.nb_fils(); ++i) {
    out << '\n';
    print_esp(c, out);
    imprime_fils(p.enfant(i), c);
  }
}

// The layout with heights: the children of Si, Ou and Et stand 7 columns in
// ("(" and "SI(h) "), the operand of Non 8, whatever the height's digit count.
void aff2_aux(const Sommet& p, int k, std::ostream& out) {
  out << '(';
  if (p.elt == Elt::Vide) {
    out << etiquette(p.elt);
  } else if (Typage::est_feuille(p.elt)) {
    out << etiquette(p.elt);
    Plateforme::imprime(out, "(%d)", p.haut);
  } else {
    Plateforme::imprime(out, "%s(%d) ", etiquette(p.elt).data(), p.haut);
    const int c = k + (p.elt == Elt::Non ? 8 : 7);
    aff2_aux(p.enfant(0), c, out);
    fils_suivants(p, c, out, [&out](const Sommet& f, int col) { aff2_aux(f, col, out); });
  }
  out << ')';
}

}  // namespace

void print_esp(int n, std::ostream& out) {
  for (int i = 0; i < n; ++i) out.put(' ');
}

void aff_aux(const Sommet& p, int c, std::ostream& out) {
  out << '(';
  if (Typage::est_feuille(p.elt)) {
    out << etiquette(p.elt);
  } else {
    out << etiquette(p.elt) << ' ';
    // The first child follows the label: "(" plus "SI " is 4 columns, "(" plus "NON " 5.
    const int d = c + (p.elt == Elt::Non ? 5 : 4);
    aff_aux(p.enfant(0), d, out);
    fils_suivants(p, d, out, [&out](const Sommet& f, int col) { aff_aux(f, col, out); });
  }
  out << ')';
}

void affiche(const Sommet& p, std::ostream& out) {
  aff_aux(p, 0, out);
  out << '\n';
  Plateforme::vide(out);
}

void affiche2(const Sommet& p, std::ostream& out) {
  aff2_aux(p, 0, out);
  out << '\n';
  Plateforme::vide(out);
}

std::string texte(const Sommet& p) {
  std::ostringstream s;
  affiche(p, s);
  return s.str();
}

std::string texte2(const Sommet& p) {
  std::ostringstream s;
  affiche2(p, s);
  return s.str();
}

}  // namespace Util
