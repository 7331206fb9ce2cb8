// The page of a batch: one self-contained HTML file (no network, no other file)
// with the configuration, the effort table and figure, the runs, and every
// optimal program with its grid picture and its walk from any start, animated.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "commun/lecture_lot.hpp"
#include "commun/verification.hpp"
#include "experiment/configuration.hpp"
#include "report/effort.hpp"
#include "report/intervalle_effort.hpp"
#include "report/page_analyse.hpp"

namespace Rapport {

// The most walk scores a page holds: two maps (the program found and its
// simplified version) of every free interior start per optimal program.
inline constexpr long long max_scores_page = 10'000'000;

// What one input of the page (a batch's text output or its log) tells of how
// the batch was run.
struct OriginePage {
  std::string source;                   // the input's name
  bool journal = false;                 // a log, which records the rest
  std::string configuration;            // the configuration's path, as the batch was given it
  std::optional<std::uint64_t> graine;  // the first seed, when recorded
  std::vector<std::string> surcharges;  // the --set arguments, in order
  std::vector<std::string> commande;    // the command line, program first, when recorded
};

// What the page of a batch shows.
struct ContenuPage {
  std::string source;                   // the batch output's name
  std::string configuration;            // the path of the configuration it ran on
  std::optional<std::uint64_t> graine;  // the batch's first seed, when it is known
  const Experience::parametres* p = nullptr;
  const Commun::LotLu* lot = nullptr;
  const Effort* e = nullptr;
  // The optimal programs of the batch, each followed by its simplified version,
  // as progs_du_lot gives them.
  std::vector<Commun::ProgDuLot> progs;
  std::string figure;       // the effort figure as SVG text, or empty
  std::string sans_figure;  // when figure is empty: why, in a sentence
  // The success curve (Kaplan–Meier, pointwise 95% interval) as SVG text, or
  // empty; and the least effort's intervals, when there is a least effort.
  std::string courbe;
  std::optional<IntervalleEffort> intervalle;
  // Each input, in order, for the overrides and the command that replays it.
  std::vector<OriginePage> origines;
  // When no run found an optimal program: progs holds instead the best
  // program of the batch (the highest score, reached first, in the first run
  // that reached it), as its log's run record gives it, then its simplified
  // form; what the page says of it.
  struct Meilleur {
    std::string source;  // the input whose run it is
    int course = 0;      // the run, numbered as the page's runs table numbers it
    int score = 0;
    int generation = 0;  // where the run first reached that score
    int optimum = 0;     // the score of an optimal program
  };
  std::optional<Meilleur> meilleur;
  // With --analysis: the exact analysis's sections.
  const AnalysePage* analyse = nullptr;
};

// Writes the page. Throws std::invalid_argument when the grid is too large for
// a picture (max_cases_image) or the programs' maps exceed max_scores_page.
void ecrit_page(const ContenuPage& c, std::ostream& out);

// The command that runs the programme and arguments of argv, as bash reads it
// back into the same words: a word of letters, digits and "_@%+=:,./-" as it
// is, any other in '...', or in $'...' with \xHH escapes when it holds a
// control character, bytes that are not UTF-8 or a character that reorders
// text on screen (bidirectional controls). For display: nothing runs it.
std::string cite_commande(const std::vector<std::string>& argv);

// The command that replays the batch of o (its standard output, the same for
// any --jobs): its programme, --config, each --set in order and --seed; empty
// when o does not record the seed.
std::vector<std::string> commande_rejeu(const OriginePage& o);

// The page's script and style sheet, kept whole in one file each.
extern const char* const script_page;
extern const char* const style_page;

// The decision of p on each of the 256 sensor readings, one letter per reading
// (bit k of the index set when sensor k reads a wall, in the order N, NO, NE, O,
// E, SO, SE, S): N, O, E, S for the moves, V Vrai, F Faux, R Rien.
std::string decisions_page(const Typage::prog& p);

// t in base64 (RFC 4648, with padding), for the data: addresses of the page's figures.
std::string base64(std::string_view t);

// The scores of c on the free interior starts, by y then x (the order of the
// picture's cells, in which the page's script reads them), blank-separated.
std::string scores_page(const Commun::CarteScores& c);

}  // namespace Rapport
