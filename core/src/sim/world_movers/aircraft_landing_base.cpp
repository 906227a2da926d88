/*
 * Forwards an aircraft's landing-base question to the air movement code. It supplies the world's
 * entity store and a callback that resolves an object's type through the world and the rules.
 */
#include "sim/world_movers/aircraft_landing_base.h"

#include "sim/locomotion/air_movement.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"

namespace sim::world::aircraft_landing_base {

std::int32_t landing_base(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t aircraft) {
  return locomotion::air_movement::aircraft_landing_base(
      world.substrate.store,
      [&](const game_entity::GameEntity& object) { return world_reads::object_type_of(world, rules, object); },
      aircraft);
}

}  // namespace sim::world::aircraft_landing_base
