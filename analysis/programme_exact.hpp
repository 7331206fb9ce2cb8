// What one program is, exactly, on every reading of its sensors: its function
// (the result on all 256 readings), its behaviour on a grid (the move on each
// reading the grid has) and the part each of its nodes plays there.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "trees/typage.hpp"
#include "world/eval.hpp"

namespace Analyse {

// The readings of the eight sensors: reading r has bit k set when sensor k
// (N, NO, NE, O, E, SO, SE, S) sees a wall. A set of readings of some list
// (all 256, or a grid's) has bit i of word i / 64 for the list's entry i.
using Lectures = std::array<std::uint64_t, 4>;

// A program's results on a list of readings: par_resultat[r] holds the
// entries on which exec_prog gives the resultat r (Vrai, Faux, the four
// moves, Rien). On all 256 readings this is the program's function.
struct Fonction {
  std::array<Lectures, 7> par_resultat{};
  bool operator==(const Fonction&) const = default;
  // The result on entry i.
  Eval::resultat en(int i) const;
};

// A behaviour's code on one reading: 0 no move (the walk stops), 1 north,
// 2 west, 3 east, 4 south, as the fast walk reads its direction table.
std::uint8_t code_mouvement(Eval::resultat r);

// The part a node plays on a grid.
enum class RoleNoeud : std::uint8_t {
  NonAtteint,        // no reading at all reaches it
  NonAtteintGrille,  // some reading reaches it, none of the grid's
  Inefficace,        // reached on the grid, but forcing it to 0 or to 1 changes no result there
  Efficace,          // the rest
};

// The nodes of a program by role; non_atteints counts the nodes no reading
// reaches, non_atteints_grille those the grid's readings do not reach (a
// superset of them).
struct Roles {
  int taille = 0;
  int non_atteints = 0;
  int non_atteints_grille = 0;
  int inefficaces = 0;
  int efficaces() const { return taille - non_atteints_grille - inefficaces; }
};

// The grid's readings, in the fast scorer's order (Eval::Terrain::motifs).
struct LecturesGrille {
  std::vector<std::uint8_t> motifs;
  Lectures presentes{};  // over all 256: the readings the grid has
  // Over the entries of motifs: all of them, and those where sensor k sees a wall.
  Lectures toutes{};
  std::array<Lectures, 8> capteurs{};
};
LecturesGrille lectures_grille(const Eval::Terrain& t);

// All a program gives at once. comportement[i] is the code on the grid's
// reading motifs[i] (entries past them 0).
struct Exact {
  Fonction fonction;
  std::array<std::uint8_t, 256> comportement{};
  Roles roles;
};

// Scratch arrays kept from one program to the next (one per thread).
struct Atelier {
  std::vector<std::uint8_t> vus;       // per node: reached by some reading
  std::vector<std::uint64_t> sorties;  // per node reached, its output on the grid's readings
};

// The exact analysis of p on the grid g. With roles, each node's role too, in
// the program's node order.
Exact analyse_programme(const Typage::Sommet& p, const LecturesGrille& g, Atelier& a,
                        std::vector<RoleNoeud>* roles = nullptr);

}  // namespace Analyse
