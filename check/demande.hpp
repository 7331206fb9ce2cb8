// The command line of longemur-check: what it asks for, and its usage and
// help texts.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commun/options.hpp"
#include "commun/verification.hpp"

namespace Verif {

// The tool's name, which opens each of its messages on standard error.
inline constexpr std::string_view nom_verif = "longemur-check";

// The one usage line, shown after a refused command line.
extern const std::string_view usage_verif;

// The usage line and the help (-h, --help).
std::string aide_verif();

// What the command line asks for.
struct Demande {
  std::string configuration = "configuration";
  bool configuration_donnee = false;      // --config given
  std::optional<std::string> fichier;     // the programs' file; none or "-": standard input
  bool depuis_lot = false;                // --from-batch
  std::vector<Commun::CaseXY> marches;    // --walk X,Y
  std::optional<std::string> images;      // --svg PATH
  std::optional<std::string> compte_adj;  // --count-adj PATH
  Commun::Standard standard;              // -h, --help, --version
};

// The arguments after the program name, parsed; throws ErreurOptions.
Demande lire_demande(std::span<const std::string> arguments);

}  // namespace Verif
