#pragma once

// The guidance of projectiles with a rate of turn: a speed ramp toward the
// maximum, an optional course lock after launch, a turn rate oscillating
// over 15 frames, horizontal turning and pitch control, terrain-following
// cruise for distant targets, air bursts near the target, a give-up rule
// for missiles that stop closing in, and detonation at bridge decks.

#include <cstdint>

#include "sim/game_entity/combat/projectile.h"
#include "sim/projectile/geometry.h"

namespace sim::projectile::homing {

struct StepAnswer {
  ProjectileCoord position;
  // 0 air burst near the target, 2 impact.
  std::uint8_t kind = 2;
  bool detonate = false;
};

struct TrackAnswer {
  ProjectileVelocity velocity;
  ProjectileCoord position;
  std::int32_t distance = 0;
};

// Writes the projectile's velocity, speed and guidance; the caller stores
// the position. A projectile without guidance is a broken invariant.
StepAnswer step(Projectile& projectile, const ProjectileCoord& aim, std::int32_t frame, bool direct,
                std::int32_t height_limit, const ProjectileTerrain& terrain);

TrackAnswer track(const ProjectileCoord& position, const ProjectileVelocity& velocity, const ProjectileCoord& aim,
                  std::int16_t turn, const ProjectileGuidance& guidance, const ProjectileCollisionPolicy& collision,
                  bool direct, const ProjectileTerrain& terrain);

}  // namespace sim::projectile::homing
