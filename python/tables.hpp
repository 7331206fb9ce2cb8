// A batch's runs, generations and optimal programs as columns (a dict of
// lists each), which the package turns into DataFrames.
#pragma once

#include <pybind11/pybind11.h>

#include <vector>

#include "commun/lecture_lot.hpp"
#include "experiment/lecture_journal.hpp"

namespace Liaison {

// From a log: "runs", "generations", "optimal", "summary", "seed", "complete".
pybind11::dict tables_journal(const Experience::JournalLu& j);
// From a text output (no seeds, no timing): "runs", "generations", "optimal".
pybind11::dict tables_sortie(const Commun::LotLu& lot, const std::vector<Commun::ProgDuLot>& progs);

}  // namespace Liaison
