// The text a batch prints around its runs: each run's header and the summary.
#pragma once

#include <ostream>
#include <span>

namespace Experience {

// The header of run i of a longemur batch, a printf format taking i.
inline constexpr const char* entete_course_test53 = "\n----------====test %d====---------\n";

// The summary of a batch: one "%2d | %2d" line per run, the mean generation of
// the successful runs (result > 0) and their count, with no line feed at the end.
void resume_lot(std::span<const int> resultats, std::ostream& out);

}  // namespace Experience
