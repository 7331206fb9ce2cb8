// What the programs' command lines share: the error raised by a command line
// that cannot be followed, and the pieces options are parsed with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Main {

// A command line that cannot be followed; what() says what was wrong.
class ErreurOptions : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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

}  // namespace Main
