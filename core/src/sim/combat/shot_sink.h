#pragma once

// Where an admitted shot becomes a projectile: the narrow need of shot
// emission on the projectile store. The world's store implements it; until
// it does, the composition root uses NoProjectileStore, which admits
// nothing.

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/game_entity/combat/attack_target.h"

namespace sim::world {
class Simulation;
}

namespace sim::combat::shot_sink {

// A lepton point with its height.
struct ShotPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  friend bool operator==(ShotPoint, ShotPoint) = default;
};

// One shot as it leaves the firer. The names are the rule set's own and
// live as long as the rules.
struct FiredShot {
  std::uint64_t firer = 0;
  attack_target::TargetKind target;
  std::string_view weapon;
  std::string_view warhead;
  std::string_view projectile;
  std::int32_t damage = 0;
  // 256 is the unscaled damage.
  std::int32_t damage_scale = 256;
  std::int32_t speed = 0;
  std::int32_t range = 0;
  bool bright = false;
  ShotPoint source;
  ShotPoint aim;
  friend bool operator==(const FiredShot&, const FiredShot&) = default;
};

class ShotSink {
 public:
  virtual ~ShotSink() = default;
  // Places the shot's projectile in the world; its id, or none when it was
  // not admitted (the shot then leaves nothing and the firer does not
  // rearm). Called on the simulation thread inside the firer's fire visit.
  virtual std::optional<std::uint64_t> admit(world::Simulation& world, const FiredShot& shot) = 0;
};

// Admits nothing and touches nothing.
class NoProjectileStore final : public ShotSink {
 public:
  std::optional<std::uint64_t> admit(world::Simulation&, const FiredShot&) override { return std::nullopt; }
};

}  // namespace sim::combat::shot_sink
