// Checking programs on a grid, for longemur-check and the report's page: the
// walk score from every start and the literal walk drawn step by step.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "trees/typage.hpp"
#include "world/eval.hpp"

namespace Commun {

// The walk score of one program from every start of a grid.
struct CarteScores {
  // [x][y] like the grid: the score of the walk from each free interior cell;
  // -1 on walls and on the border, where no walk starts.
  std::vector<std::vector<int>> scores;
  int nb_adj = 0;       // the score of a complete walk
  int nb_departs = 0;   // free interior cells
  int nb_complets = 0;  // starts whose walk scores nb_adj exactly
  // True when every start scores nb_adj: the verification of optimal programs passes.
  bool optimal() const { return nb_complets == nb_departs; }
};

// Scores programs from every start of one grid. Keeps g by reference: g must
// outlive it.
class Verificateur {
 public:
  Verificateur(const Eval::grille& g, int nb_adj);
  ~Verificateur();
  Verificateur(const Verificateur&) = delete;
  Verificateur& operator=(const Verificateur&) = delete;

  // The map of p: one walk from every free interior cell, by x then y.
  CarteScores carte(const Typage::prog& p);

 private:
  int score_depart(const Typage::prog& p, int x, int y);
  const Eval::grille& g_;
  int nb_adj_;
  Eval::ScoreurRapide rapide_;  // walks shared by programs of the same behaviour
};

// A cell of a grid.
struct CaseXY {
  int x = 0;
  int y = 0;
  bool operator==(const CaseXY&) const = default;
};

// Why a walk ended.
enum class FinParcours {
  PasDeDepart,  // the start is not a free interior cell: no walk, score 0
  Decision,     // a decision that is not a move (Vrai, Faux or Rien)
  Mur,          // a move into a wall; the border always counts as wall
  DejaEntree,   // a move into a cell entered earlier in the walk
};

// One literal walk, step by step.
struct Parcours {
  CaseXY depart;
  std::vector<CaseXY> entrees;  // the cells entered, in order
  int score = 0;                // the cells to visit among them
  FinParcours fin = FinParcours::PasDeDepart;
  Eval::resultat decision = Eval::resultat::Rien;  // the decision that ended the walk
  CaseXY cible;                                    // the refused target (Mur, DejaEntree)
  int etape_cible = 0;  // DejaEntree: the step (from 1) at which cible was entered
};

// The walk of p from (x, y) on g, as eval_prog makes it (same score), with its
// cells and its end. (x, y) may be any cell of g.
Parcours trace_parcours(const Eval::grille& g, int x, int y, const Typage::prog& p);

// The name of a decision as the output speaks of it: the moves "nord",
// "ouest", "est", "sud" as the printer writes them, else "true", "false",
// "nothing".
std::string_view nom_resultat(Eval::resultat r);

// The end of w in words, as longemur-check prints it after "stop: at (x,y): ":
// the step (the program's decision that ended the walk, counted from 1) and
// why, "step 4: nord into (3,0), a wall"; for a walk that never started, "no
// walk, the start is a wall" (or "outside the grid", "a free cell of the border").
std::string raison_fin(const Eval::grille& g, const Parcours& w);

// The line that describes w below a picture and on the batch's page:
// "walk from (x,y): score S, N cells entered; stop at (a,b): " then raison_fin,
// or "walk from (x,y): " then raison_fin for a walk that never started.
std::string description_marche(const Eval::grille& g, const Parcours& w);

// The map of c laid out like g, two blanks in: a line of x numbers, then one line
// per row y starting with y; "#" for a wall, "." for a free border cell. Columns
// are as wide for every program on one grid.
void affiche_carte(const Eval::grille& g, const CarteScores& c, std::ostream& out);

// The walk w on g: a title line, the grid with "S" at the start, the step
// number of every cell entered, "*" on cells to visit never entered, "." on
// other free cells and "#" on walls, then the cells entered and the end.
void affiche_parcours(const Eval::grille& g, const Parcours& w, std::ostream& out);

}  // namespace Commun
