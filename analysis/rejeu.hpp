// A batch's runs replayed from its log: the configuration, the breeding and
// the seeds it records give the same runs again, each generation checked
// against the log's generation record before it is measured.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/mesures.hpp"
#include "experiment/lecture_journal.hpp"

namespace Analyse {

// A log that cannot be replayed, or whose replay disagrees with it: what()
// names the log and the line ("b.jsonl:57: ..."), the first disagreement only.
class ErreurRejeu : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws ErreurRejeu when the log j (read from nom) cannot be replayed: its
// configuration was not a regular file (nothing recorded to replay it from),
// or its first seed is not recorded.
void exige_rejouable(const Experience::JournalLu& j, const std::string& nom);

// Run k of j replayed and measured. Throws ErreurRejeu at its first
// generation that differs from the log (best, mean, tallest, mean height,
// nodes, optimum, reduction, mutation rate), or when it ends elsewhere than
// the log says. j must have been read with its statistics and details.
// With lignee, also the run's lines of descent and common ancestor
// (lignee.hpp), by a second replay.
MesuresCourse rejoue_course(const Experience::JournalLu& j, const std::string& nom, int k,
                            bool lignee = false);

// The runs of liste replayed, up to nb_taches at a time, in the order of
// liste whatever nb_taches; the first error in that order is thrown.
std::vector<MesuresCourse> rejoue_courses(const Experience::JournalLu& j, const std::string& nom,
                                          const std::vector<int>& liste, int nb_taches,
                                          bool lignee = false);

}  // namespace Analyse
