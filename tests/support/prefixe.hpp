// The prefix notation of program trees used by test data: element names as
// Typage::nom writes them, blank-separated, each node before its children,
// children in stored order ("Si O Ouest Est", "Ou Nord E").
#pragma once

#include <string>
#include <string_view>

#include "trees/typage.hpp"

namespace Soutien {

// Which stored heights lire_prefixe leaves in the nodes it builds.
enum class Hauteurs {
  Copie,    // what copie_prog and feuille give: leaves 0 (Vide) or 1, inner nodes 1
  Exactes,  // the exact heights, as haut_prog stores them
};

// The tree written in prefix notation in texte. Throws std::invalid_argument,
// naming the token and what was expected, on an unknown name, a missing child
// or text left over after a complete tree.
Typage::prog lire_prefixe(std::string_view texte, Hauteurs h = Hauteurs::Copie);

// The prefix notation of p, names separated by one blank.
std::string ecrire_prefixe(const Typage::Sommet& p);

}  // namespace Soutien
