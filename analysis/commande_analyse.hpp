// longemur-analyse LOG [--runs LIST|all] [--jobs N] [--lineage] [--grids CONFIG]...
// [--jsonl FILE] [--csv DIR]:
// a batch replayed from its log and measured exactly, generation by generation.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/nom_analyse.hpp"
#include "commun/options.hpp"
#include "report/effort.hpp"

namespace Analyse {

extern const std::string_view usage_analyse;
std::string aide_analyse();

// What the command line asks for.
struct Demande {
  Commun::Standard standard;
  std::optional<std::string> journal;
  std::vector<int> courses;  // the runs to replay, ascending; empty: all of them
  int jobs = 1;              // runs replayed at a time; 0: one per core
  std::optional<std::string> jsonl;
  std::optional<std::string> csv;
  std::optional<std::string> figures;  // --plot DIR
  std::vector<std::string> grilles;    // --grids CONFIG, repeated
  bool lignee = false;                 // --lineage
};

// Throws Commun::ErreurOptions for a command line it cannot follow.
Demande lire_demande(std::span<const std::string> arguments);

// The runs of a --runs value: "all", or numbers and ranges "0,3,5-7" from 0 to
// nb - 1, ascending and without repeats; nothing when texte is not one.
std::optional<std::vector<int>> lire_courses(std::string_view texte, int nb);

// The whole command; returns its exit status: 0, 1 when a figure could not be
// drawn for another reason than a missing package, or 2 after a refusal said
// on err (a log that cannot be read, or whose replay disagrees with it). The
// figures are drawn as config says (config_figures() by default).
int commande_analyse(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);
int commande_analyse(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                     const Rapport::TraceConfig& config);

}  // namespace Analyse
