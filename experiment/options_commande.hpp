// What the command line of longemur (and of longemur-diag, which shares its
// options) asks for, as the parser leaves it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "experiment/configuration.hpp"

namespace Experience {

// What the command line asks for.
struct OptionsCommande {
  std::optional<std::uint64_t> graine;       // --seed S
  std::optional<std::string> configuration;  // --config PATH
  std::optional<int> jobs;                   // --jobs N
  std::vector<Surcharge> surcharges;         // --set KEY=VALUE, in order
  std::optional<std::string> journal;        // --log FILE
  std::optional<std::string> sortie;         // --output FILE
  bool remplace = false;                     // --replace
  std::optional<double> max_pas;             // --max-steps N
  std::optional<std::string> reprise;        // --resume LOG
  std::optional<bool> progression;           // --progress (true), --no-progress (false)
  bool aide = false;                         // -h, --help
  bool version = false;                      // --version
  std::vector<std::string> noms;             // the other arguments, in order
};

}  // namespace Experience
