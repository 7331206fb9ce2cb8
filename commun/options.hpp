// What the programs' command lines share: the error raised by a command line
// that cannot be followed, and the pieces options are parsed with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "commun/refus.hpp"

namespace Commun {

// An unsigned 64-bit integer written in decimal or in hexadecimal after "0x";
// nothing when texte is not one or does not fit.
std::optional<std::uint64_t> lire_entier_64(std::string_view texte);

// Whether argument is the option nom, alone or as "nom=...".
bool est_option(std::string_view argument, std::string_view nom);

// The value of the option nom at arguments[k] (argument, for which est_option
// holds): what follows "nom=", or else the next argument, which is then
// consumed (k moves on to it). Throws ErreurOptions when there is none.
std::string valeur_option(std::span<const std::string> arguments, std::size_t& k,
                          std::string_view nom, std::string_view argument);

// One option of a program's command line, a row of the program's table:
// adding an option is adding a row, and analyse_options does the rest.
struct Option {
  std::string_view nom;  // "--seed"
  bool avec_valeur;      // given as "--seed S" or "--seed=S"; else a flag
  // Called with the value ("" for a flag) as the option is met, in order;
  // throws ErreurOptions when the value is not one the option takes.
  std::function<void(const std::string& valeur)> prend;
};

// What every program's command line knows besides its own options.
struct Standard {
  bool aide = false;     // -h or --help
  bool version = false;  // --version
};

// Parses arguments (without the program name) left to right against options.
// "-h", "--help" and "--version" are known to every program. An argument
// starting with '-' (but "-" alone) that is none of them is refused, and so
// is a value given to a flag ("--flag=x") or a missing value; every other
// argument goes to positionnel, in order. Throws ErreurOptions; for an unknown
// option, its message names the known option nearest to it, when one is a
// likely typo ("did you mean --config?").
Standard analyse_options(std::span<const std::string> arguments, std::span<const Option> options,
                         const std::function<void(const std::string&)>& positionnel);

// The version line of the program nom: "longemur VERSION", or for a companion
// tool "nom (longemur) VERSION".
std::string ligne_version(std::string_view nom);

// Whether the command line asked for the help or the version.
inline bool demande_standard(const Standard& s) {
  return s.aide || s.version;
}

// Writes aide (for the help) or the version line of the program nom to out
// and flushes it; throws, as Plateforme::vide, when out cannot be written.
void ecrit_standard(const Standard& s, std::string_view nom, std::string_view aide,
                    std::ostream& out);

}  // namespace Commun
