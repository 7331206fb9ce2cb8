// Reading a batch's log (longemur --log FILE) back: its configuration, its
// seeds, every run's statistics and outcome, and its optimal programs, in the
// same records the text output gives, so that the effort report and the page
// read either.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/lecture_lot.hpp"
#include "experiment/configuration.hpp"

namespace Main {

// The configuration a batch ran on, as far as its input tells it.
struct configuration_lot {
  parametres p;                       // the eleven parameters and the grid
  std::optional<std::string> schema;  // "mutation" or "crossover", when known
};

// What a log holds.
struct journal_lu {
  lot_lu lot;
  // The configuration recorded in the log; empty when the batch read it from
  // something other than a regular file.
  std::optional<configuration_lot> configuration;
  std::string chemin_configuration;     // the path the batch was given
  std::vector<std::string> commande;    // its command line, program first, when recorded
  std::vector<std::string> surcharges;  // its --set arguments, in order
  std::optional<std::uint64_t> graine;  // the first seed
  std::vector<std::uint64_t> graines;   // every run's seed, in run order
  std::vector<prog_du_lot> progs;       // the optimal programs, each then its simplified form
};

// Whether texte is a log rather than a text output: its first character that
// is not blank opens a JSON object.
bool est_journal(std::string_view texte);

// Reads a whole log: one "batch" record, the "generation" and "run" records of
// every run in order, the "summary" record last, which must agree with the
// runs. nom names the input in messages. Throws ErreurLot naming the line and
// what was expected there, also for a log cut short (the batch stopped or still
// running) and for a batch that ended on an error.
journal_lu lire_journal(std::string_view texte, const std::string& nom);

// The first difference between two configurations, in words ("nb de pgms is
// 200 in a.jsonl and 100 in b.jsonl"), or empty when they are the same: the
// breeding when both tell it, the eleven parameters, then the grid cell by cell.
std::string difference_configurations(const configuration_lot& a, const std::string& nom_a,
                                      const configuration_lot& b, const std::string& nom_b);

}  // namespace Main
