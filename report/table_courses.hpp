// The table of the runs (longemur-report --runs): one line per run, how it
// ended and its best program, as each log's run record gives it.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "experiment/lecture_journal.hpp"

namespace Rapport {

// One run of the table.
struct LigneCourse {
  int numero = 0;                       // as the inputs pooled number it
  std::optional<std::uint64_t> graine;  // a log records it; a text output does not
  std::string issue;                    // "optimum", "generations" or the bound's name
  std::optional<int> succes;            // the generation of its optimal program
  int generations = 0;                  // generations printed
  std::optional<Experience::MeilleurCourse> meilleur;  // a log of this version records it
};

// The table: a comment line naming source, a header, then one line per run,
// its columns aligned, the best program last; "-" where there is no value.
void imprime_courses(std::ostream& out, const std::string& source,
                     std::span<const LigneCourse> courses);

}  // namespace Rapport
