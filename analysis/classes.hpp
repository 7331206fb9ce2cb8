// The optimal programs of a batch in classes: by behaviour on the grid, and
// within a behaviour by function; each class with its members, the runs that
// found it, its smallest member and its canonical form, and optionally each
// function's verdict on other grids.
#pragma once

#include <string>
#include <vector>

#include "analysis/mesures.hpp"
#include "analysis/programme_exact.hpp"
#include "experiment/configuration.hpp"

namespace Analyse {

struct MembreClasse {
  int course = 0;
  int position = 0;
  int taille = 0;
  int fonction = 0;  // its function's number within the class, from 1
  std::string compact;
};

// A function's walks on another grid: its complete starts out of the starts.
struct VerdictGrille {
  std::string configuration;
  int fonction = 0;
  int complets = 0;
  int departs = 0;
};

struct Classe {
  std::string comportement;           // per reading of the grid: N, O, E, S (the move) or . (none)
  std::vector<MembreClasse> membres;  // in run order, then position order
  std::vector<int> courses;           // the runs that found it, ascending
  int fonctions = 0;
  std::size_t plus_petit = 0;  // the smallest member (the first of that size)
  std::string canonique;       // the canonical form, in the compact notation
  std::vector<VerdictGrille> grilles;
};

// Another grid to judge the classes on: its configuration's path and content.
struct AutreGrille {
  std::string chemin;
  Experience::parametres p;
};

// The classes of the optimal programs of courses, in the order of their first
// member; g are the batch's grid's readings.
std::vector<Classe> classes_optimales(const std::vector<MesuresCourse>& courses,
                                      const LecturesGrille& g,
                                      const std::vector<AutreGrille>& autres = {});

}  // namespace Analyse
