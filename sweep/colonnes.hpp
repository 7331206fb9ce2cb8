// The columns of the results table after the varied dimensions, listed once:
// the text table, the CSV, the docs' list (checked by a test) and the tests
// read them from here.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sweep/ligne_resultat.hpp"

namespace Balayage {

// One column. The text table rounds for reading and the CSV keeps every
// digit; a column with an empty name is left out of that output (the
// interval is one text column, two CSV ones).
struct ColonneTable {
  std::string_view texte;  // its header in the text table, empty when not there
  std::string_view csv;    // its header in the CSV, empty when not there
  // The cell of row l in the CSV (csv) or the text table; nothing shows as
  // "-" in the text table and as an empty field in the CSV.
  std::optional<std::string> (*cellule)(const LigneResultat& l, bool csv);
};

// Every column, in the order of both outputs.
std::span<const ColonneTable> colonnes_table();

}  // namespace Balayage
