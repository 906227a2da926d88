#pragma once

// The world's shot sink: a fired shot becomes a projectile in the store.
// The delivery settings come from the shot's projectile type (a type the
// rules do not know is delivered instantly at the aim point), the launch
// velocity from the ordinary fire-at launch.

#include <cstdint>
#include <optional>

#include "sim/combat/shot_sink.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::projectile {

class WorldShots final : public combat::shot_sink::ShotSink {
 public:
  // The rules must outlive this.
  explicit WorldShots(const rules::ruleset::RuleSet& rules) : rules_(rules) {}

  // None when the arc has no solution or the world has no admitted
  // native-id cursor.
  std::optional<std::uint64_t> admit(world::Simulation& world, const combat::shot_sink::FiredShot& shot) override;

 private:
  const rules::ruleset::RuleSet& rules_;
};

// The id the next admitted projectile takes: one above every id the entity
// store, the projectile store and the logic list hold (1 in an empty world).
std::uint64_t next_projectile_id(const world::Simulation& world);

}  // namespace sim::projectile
