/*
 * Builds the default type facts of a new object; just structures get a building record, with an
 * occupancy profile already present.
 */
#include "sim/game_entity/lifecycle.h"

namespace sim::world::lifecycle {

TypeFacts TypeFacts::new_for(map::entities::EntityCategory category) {
  TypeFacts facts;
  if (category == map::entities::EntityCategory::Structure) {
    facts.building = std::make_unique<BuildingTypeFacts>();
    facts.building->building_hidden_occupancy.emplace();
  }
  return facts;
}

}  // namespace sim::world::lifecycle
