// Operations on program trees: the printers, the simplifier, the cumulative
// table lookup, random leaves and the mutating copy.
#pragma once

#include <iostream>
#include <span>
#include <string>

#include "platform/generateur.hpp"
#include "trees/typage.hpp"

namespace Util {

using Typage::prog;

// Prints p at indentation 0, then "\n", then flushes out.
void affiche(const prog& p, std::ostream& out = std::cout);
// Prints the text of one subtree whose "(" stands at column c; no line break after it.
void aff_aux(const prog& p, int c, std::ostream& out = std::cout);
// Prints n blanks; nothing when n <= 0.
void print_esp(int n, std::ostream& out = std::cout);
// The printer with stored heights ("(SI(3) ...)"), then "\n", then a flush.
void affiche2(const prog& p, std::ostream& out = std::cout);
// What affiche and affiche2 print, as strings (line feed included).
std::string texte(const prog& p);
std::string texte2(const prog& p);

// A smaller copy of p with the same decision under every sensor reading. New
// leaves store 0 (Vide) or 1, every inner node built stores 1. Shares no node with p.
prog simpl_prog(const prog& p);

// The slot k (1 <= k < t.size()) of x in the cumulative table t, by the bisection
// whose probe order decides ties. Throws Typage::ValeurHorsTab(x, t.back()) when
// t.back() <= x, std::invalid_argument for a table of fewer than two entries.
int quick_find(int x, std::span<const int> t);

// A leaf drawn uniformly among the 14 leaves other than Vide (one draw in [0, 14)), haut 1.
prog new_var_act_cst(Plateforme::Generateur& gen);

// The mutated copy of p at rate m per mille: leaves may be redrawn (and negated),
// Ou and Et may swap, Non may vanish; Si and Vide never change. A node's draw
// comes before its children's, children last first. Shares no node with p.
prog cp_mut_prog(Plateforme::Generateur& gen, const prog& p, int m);

}  // namespace Util
