/*
 * Picks the run count and breeding out of a batch's overrides, passing over other fields.
 */
#include "experiment/reglages_lot.hpp"

namespace Experience {

ReglagesLot reglages_lot(std::span<const Surcharge> surcharges) {
  ReglagesLot r;
  for (const Surcharge& s : surcharges) {
    if (s.champ == champ_courses) r.nb_courses = s.valeur;
    // 0 selects Mutation, any other value Croisement; without this override schema stays empty.
    if (s.champ == champ_elevage) r.schema = s.valeur == 0 ? Schema::Mutation : Schema::Croisement;
  }
  return r;
}

}  // namespace Experience
