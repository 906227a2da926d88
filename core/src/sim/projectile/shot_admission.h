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
namespace sim::world::movement_wiring {
class FootSpeedNeighbours;
}

namespace sim::projectile {

class WorldShots final : public combat::shot_sink::ShotSink {
 public:
  // The rules, and the speeds once given, must outlive this.
  explicit WorldShots(const rules::ruleset::RuleSet& rules) : rules_(rules) {}

  // The speed answers that lead a moving target; without them a shot flies
  // at the point it was aimed at.
  void set_speeds(const world::movement_wiring::FootSpeedNeighbours* speeds) { speeds_ = speeds; }

  // A moving vehicle target is led: the aim point moves ahead along its
  // body facing by the distance it covers while the shot travels. None when
  // the arc has no solution or the world has no admitted native-id cursor.
  std::optional<std::uint64_t> admit(world::Simulation& world, const combat::shot_sink::FiredShot& shot) override;

 private:
  const rules::ruleset::RuleSet& rules_;
  const world::movement_wiring::FootSpeedNeighbours* speeds_ = nullptr;
};

// Takes the id of the next admitted projectile from the world's stable
// object counter, which entities and logic animations share; the counter
// is first raised past the highest id the entity and projectile stores hold.
std::uint64_t next_projectile_id(world::Simulation& world);

}  // namespace sim::projectile
