#pragma once

// The world's answers to a flight's collision probes: the collision view of
// the world (ground, bridge decks, buildings, the target's cell, objects in
// the cell, the playfield's edge) over the world's own stores, terrain and
// rules. Read-only: one view serves every projectile of a frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "sim/projectile/flight.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::projectile_collision {
struct CollidingProjectile;
}

namespace sim::projectile {

class WorldCollision final : public ProjectileCollisionWorld {
 public:
  // The world and the rules must outlive the view; the view reads the
  // world as it is at each call. With `objects_read`, every object whose
  // facts a probe looks at is appended to it (repeats kept).
  WorldCollision(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                 std::vector<std::uint64_t>* objects_read = nullptr);
  ~WorldCollision() override;
  WorldCollision(const WorldCollision&) = delete;
  WorldCollision& operator=(const WorldCollision&) = delete;

  std::optional<ProjectileCoord> target_coordinate(const ProjectileTarget& target, int mode) const override;
  // Always answers: the motion step's velocity, point and verdict (collided
  // detonates, reaching the target's cell or building snaps, leaving the
  // playfield removes).
  std::optional<MotionAdjustment> motion_probe(const Projectile& projectile, const ProjectileCoord& at,
                                               const ProjectileCollisionMotion& motion) const override;
  CellProbeAnswer cell_probe(const Projectile& projectile, const ProjectileCoord& at) const override;
  std::optional<ImpactProbeAnswer> impact_probe(const Projectile& projectile, const ProjectileCoord& at) const override;
  // The firestorm check: an active firestorm wall takes the projectile.
  bool settle_probe(const Projectile& projectile, const ProjectileCoord& at) const override;

 private:
  struct Facts;
  std::unique_ptr<Facts> facts_;
};

// The fields of a projectile the collision view reads.
world::projectile_collision::CollidingProjectile colliding(const Projectile& projectile);

}  // namespace sim::projectile
