// Checks shared by the breeding operators of the engine (not part of its interface).
#pragma once

#include <span>
#include <stdexcept>
#include <string>

#include "genetics/genetique.hpp"

namespace Genetique::Controles {

// Throws std::invalid_argument unless pop is non-empty and has one score per program.
inline void exige_parents(const Population& pop, std::span<const int> scores, const char* qui) {
  if (pop.empty()) throw std::invalid_argument(std::string(qui) + ": empty population");
  if (pop.size() != scores.size())
    throw std::invalid_argument(std::string(qui) + ": " + std::to_string(pop.size()) +
                                " programs but " + std::to_string(scores.size()) + " scores");
}

}  // namespace Genetique::Controles
