// The command line of longemur-report: its usage line, its help and what the
// options ask for, read and checked.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commun/options.hpp"

namespace Rapport {

// The usage line and the help of longemur-report.
extern const char* const usage_rapport;
extern const char* const aide_rapport;

struct OptionsRapport {
  std::vector<std::string> entrees;          // "-" for standard input
  std::optional<std::string> configuration;  // --config, when given
  double z = 0.99;
  std::string trace;
  std::string page;
  std::string csv;
  std::string courbes;            // --curves, with --compare
  std::string analyse;            // --analysis, with --html
  bool comparer = false;          // --compare A B
  bool courses = false;           // --runs: the runs table in place of the effort table
  bool entree_implicite = false;  // no input named: standard input is read
};

// Whether s ends in suffixe (compared in lower case) after at least one character.
bool finit_par(std::string s, std::string_view suffixe);

// The options of arguments, checked against each other; standard receives
// --help or --version. Throws Commun::ErreurOptions.
OptionsRapport lit_options(std::span<const std::string> arguments, Commun::Standard& standard);

}  // namespace Rapport
