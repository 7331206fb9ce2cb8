// What a batch's overrides choose for the batch as a whole: its number of
// runs and its breeding.
#pragma once

#include <optional>
#include <span>

#include "experiment/configuration.hpp"
#include "experiment/evolution.hpp"

namespace Experience {

// The number of runs of a batch, unless --set runs=N says otherwise.
inline constexpr int nb_courses_lot = 30;

// The choices of a batch its overrides make (--set runs, --set breeding; for
// each, the last one given): its number of runs, and its breeding when set.
struct ReglagesLot {
  int nb_courses = nb_courses_lot;
  std::optional<Schema> schema;
};
ReglagesLot reglages_lot(std::span<const Surcharge> surcharges);

}  // namespace Experience
