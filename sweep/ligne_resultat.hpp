// One row of a sweep's results table, as computed from its logs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "report/statistiques.hpp"

namespace Balayage {

// One row of the results: one setting over its finished batches.
struct LigneResultat {
  std::size_t reglage = 0;
  int lots = 0;  // finished batches
  int courses = 0;
  int succes = 0;
  double taux = 0;                           // succes / runs
  Rapport::Intervalle ic;                    // 95% Wilson interval of the rate
  std::optional<double> generation_moyenne;  // of the successful runs (generation 0 included)
  std::optional<std::uint64_t> effort_min;   // least I(M,i,z) over the generations, z = 0.99
  std::optional<int> generation_effort;      // where it is reached (earliest on ties)
  double secondes_cpu = 0;
};

}  // namespace Balayage
