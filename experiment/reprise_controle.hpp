// What a resume checks of the runs it keeps, beyond the records' agreement
// with each other: the text each run printed, rebuilt from its records; its
// optimal programs, walked again from every start; and one run made again
// from its seed, whose every generation must be the one recorded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "experiment/configuration.hpp"
#include "experiment/contexte.hpp"
#include "experiment/evolution.hpp"
#include "experiment/lecture_journal.hpp"
#include "experiment/limites.hpp"

namespace Experience {

// The text run r printed (its header and what evolution printed), rebuilt
// from the records of j, which was read with details and programs: a
// statistics line per generation, the reduction lines, and at its success
// the report of each optimal program under p, each program walked again from
// every free interior cell as the run walked it. Throws ErreurReprise naming
// the log nom's line when a recorded verdict or simplified form is not what
// the walk gives.
std::string texte_course(const parametres& p, const JournalLu& j, int r, const std::string& nom);

// In a text texte_course gives, a byte that stands for any bytes up to the
// one after it on its line (a number the log does not record).
inline constexpr char octet_libre = '\0';

// The line a run ended by the bound d prints, for a population of nb_pgms
// programs (an octet_libre where the log lacks what it says).
std::string ligne_borne_attendue(const Depassement& d, std::size_t nb_pgms);

// Whether fait is attendu, each octet_libre of attendu standing for any bytes.
bool meme_texte(std::string_view fait, std::string_view attendu);

// Makes run r of j again, alone, from its seed (the log's first seed + r)
// under p and bornes, and compares each generation, its optimal programs and its text
// with the records and with texte (texte_course of r). Throws ErreurReprise
// naming the first line of the log nom that the run does not make.
void rejoue_course(const parametres& p, Schema schema, FabriqueScoreur scoreur,
                   const BornesCourse& bornes, const JournalLu& j, int r, const std::string& texte,
                   const std::string& nom);

}  // namespace Experience
