// The sections the exact analysis of a batch adds to its page (longemur-report
// --html PAGE --analysis FILE): its figures, the classes of optimal programs
// with each behaviour drawn reading by reading, and the lines of descent,
// whose every step the page's viewer shows with its walk.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "experiment/configuration.hpp"
#include "report/analyse_lue.hpp"

namespace Rapport {

// What the page shows of an analysis.
struct AnalysePage {
  const AnalyseLue* a = nullptr;
  std::string source;  // the analysis file's name
  // Each figure drawn: its name and its SVG text.
  std::vector<std::pair<std::string, std::string>> figures;
  std::string sans_figures;  // when none is: why, in a sentence
};

// The SVG glyph of one reading of the sensors: the eight neighbours, dark
// where a wall is, and the move (N, O, E, S) as an arrow from the centre, or
// "." for none as a dot.
std::string glyphe(int lecture, char mouvement);

// Writes the section. Throws std::invalid_argument when a step's program
// cannot be read, or when the steps' walk scores would pass max_cellules
// (cells of the grid times steps).
void section_analyse(const AnalysePage& s, const Experience::parametres& p, std::ostream& out,
                     long long max_cellules);

}  // namespace Rapport
