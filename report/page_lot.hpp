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
#include "experiment/configuration.hpp"
#include "report/effort.hpp"

namespace Main {

// The most walk scores a page holds: two maps (the program found and its
// simplified version) of every free interior start per optimal program.
inline constexpr long long max_scores_page = 10'000'000;

// What the page of a batch shows.
struct contenu_page {
  std::string source;                   // the batch output's name
  std::string configuration;            // the path of the configuration it ran on
  std::optional<std::uint64_t> graine;  // the batch's first seed, when it is known
  const parametres* p = nullptr;
  const lot_lu* lot = nullptr;
  const effort* e = nullptr;
  // The optimal programs of the batch, each followed by its simplified version,
  // as progs_du_lot gives them.
  std::vector<prog_du_lot> progs;
  std::string figure;       // the effort figure as SVG text, or empty
  std::string sans_figure;  // when figure is empty: why, in a sentence
};

// Writes the page. Throws std::invalid_argument when the grid is too large for
// a picture (max_cases_image) or the programs' maps exceed max_scores_page.
void ecrit_page(const contenu_page& c, std::ostream& out);

// The page's script and style sheet, kept whole in one file each.
extern const char* const script_page;
extern const char* const style_page;

// The decision of p on each of the 256 sensor readings, one letter per reading
// (bit k of the index set when sensor k reads a wall, in the order N, NO, NE, O,
// E, SO, SE, S): N, O, E, S for the moves, V Vrai, F Faux, R Rien.
std::string decisions_page(const Typage::prog& p);

}  // namespace Main
