// Operations on program trees: the printers, the simplifier, the cumulative
// table lookup, random leaves and the mutating copy.
#pragma once

#include <cstddef>
#include <iostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/generateur.hpp"
#include "trees/typage.hpp"

namespace Util {

using Typage::prog;
using Typage::Sommet;

// Prints p at indentation 0, then "\n", then flushes out (Plateforme::vide:
// throws Plateforme::ErreurSortie when out has failed).
void affiche(const Sommet& p, std::ostream& out = std::cout);
// Prints the text of one subtree whose "(" stands at column c; no line break after it.
void aff_aux(const Sommet& p, int c, std::ostream& out = std::cout);
// Prints n blanks; nothing when n <= 0.
void print_esp(int n, std::ostream& out = std::cout);
// The printer with stored heights ("(SI(3) ...)"), then "\n", then a flush.
void affiche2(const Sommet& p, std::ostream& out = std::cout);
// What affiche and affiche2 print, as strings (line feed included).
std::string texte(const Sommet& p);
std::string texte2(const Sommet& p);

// A smaller copy of p with the same decision under every sensor reading. New
// leaves store 0 (Vide) or 1, every inner node built stores 1. Shares no node with p.
prog simpl_prog(const Sommet& p);
// The size of simpl_prog(p), built in tampon (scratch kept from one call to the next).
int taille_simplifiee(const Sommet& p, std::vector<Sommet>& tampon);

// The slot k (1 <= k < t.size()) of x in the cumulative table t, by the bisection
// whose probe order decides ties. Throws Typage::ValeurHorsTab(x, t.back()) when
// t.back() <= x, std::invalid_argument for a table of fewer than two entries or of two
// entries with x below the first (the probes would never end).
int quick_find(int x, std::span<const int> t);
// quick_find for a table whose entries strictly increase, with t[0] <= x < t.back():
// there the slot is the only k with t[k-1] <= x < t[k], whatever the probe order, so it
// is found here by a search with no branch on the entries. Checks nothing.
inline int quick_find_croissante(int x, std::span<const int> t) {
  std::size_t lo = 0;  // t[lo] <= x; the slot - 1 lies in [lo, lo + n)
  std::size_t n = t.size();
  while (n > 1) {
    const std::size_t moitie = n / 2;
    lo = t[lo + moitie] <= x ? lo + moitie : lo;
    n -= moitie;
  }
  return static_cast<int>(lo) + 1;
}

// A leaf drawn uniformly among the 14 leaves other than Vide (one draw in [0, 14)), haut 1.
prog new_var_act_cst(Plateforme::Generateur& gen);

// The mutated copy of p at rate m per mille: leaves may be redrawn (and negated),
// Ou and Et may swap, Non may vanish; Si and Vide never change. A node's draw
// comes before its children's, children last first. Shares no node with p.
prog cp_mut_prog(Plateforme::Generateur& gen, const Sommet& p, int m);
// The same mutated copy appended to out as one whole subtree, every taille exact.
void ajoute_cp_mut(Plateforme::Generateur& gen, const Sommet& p, int m, std::vector<Sommet>& out);
// The same mutated copy written from out on, which must have room for
// 2 * p.taille nodes (each leaf may gain a Non); returns the end of the copy.
// Every taille is exact. The heights are cp_mut_prog's or, with exactes, the
// exact ones, which requires every stored height of p to be exact.
Sommet* ecrit_cp_mut(Plateforme::Generateur& gen, const Sommet& p, int m, bool exactes,
                     Sommet* out);
// The element of new_var_act_cst (the same draw).
Typage::Elt tire_feuille(Plateforme::Generateur& gen);

// Reading programs back from text, in the printer's layout ("(SI (e)\n    (ouest)...")
// or in the compact form of element names ("Si(E, Ouest, Est)"). A program's first
// character tells its notation: "(" the printer's layout, a letter the compact form.
// Blanks, tabs and line breaks are free between the parts of a program, and "#"
// starts a comment that runs to the end of its line. Trees read store exact heights.

// A place in a text: line and column, both from 1; a column counts bytes.
struct Position {
  long long ligne = 1;  // 64 bits: a text may pass 2^31 bytes
  long long colonne = 1;
};
// The line and column of the byte at offset decalage of texte (its end allowed).
Position position(std::string_view texte, std::size_t decalage);

// A program text that cannot be read. what() reads
// "line 2, column 12: expected '(' opening the else-branch of SI, found ')'".
class ErreurLecture : public std::runtime_error {
 public:
  ErreurLecture(Position ou, std::string attendu, std::string trouve);
  Position ou;          // where the reading stopped
  std::string attendu;  // what could stand there
  std::string trouve;   // what stands there ("end of text" at the end)
};

// The one program of texte, with nothing but blanks and comments around it.
// Throws ErreurLecture.
prog lire_prog(std::string_view texte);
// Every program of texte, one after another, each in either notation; where
// each starts goes to *debuts when given. Throws ErreurLecture.
std::vector<prog> lire_progs(std::string_view texte, std::vector<Position>* debuts = nullptr);
// The program that starts at offset pos of texte (blanks and comments skipped
// first); pos is left just past its last character. Error positions count from
// the start of texte. Throws ErreurLecture.
prog lire_prog_a(std::string_view texte, std::size_t& pos);
// Deeper programs are refused by the readers, so that no recursion over a tree read can
// exhaust the stack.
inline constexpr int niveaux_max_lecture = 1000;

// The compact form of p on one line: "Si(E, Ouest, Est)".
std::string compact(const Sommet& p);

}  // namespace Util
