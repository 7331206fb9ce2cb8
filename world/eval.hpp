// The grid, the sensors, the program interpreter, the walk and the score.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/generateur.hpp"
#include "trees/typage.hpp"

namespace Eval {

using Typage::prog;
using Typage::Sommet;

// Cells indexed [x][y]: x the column (eastwards), y the row (southwards);
// 0 free, non-zero wall. largeur columns, each of hauteur cells.
using grille = std::vector<std::vector<int>>;

// The eight neighbour readings of a cell: N, NO, NE, O, E, SO, SE, S.
using capteurs = std::array<int, 8>;

enum class resultat : std::uint8_t { Vrai, Faux, VersNord, VersOuest, VersEst, VersSud, Rien };

constexpr bool est_mouvement(resultat r) {
  return r >= resultat::VersNord && r <= resultat::VersSud;
}

// Fills c with the values of the eight neighbours of the interior cell (x, y).
void check_capteurs(int x, int y, const grille& g, capteurs& c);

// Runs p once on the readings c. Pure; allocates nothing.
resultat exec_prog(const Sommet& p, const capteurs& c);

// One walk of p from (x, y): the number of cells to visit entered. A start
// cell that is not free scores 0. Works on one private copy of the grid.
int eval_prog(const grille& g, int x, int y, const Sommet& p);

// Literal walks on one grid, as many as wanted, without a copy of the grid for
// each: the cells a walk enters carry the walk's mark, a new one every walk.
// marche(p, x, y) is eval_prog(g, x, y, p). Keeps g by reference: g must
// outlive it. Throws std::invalid_argument when g's columns differ in length.
class Marcheur {
 public:
  explicit Marcheur(const grille& g);
  int marche(const Sommet& p, int x, int y);

 private:
  std::size_t indice(int x, int y) const {
    return static_cast<std::size_t>(x) * hauteur_ + static_cast<std::size_t>(y);
  }
  const grille& g_;
  int largeur_ = 0;
  std::size_t hauteur_ = 0;
  std::vector<std::uint8_t> murs_;      // [x][y] one column after the other; the border is wall
  std::vector<std::uint32_t> entrees_;  // the mark of the last walk that entered each cell
  std::uint32_t marque_ = 0;            // the current walk's
};

// The sum of nb_essais walks of p from random free interior cells (x drawn
// before y, redrawn on a wall).
int score_prog(Plateforme::Generateur& gen, const grille& g, int largeur, int hauteur,
               int nb_essais, const Sommet& p);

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

// ---------------------------------------------------------------------------
// Fast scoring. A decision depends only on the eight readings of the robot's
// cell, a grid has at most 256 distinct readings among its free interior cells,
// the sensors never see the trail and a walk is deterministic. So a program is
// run once over all the readings of the grid at the same time, its walks follow
// the resulting table, and programs with the same table share their walks. It
// gives score_prog's numbers and consumes the same draws; the literal path
// above stays the reference (verification and diagnostics use it). A change to
// the interpreter, the sensors, the walk or the draws above must be made in the
// fast path's files too: docs/architecture.md ("The two scorers") lists them
// and the tests that prove both agree.

namespace Eval {

// The grid as the fast walk sees it, built once per run. Cells are numbered
// x * hauteur + y, as they are stored in the grid.
struct Terrain {
  int largeur = 0;
  int hauteur = 0;
  // The distinct readings of the free interior cells, in order of first
  // appearance (by x, then y): bit k is set when sensor entry k is non-zero.
  std::vector<std::uint8_t> motifs;
  // Per cell: the index in motifs of its reading (free interior cells; 0 elsewhere).
  std::vector<std::uint8_t> motif;
  // Per cell: 1 for a cell to visit, else 0.
  std::vector<std::uint8_t> a_visiter;
  // The free interior cells by x, then y: the possible starts.
  std::vector<std::int32_t> departs;
  // Per interior cell, numbered (x - 1) * (hauteur - 2) + (y - 1): its rank in
  // departs, or -1 for a wall.
  std::vector<std::int32_t> rang_depart;

