// The lines of descent of a run's optimal programs, from the parents its
// first replay kept: a second replay keeps only the programs on those lines,
// so memory holds the parents' indices and the ancestors, never whole
// populations of every generation.
#pragma once

#include <optional>

#include "analysis/mesures.hpp"
#include "experiment/lecture_journal.hpp"

namespace Analyse {

// The latest generation whose one program is, through the programs each
// position keeps the shape of, an ancestor of every program of m's last
// generation; nothing when even generation 0 has several.
std::optional<int> ancetre_commun(const MesuresCourse& m);

// The lines of descent of m's optimal programs (m.parents filled by the
// first replay of run m.numero of j), by a second replay of the run.
std::vector<Descente> descentes(const Experience::JournalLu& j, const MesuresCourse& m);

}  // namespace Analyse
