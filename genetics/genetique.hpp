// The genetic engine: depth tables, random programs, tournaments, sub-program
// choice, crossover, mutation and the breeding of a whole population.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "platform/generateur.hpp"
#include "trees/typage.hpp"
#include "world/eval.hpp"

namespace Genetique {

using Plateforme::Generateur;
using Typage::Elt;
using Typage::prog;
using Typage::Sommet;

using Population = std::vector<prog>;

// A cumulative table of 19 weights out of 1000, indexed by element index:
// 1 Si, 2 Et, 3 Ou, 4 Non, 5-12 sensors, 13-16 actions, 17 Zero, 18 Un.
using Table = std::array<int, 19>;
// One depth table per level, the root level first.
using Tables = std::vector<Table>;

// The element of each element index of a depth table (index 0 names none and
// maps to Vide, which no table selects).
inline constexpr std::array<Elt, 19> elt_de_indice = {
    Elt::Vide,  Elt::Si,  Elt::Et,  Elt::Ou,   Elt::Non, Elt::N, Elt::NO,
    Elt::NE,    Elt::O,   Elt::E,   Elt::SO,   Elt::SE,  Elt::S, Elt::Nord,
    Elt::Ouest, Elt::Est, Elt::Sud, Elt::Zero, Elt::Un};

// Depth tables (integer arithmetic, divisions truncating toward zero).
Tables make_proba_1(int n);
Tables make_proba_2(int n);
Table proba_prof_1(int n, int level);
Table proba_prof_2(int m, int level);
void calcul1(Table& t);
void calcul2(Table& t, int a, int b);

// Random programs grown top-down: a node's draw before its children's, children
// last first; every node stores height 1. Throws Typage::EltProgInconnu for an
// index outside 1..18. tables must not be empty.
prog prog_aleat(Generateur& gen, const Tables& t);
prog prog_aleat_aux(Generateur& gen, const Tables& t, int level);
// nb_pgms programs from variant 1 (type_pgm_init == 1) or variant 2 (any other).
Population init_gen(Generateur& gen, int nb_pgms, int haut_init_max, int type_pgm_init);

// Tournament of nb_part distinct programs drawn from scores; the best score wins,
// the lowest index among equals. Requires 0 <= nb_part <= scores.size(), else
// throws std::invalid_argument.
int tournoi(Generateur& gen, int nb_part, std::span<const int> scores);
// acc completed with k more distinct indices in [0, n), ascending; a duplicate draw is lost.
std::vector<int> select_participants(Generateur& gen, int n, int k, std::vector<int> acc);
// l with x inserted in ascending order; throws Typage::ExisteDejaDansListe when x is in l.
std::vector<int> ajouter(int x, std::vector<int> l);
// The index of the first pair whose score beats every earlier one (strictly).
int meilleur(std::span<const std::pair<int, int>> pairs, int best_score, int best_index);
// A copy of the tournament winner.
prog selection(Generateur& gen, int nb_part, std::span<const int> scores, const Population& pop);

// Sub-program choice by stored heights: a depth drawn from the depth table,
// then a node at that depth weighted by its stored height. The result is a node
// of p itself. Throws Typage::PgmVide when p's stored height is 0.
const Sommet& sous_prog(Generateur& gen, const Sommet& p);
// The depth table of a program of stored height h >= 1 (h + 1 entries).
std::vector<int> table_profondeurs(int h);
// The nodes at depth d of p, left to right, p standing at depth c.
std::vector<const Sommet*> extract(const Sommet& p, int d, int c);
// One node of a non-empty list, weighted by stored height (one draw).
const Sommet& select(Generateur& gen, std::span<const Sommet* const> nodes);
int somme(std::span<const Sommet* const> nodes);
void calcul_proba(std::vector<int>& t, int i, std::span<const Sommet* const> nodes);

// Crossover: a copied random sub-program of one winner put at a random point of
// another winner's random path.
prog croisement(Generateur& gen, int nb_part, const Population& pop, std::span<const int> scores);
prog croisement_aux(Generateur& gen, const Sommet& p, prog donneur);

// Mutation: like crossover, with mutating copies and operator changes at rate per mille.
prog mutation(Generateur& gen, int nb_part, const Population& pop, std::span<const int> scores,
              int rate);
prog mutation_aux(Generateur& gen, const Sommet& p, prog donneur, int rate);

// The program for position i of the next population: a copy of a tournament
// winner when i mod (N / nb_immort) is 0, otherwise crossover (first form) or
// mutation (second form). Requires 1 <= nb_immort <= N, else std::invalid_argument.
prog new_pgm(Generateur& gen, const Population& pop, int nb_immort, int nb_part,
             std::span<const int> scores, int i);
prog new_pgm(Generateur& gen, const Population& pop, int nb_immort, int nb_part,
             std::span<const int> scores, int rate, int i);

// The next population: every program scored in index order, then every position
// bred in order. The old population is unchanged and shares no node with the new.
Population pop_suivante(Generateur& gen, const Population& pop, int nb_immort,
                        const Eval::grille& g, int nb_essais, int nb_part);
Population pop_mut_suivante(Generateur& gen, const Population& pop, int nb_immort,
                            const Eval::grille& g, int nb_essais, int nb_part, int rate);
// The same with the scoring given as a scorer (the fast path gives the same numbers).
Population pop_suivante(Generateur& gen, const Population& pop, int nb_immort,
                        const Eval::Scoreur& score, int nb_part);
Population pop_mut_suivante(Generateur& gen, const Population& pop, int nb_immort,
                            const Eval::Scoreur& score, int nb_part, int rate);
// The heights the programs bred store: the operators' own (as above), or the
// exact ones, as haut_prog stores them, measured as each program is bred (in
// place of a pass over the whole population after). With exactes_des_parents,
// the same exact heights taken from the parents' stored heights, which must
// all be exact (as haut_prog or a breeding with exact heights leaves them):
// only the nodes a breeding builds or whose subtree changes are measured.
enum class Hauteurs { operateurs, exactes, exactes_des_parents };
// The same into nouvelle, whose former programs give their arrays to the ones
// bred: a run that breeds back and forth between two populations allocates
// next to nothing once they are grown. Requires nouvelle to be another
// population than pop (else std::invalid_argument); nouvelle is left empty
// when an error escapes.
// avant, when given, is called before each program is bred with the nodes of
// the programs bred before it (a bound on memory may wait there). observateur,
// when given, hears of the scores, the tournaments and the programs bred
// (observateur.hpp); it changes no draw. apres, when given, is called with
// each position and the program bred there as soon as it is bred, while its
// nodes are in the cache; it must draw nothing.
using AvantChaque = std::function<void(long long noeuds_eleves)>;
using ApresChaque = std::function<void(int i, std::span<const Sommet> programme)>;
class Observateur;
void pop_suivante(Generateur& gen, const Population& pop, Population& nouvelle, int nb_immort,
                  const Eval::Scoreur& score, int nb_part, Hauteurs h = Hauteurs::operateurs,
                  const AvantChaque& avant = {}, Observateur* observateur = nullptr,
                  const ApresChaque& apres = {});
void pop_mut_suivante(Generateur& gen, const Population& pop, Population& nouvelle, int nb_immort,
                      const Eval::Scoreur& score, int nb_part, int rate,
                      Hauteurs h = Hauteurs::operateurs, const AvantChaque& avant = {},
                      Observateur* observateur = nullptr, const ApresChaque& apres = {});

}  // namespace Genetique