  int cellule(int x, int y) const { return x * hauteur + y; }
  // True for a free interior cell, the only cells a walk stands on.
  bool libre(int x, int y) const {
    return x >= 1 && y >= 1 && x <= largeur - 2 && y <= hauteur - 2 &&
           rang_depart[static_cast<std::size_t>((x - 1) * (hauteur - 2) + (y - 1))] >= 0;
  }
};

// The view of g. The border always counts as wall for moves, as in the literal
// walk. Throws std::invalid_argument when g is not a rectangle of at least 3 x 3
// cells or has no free interior cell.
Terrain fait_terrain(const grille& g);

// A set of readings of a terrain: bit i of word i / 64 stands for motifs[i].
using Ensemble = std::array<std::uint64_t, 4>;

// The partition of a terrain's readings by the result that a program gives on
// each of them: par_resultat[r] holds the readings on which exec_prog gives r.
struct Decisions {
  std::array<Ensemble, 7> par_resultat{};
  const Ensemble& operator[](resultat r) const { return par_resultat[static_cast<std::size_t>(r)]; }
};

// The decisions of p on every reading of t, in one pass over the tree: each node
// is run on the set of readings that reach it, and a sub-tree that no reading
// reaches is not visited.
Decisions table_decisions(const Terrain& t, const Sommet& p);

// The fast scorer of one run. Walks follow the decision table with visit stamps
// (per cell, or per straight run on grids of long runs), never a grid copy. It
// keeps a cache from a behaviour (the move, or none, taken on each reading) to
// the walk scores from each start, filled as walks are asked for. The cache
// holds at most octets_cache bytes (at least 64 KiB): when a table would outgrow
// it, the whole cache is emptied and fills again. Besides, about 30 bytes per
// grid cell. Single-threaded: one per run.
class ScoreurRapide {
 public:
  static constexpr std::size_t octets_cache_defaut = std::size_t{32} << 20;

  // Checks g as scoreur_litteral does (same errors) when nb_essais > 0.
  ScoreurRapide(const grille& g, int nb_essais, std::size_t octets_cache = octets_cache_defaut);
  ~ScoreurRapide();
  ScoreurRapide(const ScoreurRapide&) = delete;
  ScoreurRapide& operator=(const ScoreurRapide&) = delete;

  // score_prog(gen, g, largeur, hauteur, nb_essais, p): the same number from the
  // same draws.
  int operator()(Plateforme::Generateur& gen, const Sommet& p);

  // What a scoring found of a program's behaviour: its number in the cache,
  // good until the cache is emptied. A default trace is good for nothing.
  struct Trace {
    std::uint32_t numero = 0;
    long long vidages = -1;  // the cache's emptyings when it was found
  };
  // The same score, p's behaviour noted into trace.
  int operator()(Plateforme::Generateur& gen, const Sommet& p, Trace& trace);
  // The same score again for p, whose trace a scoring of p noted (the same
  // number from the same draws, the cache filled and emptied as by the first
  // form): without the pass over p and the behaviour lookup while the cache
  // still holds the behaviour, with them otherwise.
  int rejoue(Plateforme::Generateur& gen, const Sommet& p, const Trace& trace);

  // What the pass over a program finds of its behaviour (its move sets), made
  // ahead of its scoring: no draw, nothing of the cache read or changed. A
  // default one, or one of a scorer that keeps no behaviour, holds nothing.
  struct Empreinte {
    std::array<std::uint64_t, 16> cle{};
    int mots = 0;  // the words per move set; 0 when nothing is held
  };
  // p's behaviour into e.
  void empreinte(const Sommet& p, Empreinte& e);
  // The same score as operator()(gen, p, trace), the same draws and the cache
  // filled and emptied alike, with no pass over p when e is p's empreinte.
  int operator()(Plateforme::Generateur& gen, const Sommet& p, const Empreinte& e, Trace& trace);

  // eval_prog(g, x, y, p) through the cache; 0 from a cell that is not free interior.
  int marche(const Sommet& p, int x, int y);

  // Where walk scores are kept: a dense row per behaviour (grids of at most 2048
  // starts), a hash table (larger grids walked cell by cell), or nowhere
  // (larger grids walked by straight runs, where a walk costs less than a probe).
  enum class Rangement { lignes, table, aucun };

  // What the cache holds and has done, for tests and benchmarks.
  struct Bilan {
    Rangement mode = Rangement::lignes;
    std::size_t comportements = 0;  // behaviours held
    std::size_t marches = 0;        // walk scores held
    std::size_t octets = 0;         // bytes the cache tables take
    long long trouvees = 0;         // walks answered from the cache
    long long calculees = 0;        // walks run
    long long vidages = 0;          // times the cache was emptied
  };
  Bilan etat() const;

 private:
  struct Etat;
  std::unique_ptr<Etat> etat_;
};

// What scoreur_rapide returns: a Scoreur over one ScoreurRapide (its copies
// share the cache).
struct RapidePartage {
  std::shared_ptr<ScoreurRapide> s;
  int operator()(Plateforme::Generateur& gen, const Sommet& p) const { return (*s)(gen, p); }
};
Scoreur scoreur_rapide(const grille& g, int nb_essais);
// The ScoreurRapide behind a Scoreur that scoreur_rapide made; null for any other.
ScoreurRapide* rapide_de(const Scoreur& score);

}  // namespace Eval
