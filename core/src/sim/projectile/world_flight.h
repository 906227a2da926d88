#pragma once

// Projectiles on the world: admission into the store and the logic list,
// and the object pass's turn of one projectile (visit head, flight step,
// then the ended flight handed to the impacts role and retired).

#include <cstdint>
#include <string_view>
#include <vector>

#include "sim/projectile/flight.h"
#include "sim/projectile/store.h"
#include "sim/projectile/terrain_view.h"
#include "sim/projectile/world_collision.h"
#include "sim/roles/forward.h"

namespace sim::roles {
class Animations;
class ProjectileImpacts;
}  // namespace sim::roles

namespace sim::projectile {

// The retail nuke's answers from the world's rules: no extension query.
class WorldNuke final : public NukeHost {
 public:
  WorldNuke(const world::Simulation& world, const rules::ruleset::RuleSet& rules) : world_(world), rules_(rules) {}
  std::string_view warhead_name(InternedId warhead) const override;
  std::optional<NukeAnswer> extension_nuke(InternedId, std::optional<InternedId>) const override {
    return std::nullopt;
  }
  bool has_extension_nuke_query() const override { return false; }
  bool nuke_ball_exists() const override;

 private:
  const world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
};

// The projectile's type from its payload, or none.
const rules::projectile_type::ProjectileType* projectile_type_of(const world::Simulation& world,
                                                                 const rules::ruleset::RuleSet& rules,
                                                                 const Projectile& projectile);

// What one frame of a projectile's flight reads of the world: the terrain,
// the collision probes and the nuke answers over the world as it stands,
// and the step's inputs (the session's frame; gravity and the guidance's
// height limit, MissileSafetyAltitude, from the general rules). Reads only,
// so the serial visit and the plans on the worker pool share it. With
// `objects_read` the probes list the objects they looked at, the target
// among them.
class FlightWorld {
 public:
  FlightWorld(const world::Simulation& world, const rules::ruleset::RuleSet& rules, const Projectile& projectile,
              const rules::projectile_type::ProjectileType* type, std::vector<std::uint64_t>* objects_read = nullptr);
  FlightWorld(const FlightWorld&) = delete;
  FlightWorld& operator=(const FlightWorld&) = delete;

  const FlightInputs& inputs() const { return inputs_; }

 private:
  TerrainView terrain_;
  WorldCollision collision_;
  WorldNuke nuke_;
  FlightInputs inputs_;
};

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
