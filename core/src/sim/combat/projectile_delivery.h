#pragma once

// A shot described before its admission: what airbursts (and the other
// launches that build their own velocity) hand the projectile store, and
// the spawn settings a projectile type gives its projectiles.

#include <cstdint>
#include <optional>

#include "sim/game_entity/combat/projectile.h"

namespace rules::projectile_type {
struct ProjectileType;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::projectile {
struct ProjectileSpawn;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::projectile_delivery {

struct FiredBullet {
  projectile::ProjectilePayload payload;
  projectile::ProjectileTarget target = projectile::NoTarget{};
  std::uint64_t source_id = 0;
  projectile::ProjectileVelocity velocity;
  std::uint32_t native_unique_id = 0;
  projectile::ProjectileCoord target_coord;
  // The speed the caller launches with; the guidance's top speed.
  std::int32_t launch_speed = 0;
  projectile::ProjectileCoord source_coord;
  std::uint16_t speed = 0;
  bool target_on_bridge = false;
  friend bool operator==(const FiredBullet&, const FiredBullet&) = default;

  // None when the target does not resolve: no target, an object the store
  // does not hold, or a terrain object (the world holds none yet). A homing
  // type's velocity is rescaled to speed 1.
  static std::optional<FiredBullet> launched(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                             const projectile::ProjectileTarget& target,
                                             const projectile::ProjectilePayload& payload,
                                             const projectile::ProjectileCoord& source_coord,
                                             const projectile::ProjectileVelocity& velocity,
                                             std::uint32_t native_unique_id, std::int32_t launch_speed);
};

// Where a target is aimed at: an object's centre (a structure's foundation
// centre) at its height, a cell's target coordinate; none otherwise.
std::optional<projectile::ProjectileCoord> target_coord(const world::Simulation& world,
                                                        const rules::ruleset::RuleSet& rules,
                                                        const projectile::ProjectileTarget& target);

// The delivery settings the type gives a projectile: trajectory, collision
// policy, guidance (with `max_speed`), arm delay against the target,
// animation and the ranged fuse. `fallback` marks the type that stands in
// for a missing one (no animation, no Ranged).
void apply_type(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                const rules::projectile_type::ProjectileType& type, bool fallback, std::int32_t max_speed,
                projectile::ProjectileSpawn& spawn);

// Admits the bullet with the velocity it carries and runs its construction
// scheme; its id. An instant type detonates at the target coordinate at
// once.
std::uint64_t admit_bullet(world::Simulation& world, const rules::ruleset::RuleSet& rules, const FiredBullet& bullet);

}  // namespace sim::combat::projectile_delivery
