// A count and its noun as messages write them: "1 run", "0 runs", "2 runs".
#pragma once

#include <string>
#include <string_view>

namespace Experience {

inline std::string nombre(long long n, std::string_view singulier, std::string_view pluriel) {
  return std::to_string(n) + " " + std::string(n == 1 ? singulier : pluriel);
}

}  // namespace Experience
