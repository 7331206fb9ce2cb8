// The grid, the sensors, the program interpreter, the walk and the score.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/generateur.hpp"
#include "trees/typage.hpp"

namespace Eval {

using Typage::prog;

// Cells indexed [x][y]: x the column (eastwards), y the row (southwards);
// 0 free, non-zero wall. largeur columns, each of hauteur cells.
using grille = std::vector<std::vector<int>>;

// The eight neighbour readings of a cell: N, NO, NE, O, E, SO, SE, S.
using capteurs = std::array<int, 8>;

enum class resultat : std::uint8_t { Vrai, Faux, VersNord, VersOuest, VersEst, VersSud, Rien };

constexpr bool est_mouvement(resultat r) { return r >= resultat::VersNord && r <= resultat::VersSud; }

// Fills c with the values of the eight neighbours of the interior cell (x, y).
void check_capteurs(int x, int y, const grille& g, capteurs& c);

// Runs p once on the readings c. Pure; allocates nothing.
resultat exec_prog(const prog& p, const capteurs& c);

// One walk of p from (x, y): the number of cells to visit entered. A start
// cell that is not free scores 0. Works on one private copy of the grid.
int eval_prog(const grille& g, int x, int y, const prog& p);

// The sum of nb_essais walks of p from random free interior cells (x drawn
// before y, redrawn on a wall).
int score_prog(Plateforme::Generateur& gen, const grille& g, int largeur, int hauteur,
               int nb_essais, const prog& p);

// A score with its grid and walk count fixed: what breeding and the run apply
// to every program of a population, in index order.
using Scoreur = std::function<int(Plateforme::Generateur&, const prog&)>;

// The scorer that calls score_prog on g with its own dimensions.
Scoreur scoreur_litteral(const grille& g, int nb_essais);

// True when the free cell (x, y) has a wall among its eight neighbours.
bool a_visiter(const grille& g, int x, int y);

// The number of cells to visit of g (free interior cells touching a wall).
int nb_cases_a_visiter(const grille& g);

}  // namespace Eval
