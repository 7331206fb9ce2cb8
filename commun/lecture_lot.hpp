// Reading the printed output of a batch or of one run back: every run's
// statistics, outcome and reports (for the effort report), and the optimal
// programs reported with their simplified versions (for the check tool).
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "trees/typage.hpp"

namespace Commun {

// One statistics line of a run, as printed.
struct LigneStat {
  int generation = 0;
  int score_max = 0;
  double score_moy = 0;
  int haut_max = 0;
  double haut_moy = 0;
};

// One run of a batch as its own section of the output shows it.
struct CourseLue {
  int numero = 0;
  std::size_t ligne_entete = 0;        // line number of its header (from 1)
  std::vector<LigneStat> generations;  // generation g at index g
  std::optional<int> succes;           // generation of the optimal program; empty on failure
  // The bound that ended it, a failed run ("node_bound", "memory_bound",
  // "height_bound"); empty when none did.
  std::optional<std::string> borne;
  int nb_rapports = 0;               // optimal programs reported
  int nb_rapports_non_optimaux = 0;  // of those, the ones that failed the exhaustive check
};

// A whole batch output: its runs in order, checked against its summary.
struct LotLu {
  std::vector<CourseLue> courses;
  std::size_t nb_lignes = 0;  // lines read, the summary included
};

// A batch output that cannot be read: the message names the input, the line
// where reading stopped, what was expected there and found, and what had been
// read before.
class ErreurLot : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The longest line of a batch output, in bytes: a printed program of 1000
// levels takes at most about 6 bytes a level on one line.
inline constexpr std::size_t max_octets_ligne_lot = 65536;

// Reads the whole output of a batch (run headers with or without the line feed
// in front, statistics and reduction lines, optimal-program reports, summary).
// Every run's outcome comes from its own section, and the summary must agree
// with it. nom names the input in messages. The input is read one line at a
// time and only what the runs' records need is kept (a few numbers a
// statistics line). Throws ErreurLot, also for a line longer than
// max_octets_ligne_lot.
LotLu lire_lot(std::string_view texte, const std::string& nom);
LotLu lire_lot(std::istream& in, const std::string& nom);

// A program of a batch's report of optimal programs.
struct ProgDuLot {
  Typage::prog pgm;
  long long ligne = 0;     // the line of the report where the program starts
  int test = -1;           // the number of its run's header, -1 without one
  bool simplifie = false;  // the simplified version, not the program found
  std::string verdict;     // the batch's verdict on it ("OK", "Version simplifiee", ...)
};

// The batch's verdict on p as a label, in the words of a found program's: "OK"
// or "Programme non optimal". (The batch prints a simplified version under
// "Version simplifiee" when it is optimal, a heading that does not read as a
// verdict beside a found program's "OK".)
inline std::string verdict_lisible(const ProgDuLot& p) {
  if (!p.simplifie) return p.verdict;
  return p.verdict == "Version simplifiee" ? "OK" : "Programme non optimal";
}

// Every program found and its simplified version, in the order of texte (the
// output of a batch or of one run). Other lines are skipped; a report that
// does not have the layout the run prints throws Util::ErreurLecture.
std::vector<ProgDuLot> progs_du_lot(std::string_view texte);

}  // namespace Commun
