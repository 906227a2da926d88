#pragma once

// The fire coordinate of a stored firer: its pose from the world and the
// muzzle point of one shot. No voxel pose matrix is built yet: every firer
// that is not a structure turns its offset by facings alone.

#include <cstdint>
#include <optional>

#include "sim/combat/fire_coord.h"
#include "sim/game_entity/combat/attack_target.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::object_type {
struct ObjectType;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::fire_coord_world {

// The art entry named by the type's image, else by its id.
const rules::art_data::ArtEntry* firer_art(const rules::ruleset::RuleSet& rules,
                                           const rules::object_type::ObjectType& type);

fire_coord::FirePose fire_pose(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                               const game_entity::GameEntity& firer, const rules::object_type::ObjectType& type,
                               std::int32_t frame);

// The muzzle point of a shot of the weapon offset `flh` (the firer's
// current burst counter alternates it).
fire_coord::FireCoordinate shot_coordinate(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                           const game_entity::GameEntity& firer,
                                           const rules::object_type::ObjectType& type,
                                           const rules::weapon_offsets::Coordinate& flh, std::int32_t frame);
// The same from the given burst side instead of the firer's counter.
fire_coord::FireCoordinate shot_coordinate_with_burst(const world::Simulation& world,
                                                      const rules::ruleset::RuleSet& rules,
                                                      const game_entity::GameEntity& firer,
                                                      const rules::object_type::ObjectType& type,
                                                      const rules::weapon_offsets::Coordinate& flh, std::int32_t frame,
                                                      std::int32_t burst_index);

}  // namespace sim::combat::fire_coord_world
