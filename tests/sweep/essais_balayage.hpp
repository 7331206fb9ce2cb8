// What the sweep's tests share: a configuration whose batches are quick and
// often succeed.
#pragma once

#include <string>

#include "tests/driver/essais_driver.hpp"

namespace EssaisBalayage {

// Two free cells side by side: runs of a few dozen programs often succeed
// within ten generations, and a batch takes a few hundredths of a second.
inline std::string configuration(int max_gen) {
  EssaisDriver::Entetes e;
  e.nb_essais = 1;
  e.nb_immort = 2;
  e.max_gen = max_gen;
  return EssaisDriver::configuration(e, EssaisDriver::deux_cases);
}

}  // namespace EssaisBalayage
