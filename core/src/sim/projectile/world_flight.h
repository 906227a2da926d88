#pragma once

// Projectiles on the world: admission into the store and the logic list,
// and the object pass's turn of one projectile (visit head, flight step,
// then the ended flight handed to the impacts role and retired).

#include <cstdint>

#include "sim/projectile/store.h"
#include "sim/roles/forward.h"

namespace sim::roles {
class Animations;
class ProjectileImpacts;
}  // namespace sim::roles

namespace sim::projectile {

// Spawns the projectile at the point (raised to one lepton above the ground
// when it is not above it) and lists it among the logic objects.
std::uint64_t admit_projectile(world::Simulation& world, std::uint64_t id, const ProjectileSpawn& spawn,
                               const ProjectileCoord& at);

// Removes it from the store and the logic list.
void retire_projectile(world::Simulation& world, std::uint64_t id);

// One frame of the stored projectile: its visit head, a due trailer
// animation (spawned through the animations role), then the flight step;
// nothing for an id the store lacks.
// The frame number is the session's; gravity and the guidance's height
// limit (MissileSafetyAltitude) come from the general rules. True when the
// flight ended: the caller retires the projectile once the pass is over,
// so that the logic list does not shift under the pass.
roles::StepResult<bool> visit_projectile(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                         std::uint64_t id, roles::Animations& animations,
                                         roles::ProjectileImpacts& impacts);

}  // namespace sim::projectile
