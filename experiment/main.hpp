// The experiment driver: configuration, evolution run, report of optimal
// programs, the batch of runs and the diagnostic routines.
#pragma once

#include <cstdint>
#include <functional>
#include <iostream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/generateur.hpp"
#include "trees/typage.hpp"
#include "world/eval.hpp"

namespace Main {

// The eleven run parameters, in the order of the file, and the grid.
struct parametres {
  int nb_pgms = 0;
  int nb_essais = 0;
  int nb_immort = 0;
  int nb_part = 0;
  int haut_init_max = 0;
  int haut_max = 0;
  int type_pgm_init = 0;
  int max_gen = 0;
  int largeur = 0;
  int hauteur = 0;
  int nb_adj = 0;
  Eval::grille grille;
};

// A configuration that cannot be read: the message names the file, the line,
// what was expected and what was found.
class ErreurConfiguration : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A header field given on the command line (--set KEY=VALUE): at every read of
// the configuration its value takes the place of the one on the field's line,
// before any check, as if the file said it.
struct surcharge {
  int champ = 0;  // the field: its line in the eleven-line layout, from 0
  int valeur = 0;
  std::string texte;  // "KEY=VALUE" as given, for messages
};

// Reads the eleven-line layout at chemin, with the overrides applied (for a
// field given twice, the last one). Throws ErreurConfiguration when the
// file does not follow the layout, and for values a run cannot use safely: a
// grid under 3 x 3 or over 10^7 cells, a free border cell, no free interior
// cell, nb_pgms < 1, nb_essais < 0, nb_immort outside 1..nb_pgms, nb_part
// outside 0..nb_pgms, haut_init_max < 1 (type_pgm_init 1) or < 2 (other types),
// haut_init_max > max_haut_prog, or an initial population expected to hold more
// than max_noeuds_initiaux nodes (see noeuds_moyens_initiaux), or nb_essais
// times the grid's cells to visit above INT_MAX (a score could overflow).
// When nb_adj differs from the grid's number of cells to visit, writes one
// warning line to *avertissements (nothing when it is null).
parametres lire_configuration(const std::string& chemin = "configuration",
                              std::ostream* avertissements = &std::cerr,
                              std::span<const surcharge> surcharges = {});

// The older ten-line layout: no "hauteur max" line, and "profondeur max" (prof,
// the maximum height of initial programs) in place of "hauteur init max".
struct parametres_anciens {
  int nb_pgms = 0;
  int nb_essais = 0;
  int nb_immort = 0;
  int nb_part = 0;
  int prof = 0;
  int type_pgm_init = 0;
  int max_gen = 0;
  int largeur = 0;
  int hauteur = 0;
  int nb_adj = 0;
  Eval::grille grille;
};

// Called with the line number (1 to 10) and the value of each header line as
// soon as it has been read and checked, before the next line is read.
using LigneLue = std::function<void(int ligne, int valeur)>;

// Reads the ten-line layout at chemin with the same rules and checks as
// lire_configuration; an eleven-line file stops at its line 5. An override of
// haut_max, which this layout lacks, throws ErreurConfiguration.
parametres_anciens lire_configuration_ancienne(const std::string& chemin = "configuration",
                                               const LigneLue& lue = {},
                                               std::ostream* avertissements = &std::cerr,
                                               std::span<const surcharge> surcharges = {});

// How a run makes the scorer of its grid and walk count. Eval::scoreur_rapide
// and Eval::scoreur_litteral give the same scores from the same draws.
using FabriqueScoreur = Eval::Scoreur (*)(const Eval::grille& g, int nb_essais);

// What a run or a diagnostic draws from and writes to. The default is what the
// program's entry uses: the generator in the state of seed 0, system seeds,
// "configuration" in the working directory, standard output and standard error
// (for the configuration's warnings), the fast scorer, one run at a time.
struct Contexte {
  Plateforme::Generateur gen;
  Plateforme::SourceGraines graines = Plateforme::source_systeme();
  std::string configuration = "configuration";
  std::ostream* out = &std::cout;
  FabriqueScoreur scoreur = Eval::scoreur_rapide;
  std::ostream* err = &std::cerr;
  int jobs = 1;                       // runs of a batch made at a time; 0: one per core
  std::vector<surcharge> surcharges;  // applied at every read of the configuration
};

// Maximum (searched from 0) and mean of an array of integers.
struct stat {
  int max = 0;
  double moy = 0;
};
stat stat_tab(std::span<const int> t);

// The mutation rate per mille from the change of the truncated mean score.
int proba_mutation(int precedente, int courante);

// One evolution run; returns the generation of success. Throws
// Typage::AucunPgmTrouve when the budget is spent.
int test52(Contexte& ctx);
// The batch of 30 runs and its summary.
void test53(Contexte& ctx);

// a / b in double precision; 0 / 0 gives a NaN that prints as "nan", not "-nan".
double quotient(double a, double b);

// The report of program i when scores[i] is the optimum nb_essais x nb_adj of p:
// the program, its check by a walk from every free interior cell, then the same
// for its simplified form. Prints nothing for any other score.
void aff_optimal(const parametres& p, std::span<const int> scores, int i, const Typage::prog& pgm,
                 std::ostream& out = std::cout);

// How a run breeds its next population: mutation at an adaptive rate (test52)
// or crossover (test50).
enum class Schema { Mutation, Croisement };

// The evolution loop from an already seeded generator: the initial population
// of p, then one statistics line per generation on out. Returns the generation
// of success, 0 for a negative budget; throws Typage::AucunPgmTrouve when
// p.max_gen generations pass without an optimal program.
int evolution(Plateforme::Generateur& gen, const parametres& p, Schema schema, std::ostream& out,
              FabriqueScoreur scoreur = Eval::scoreur_rapide);

// An evolution run bred by crossover; otherwise like test52.
int test50(Contexte& ctx);

// The run a batch repeats (test52 or test50).
using Course = int (*)(Contexte&);
// The number of runs of a batch.
inline constexpr int nb_runs_lot = 30;
// Run i of a batch, written to *ctx.out: the header (entete, a format taking i),
// then the run itself. Returns its result, 0 when it raises AucunPgmTrouve; every
// other error passes. Draws only from ctx.gen and takes one seed from ctx.graines,
// so runs given their own context are independent of each other.
int run_du_lot(Contexte& ctx, Course course, const char* entete, int i);
// The summary of a batch: one "%2d | %2d" line per run, the mean generation of
// the successful runs (result > 0) and their count, with no line feed at the end.
void resume_lot(std::span<const int> resultats, std::ostream& out);
// The batch of test50 runs, each header without the leading line feed.
void test51(Contexte& ctx);

// The most runs a batch makes at a time.
inline constexpr int max_jobs = 1024;
// The runs a batch makes at a time for ctx.jobs = jobs: jobs itself, and for 0
// one per core (at least 1). Requires 0 <= jobs <= max_jobs, else throws
// std::invalid_argument.
int nb_taches(int jobs);
// Runs 0 to resultats.size() - 1 of a batch, up to nb_taches at a time (at
// least 1), and their results into resultats. Writes to *ctx.out and *ctx.err
// the same bytes as run_du_lot on ctx for i = 0, 1, ... one after the other,
// each run's output in one piece, flushed as soon as that run and every
// earlier one have ended. Every run takes one seed from ctx.graines, in run
// order, and gets its own copy of ctx. An error of run k other than
// AucunPgmTrouve is rethrown once runs 0 to k are written; no later run is
// written, and those still running are stopped. ctx.gen must not be scripted:
// the runs would share the script.
void runs_en_parallele(Contexte& ctx, Course course, const char* entete, int nb_taches,
                       std::span<int> resultats);

// Diagnostics: each prints to *ctx.out what one layer gives.
void test1(Contexte& ctx);   // the example program's walk from every cell of the example grid
void test2(Contexte& ctx);   // the ten-line configuration echoed, then its grid
void test3(Contexte& ctx);   // the scores of the two example programs on the configured grid
void test4(Contexte& ctx);   // the depth tables and lookups up to 1000, which raises ValeurHorsTab
void test5(Contexte& ctx);   // programs 0 to 10 of two initial populations (draws unseeded)
void test6(Contexte& ctx);   // ten scored random programs and one tournament winner
void test7(Contexte& ctx);   // the example program, its copy and the copy with heights
void test8(Contexte& ctx);   // statistics of sub-program draws from the example program
void test10(Contexte& ctx);  // seeds, then an empty count of modified programs

// What the command line asks for.
struct options_commande {
  std::optional<std::uint64_t> graine;       // --seed S
  std::optional<std::string> configuration;  // --config PATH
  std::optional<int> jobs;                   // --jobs N
  std::vector<surcharge> surcharges;         // --set KEY=VALUE, in order
  bool aide = false;                         // --help
  std::vector<std::string> noms;             // the other arguments, in order
};

// A command line that cannot be followed; what() says what was wrong.
class ErreurOptions : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An unsigned 64-bit integer written in decimal or in hexadecimal after "0x";
// nothing when texte is not one or does not fit.
std::optional<std::uint64_t> lire_entier_64(std::string_view texte);

// Parses the value of --set: KEY=VALUE, KEY one of liste_cles(), VALUE an
// integer as a header line writes it (an optional '-', then digits, here with
// nothing after) within the bounds the field has whatever the others hold (the
// bounds that depend on other fields are checked when the file is read).
// Throws ErreurOptions naming the fault.
surcharge lire_surcharge(std::string_view texte);
// The --set keys, blank-separated, in the order of the header lines.
std::string liste_cles();
// One line per key: the key, the label of its header line and what it sets.
std::string aide_cles();

// Parses the arguments (without the program name). Throws ErreurOptions.
options_commande lire_options(std::span<const std::string> arguments);

// Sets ctx from the options: under a seed S the generator starts in the state
// of seed S and the seeds handed out are S, S+1, S+2, ...; without, seed 0 and
// system seeds. The configuration path and the runs at a time are replaced
// when given; the overrides are taken as given.
void applique(const options_commande& o, Contexte& ctx);

// The command line of longemur: fills ctx and returns nothing to go on, or the
// exit status to end with at once (0 after --help on out, 2 after a usage line
// on err).
std::optional<int> prepare_longemur(int argc, const char* const* argv, Contexte& ctx,
                                    std::ostream& out, std::ostream& err);

// The routines longemur-diag runs by name, in the order its usage lists them.
struct routine {
  const char* nom;
  void (*corps)(Contexte&);
};
std::span<const routine> routines_diagnostic();

// The whole of longemur-diag NAME [--seed S] [--config PATH]: its exit status.
int principal_diag(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// Checking programs on a grid (longemur-check): the walk score from every start,
// the literal walk drawn step by step, and the programs of a batch's report.

// The walk score of one program from every start of a grid.
struct carte_scores {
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
  carte_scores carte(const Typage::prog& p);

 private:
  int score_depart(const Typage::prog& p, int x, int y);
  const Eval::grille& g_;
  int nb_adj_;
  Eval::ScoreurRapide rapide_;  // walks shared by programs of the same behaviour
};

// A cell of a grid.
struct case_xy {
  int x = 0;
  int y = 0;
  bool operator==(const case_xy&) const = default;
};

// Why a walk ended.
enum class fin_parcours {
  PasDeDepart,  // the start is not a free interior cell: no walk, score 0
  Decision,     // a decision that is not a move (Vrai, Faux or Rien)
  Mur,          // a move into a wall; the border always counts as wall
  DejaEntree,   // a move into a cell entered earlier in the walk
};

// One literal walk, step by step.
struct parcours {
  case_xy depart;
  std::vector<case_xy> entrees;  // the cells entered, in order
  int score = 0;                 // the cells to visit among them
  fin_parcours fin = fin_parcours::PasDeDepart;
  Eval::resultat decision = Eval::resultat::Rien;  // the decision that ended the walk
  case_xy cible;                                   // the refused target (Mur, DejaEntree)
  int etape_cible = 0;  // DejaEntree: the step (from 1) at which cible was entered
};

// The walk of p from (x, y) on g, as eval_prog makes it (same score), with its
// cells and its end. (x, y) may be any cell of g.
parcours trace_parcours(const Eval::grille& g, int x, int y, const Typage::prog& p);

// The name of a decision: "Vrai", "Faux", "VersNord", ..., "Rien".
std::string_view nom_resultat(Eval::resultat r);

// The map of c laid out like g, two blanks in: a line of x numbers, then one line
// per row y starting with y; "#" for a wall, "." for a free border cell. Columns
// are as wide for every program on one grid.
void affiche_carte(const Eval::grille& g, const carte_scores& c, std::ostream& out);

// The walk w on g: a title line, the grid with "S" at the start, the step
// number of every cell entered, "*" on cells to visit never entered, "." on
// other free cells and "#" on walls, then the cells entered and the end.
void affiche_parcours(const Eval::grille& g, const parcours& w, std::ostream& out);

// A program of a batch's report of optimal programs.
struct prog_du_lot {
  Typage::prog pgm;
  int ligne = 0;           // the line of the report where the program starts
  int test = -1;           // the number of its run's header, -1 without one
  bool simplifie = false;  // the simplified version, not the program found
  std::string verdict;     // the batch's verdict on it ("OK", "Version simplifiee", ...)
};

// Every program found and its simplified version, in the order of texte (the
// output of a batch or of one run). Other lines are skipped; a report that
// does not have the layout the run prints throws Util::ErreurLecture.
std::vector<prog_du_lot> progs_du_lot(std::string_view texte);

// What a run may cost. Every operation on a program tree recurses once per
// level, and a population lives twice in memory while the next one is bred, so
// a run keeps its trees below these bounds and stops with ErreurLimite (or, for
// the initial population, the configuration reader with ErreurConfiguration)
// rather than exhaust the stack or the memory.

// The tallest program a run keeps, also the deepest one the program readers
// accept: every program a run prints can be read back.
inline constexpr int max_haut_prog = 1000;
// The most nodes the programs of one population may hold together.
inline constexpr long long max_noeuds_population = 100'000'000;
// The most nodes an initial population may be expected to hold. Lower than
// max_noeuds_population, so that the population actually grown stays below it.
inline constexpr long long max_noeuds_initiaux = 10'000'000;

// A run that passed one of the bounds above: what() names the bound.
class ErreurLimite : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The mean number of nodes of a program grown by init_gen with these
// arguments, computed from the depth tables. Requires haut_init_max from the
// least the variant accepts (1 for type 1, 2 otherwise) to max_haut_prog, else
// throws std::invalid_argument.
double noeuds_moyens_initiaux(int haut_init_max, int type_pgm_init);

// The nodes of pop, counted program by program until the sum passes plafond.
// Recurses once per level: requires programs of at most max_haut_prog levels
// (exige_limites checks the heights first).
long long noeuds_population(std::span<const Typage::prog> pop, long long plafond);

// Throws ErreurLimite when a program of pop (heights hauts, as haut_prog gives
// them) is taller than max_haut, or when pop holds more than max_noeuds nodes.
// generation only goes into the message.
void exige_limites(std::span<const Typage::prog> pop, std::span<const int> hauts, int generation,
                   int max_haut = max_haut_prog, long long max_noeuds = max_noeuds_population);

}  // namespace Main
