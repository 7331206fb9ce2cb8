// What the analysis of a batch measures, generation by generation and run by
// run: plain values, the same whatever the number of runs replayed at a time.
// docs/analysis.md defines each measure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Analyse {

// The breeding of the next population from one generation.
struct Selection {
  long long tournois = 0;
  // Tournaments won by a participant of the highest exact expected score
  // among its participants (a tie counts as such a win).
  long long gagnes_par_le_meilleur = 0;
  int parents_distincts = 0;  // programs that are a parent of some position
  int max_enfants = 0;        // the most positions one program is a parent of
};

struct MesuresGeneration {
  int generation = 0;
  int meilleur_tire = 0;     // the best score as the run drew and printed it
  double moyenne_tiree = 0;  // its mean
  // Diversity, finest to coarsest.
  int arbres = 0;            // distinct trees
  int fonctions = 0;         // distinct results on all 256 readings
  int comportements = 0;     // distinct moves on the grid's readings
  int cartes = 0;            // distinct walk scores from every start
  double entropie = 0;       // of the behaviours, in bits
  double part_meilleur = 0;  // share holding the behaviour of the exactly best program
  // Sizes, means over the population.
  double taille = 0;
  double non_atteints_grille = 0;  // nodes no reading of the grid reaches
  double non_atteints = 0;         // nodes no reading at all reaches
  double inefficaces = 0;          // reached, but forcing them changes no result
  double efficaces = 0;
  double taille_simplifiee = 0;
  // True fitness.
  double exact_meilleur = 0;  // the highest exact expected score
  double exact_moyen = 0;
  double chance_max = 0;               // the highest chance that one scoring reports the optimum
  double optima_attendus = 0;          // the expected number of programs a scoring reports optimal
  std::optional<Selection> selection;  // absent in the generation a run ends on
  // Where the population was simplified: the programs whose behaviour it changed.
  std::optional<int> simplification_changes;
};

// An optimal program a run reported.
struct OptimalTrouve {
  int position = 0;     // in the population of its generation
  std::string compact;  // its compact notation
  int taille = 0;
  bool verifie = false;      // the run's check found it complete from every start
  std::string comportement;  // its behaviour's codes on the grid's readings, as bytes
  std::string fonction;      // its function, as the bytes of Fonction
};

// Where a position of the next population came from: its operator (0 copy,
// 1 mutation, 2 crossover, as Genetique::Operateur), the program it keeps
// the shape of (a copy's source, the program a sub-program was grafted into)
// and the donor of the sub-program (-1 for a copy).
struct Parents {
  std::int32_t receveur = 0;
  std::int32_t donneur = -1;
  std::uint8_t operateur = 0;
};

// One step of a line of descent: the ancestor at a generation.
struct EtapeDescente {
  int generation = 0;
  int position = 0;
  std::string operateur;  // "initial", "copy", "mutation" or "crossover"
  int donneur = -1;       // the donor's position in the generation before, or -1
  int taille = 0;
  std::string comportement;   // as a class's (classes.hpp)
  double exact = 0;           // its exact expected score
  std::vector<int> changees;  // the readings whose move differs from the step before
  std::string effet;          // "none" (generation 0), "neutral", "silent", "better", "worse"
  std::string compact;
};

struct Descente {
  int course = 0;
  int position = 0;                   // of the optimal program, in its generation
  std::vector<EtapeDescente> etapes;  // generation 0 first
};

struct MesuresCourse {
  int numero = 0;
  std::uint64_t graine = 0;
  std::optional<int> succes;  // the generation of its optimal programs
  std::vector<MesuresGeneration> generations;
  std::vector<OptimalTrouve> optimaux;
  // With the lineage asked for: parents[g][i] for position i of generation
  // g + 1; the lines of descent of the optimal programs; and the latest
  // generation whose one program is an ancestor of the whole last population
  // (through the programs each position keeps the shape of), if any.
  std::vector<std::vector<Parents>> parents;
  std::vector<Descente> descentes;
  std::optional<int> mrca;
};

}  // namespace Analyse
