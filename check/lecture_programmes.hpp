// The programs longemur-check checks: the input read whole, then its programs,
// written by hand or reported by a batch.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/demande.hpp"
#include "experiment/configuration.hpp"
#include "trees/typage.hpp"

namespace Verif {

// The most bytes of program text read: every program is held in memory before
// it is checked, some 50 bytes a node for as little as 3 bytes of text.
inline constexpr std::size_t max_octets_entree = 64 << 20;

// The whole text of the input d names (in when it names standard input), and
// the name that messages give it. Throws Refus.
std::pair<std::string, std::string> lire_entree(const Demande& d, std::istream& in);

struct Programme {
  Typage::prog pgm;
  std::string origine;  // where it comes from, for its title line
};

// The programs of texte, the input nom: every program written in it, or with
// --from-batch every optimal program a batch's output or log reports and the
// simplified version of each. Throws Refus naming the file, the line and what
// was expected, or when there is none. When grille is given and the input is
// a log that records the configuration it ran on, that configuration is put
// there.
std::vector<Programme> lire_programmes(const Demande& d, const std::string& texte,
                                       const std::string& nom,
                                       std::optional<Experience::parametres>* grille = nullptr);

}  // namespace Verif
