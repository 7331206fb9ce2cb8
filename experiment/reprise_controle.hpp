// What a resume checks of the runs it keeps, beyond the records' agreement
// with each other: the text each run printed, rebuilt from its records; its
// optimal programs, walked again from every start; and one run made again
// from its seed, whose every generation must be the one recorded.
#pragma once

#include <cstdint>
#include <string>

#include "experiment/configuration.hpp"
#include "experiment/contexte.hpp"
#include "experiment/evolution.hpp"
#include "experiment/lecture_journal.hpp"

namespace Experience {

// The text run r printed (its header and what evolution printed), rebuilt
// from the records of j, which was read with details and programs: a
// statistics line per generation, the reduction lines, and at its success
// the report of each optimal program under p, each program walked again from
// every free interior cell as the run walked it. Throws ErreurReprise naming
// the log nom's line when a recorded verdict or simplified form is not what
// the walk gives.
std::string texte_course(const parametres& p, const JournalLu& j, int r, const std::string& nom);

// Makes run r of j again, alone, from its seed (the log's first seed + r)
// under p, and compares each generation, its optimal programs and its text
// with the records and with texte (texte_course of r). Throws ErreurReprise
// naming the first line of the log nom that the run does not make.
void rejoue_course(const parametres& p, Schema schema, FabriqueScoreur scoreur, const JournalLu& j,
                   int r, const std::string& texte, const std::string& nom);

}  // namespace Experience
