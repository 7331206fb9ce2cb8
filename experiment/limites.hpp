// The bounds on what a run may cost, and their checks.
#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "trees/typage.hpp"
#include "world/eval.hpp"

namespace Experience {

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

// The most walk steps the first generation may ask for: programs x walks x
// cells (a walk never enters a cell twice), checked when the configuration is
// read, so that no configuration makes a run that prints nothing for hours.
inline constexpr long long max_pas_premiere_generation = 100'000'000'000;
// The most walk steps a batch's configuration may state, by default: runs x
// programs x walks x cells x generations, every walk of every generation of
// every run going its longest. Checked before the batch starts (a batch, not a
// reader: a log of a batch run under a raised bound reads as any); --max-steps
// raises it.
inline constexpr double max_pas_lot = 1e12;

// What a run holds in bytes, counted as the allocator hands memory out: the
// programs of its two populations (each program's object in its population's
// array, and the block of its array of nodes with its spare room), its lists
// of one entry a program, its grid and its scoring cache. A run stops with
// ErreurLimite once what it holds after a generation passes max_octets_course (the
// configuration reader's bounds keep the least a run holds below it); under
// --jobs the runs other than the oldest hold together at most
// max_octets_partages (reserve_memoire.hpp), counted the same way.

// The most bytes one run may hold (3 GiB): above what two populations at the
// node bound take with their arrays' spare room, so that it stops only what the
// node count misses, very many programs in arrays with spare room.
inline constexpr long long max_octets_course = 3LL << 30;

// The bytes the allocator takes for a block of n bytes: n with its 8-byte
// header, rounded up to 16 bytes, at least 32 (the GNU C library's malloc on
// 64-bit systems); 0 for none.
constexpr long long octets_bloc(long long n) {
  return n <= 0 ? 0 : std::max<long long>(32, (n + 8 + 15) / 16 * 16);
}
// One program whose array has room for capacite nodes.
constexpr long long octets_programme(long long capacite) {
  return static_cast<long long>(sizeof(Typage::prog)) +
         octets_bloc(capacite * static_cast<long long>(sizeof(Typage::Sommet)));
}
// The least room of an array a breeding hands out (its smallest class).
inline constexpr long long capacite_min_elevage = 8;
// Per program, besides the programs: its score and height, the breeding's copy
// of the scores, and the list of the arrays the breeding takes back (counted
// twice: it doubles as it grows).
inline constexpr long long octets_par_programme =
    3 * static_cast<long long>(sizeof(int)) +
    2 * static_cast<long long>(sizeof(std::vector<Typage::Sommet>));
// Per grid cell: the grid as read and the scorer's view of it.
inline constexpr long long octets_par_cellule = 48;
// The behaviours the fast scorer finds as a run breeds its programs (one
// ScoreurRapide::Empreinte each), kept only for a population they fit in.
inline constexpr long long octets_empreintes = 1LL << 20;
// Per run: the scorer's cache, the scratch of its walks and breeding, and the
// behaviours found as its programs are bred.
inline constexpr long long octets_par_course =
    static_cast<long long>(Eval::ScoreurRapide::octets_cache_defaut) + (1LL << 20) +
    octets_empreintes;

// What a run of nb_pgms programs on a grid of cellules cells holds besides its
// programs.
constexpr long long octets_fixes_course(long long nb_pgms, long long cellules) {
  return nb_pgms * octets_par_programme + cellules * octets_par_cellule + octets_par_course;
}
// The least a run of nb_pgms programs holds once it has bred: the fixed part,
// its initial programs of noeuds_initiaux nodes each on average, and as many
// programs in arrays of the least room a breeding hands out.
// noeuds_initiaux: at least 1.
constexpr long long octets_course_minimum(long long nb_pgms, long long cellules,
                                          long long noeuds_initiaux) {
  return octets_fixes_course(nb_pgms, cellules) +
         nb_pgms * (octets_programme(noeuds_initiaux) + octets_programme(capacite_min_elevage));
}

// The bytes of the programs of pop, counted as octets_programme does.
long long octets_population(std::span<Typage::prog> pop);

// Throws ErreurLimite when octets, what a run holds after generation, passes
// max_octets.
void exige_octets(long long octets, int generation, long long max_octets = max_octets_course);

// The bounds of one run. A run of a batch that reaches one ends there as a
// failed run, and the batch goes on (lot.hpp); a run made alone ends on it.
enum class Borne { Hauteur, Noeuds, Octets };
// The bound's name in a run's log record: "height_bound", "node_bound",
// "memory_bound".
const char* nom_borne(Borne b);
// The bound's word in the line that ends the run: "height", "node", "memory".
const char* mot_borne(Borne b);
// The bound named nom ("node_bound", ...), empty for another name.
std::optional<Borne> borne_nommee(std::string_view nom);

// Where and by how much a run passed a bound: the limit and the value that
// passed it (for the nodes, counted until the count passed the limit).
struct Depassement {
  Borne borne = Borne::Noeuds;
  int generation = 0;  // the generation measured, whose statistics line is not printed
  long long limite = 0;
  long long valeur = 0;
};

// What a run that passed d says of it: a population of nb_pgms programs, the
// tallest one being program programme for the height bound.
std::string detail_depassement(const Depassement& d, std::size_t nb_pgms, std::size_t programme);

// A run that passed one of the bounds above: what() names the bound
// ("run limit reached in generation G: DETAIL"), detail() is its part after
// the generation.
class ErreurLimite : public std::runtime_error {
 public:
  ErreurLimite(const Depassement& d, const std::string& detail);
  const Depassement& depassement() const { return d_; }
  const std::string& detail() const { return detail_; }

 private:
  Depassement d_;
  std::string detail_;
};

// The line a run of a batch ended by the bound e prints as its last:
// "Run ended by the node bound in generation 36 (a failed run): DETAIL\n".
std::string ligne_borne(const ErreurLimite& e);
// The start of that line, up to the bound's word.
inline constexpr std::string_view debut_ligne_borne = "Run ended by the ";

// The bounds a run keeps, the ones above by default; smaller ones are for tests.
struct BornesCourse {
  int max_haut = max_haut_prog;
  long long max_noeuds = max_noeuds_population;
  long long max_octets = max_octets_course;
};

// The mean number of nodes of a program grown by init_gen with these
// arguments, computed from the depth tables. Requires haut_init_max from the
// least the variant accepts (1 for type 1, 2 otherwise) to max_haut_prog, else
// throws std::invalid_argument.
double noeuds_moyens_initiaux(int haut_init_max, int type_pgm_init);

// The nodes of pop, counted program by program until the sum passes plafond.
long long noeuds_population(std::span<const Typage::prog> pop, long long plafond);

// Throws ErreurLimite when a program of pop (heights hauts, as haut_prog gives
// them) is taller than max_haut, or when pop holds more than max_noeuds nodes;
// else returns the nodes of pop. generation only goes into the message.
long long exige_limites(std::span<const Typage::prog> pop, std::span<const int> hauts,
                        int generation, int max_haut = max_haut_prog,
                        long long max_noeuds = max_noeuds_population);

}  // namespace Experience
