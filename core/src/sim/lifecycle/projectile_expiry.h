#pragma once

// What a projectile does when the object it flies at leaves the world: it
// aims at the cell the object stood on, at the shared off-map cell, or gets
// no new aim and lets its own lost-target handling decide.

#include <cstdint>

#include "sim/game_entity/combat/projectile.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::lifecycle {

struct UninitContext;

// The target a projectile flying at `expired` takes instead: the cell the
// object stands on, the shared off-map cell when that cell is off the map,
// or no target (during scenario set-up, for a high flier, for cell (0, 0)
// and for objects this road does not locate).
projectile::ProjectileTarget projectile_lost_target(const Simulation& world, std::uint64_t expired,
                                                    const UninitContext& context);

// Every projectile aiming at the target takes the one answer of
// projectile_lost_target; nothing when none aims at it.
void lose_projectile_targets(Simulation& world, std::uint64_t target, const UninitContext& context);

}  // namespace sim::world::lifecycle
