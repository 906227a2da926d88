#pragma once

// The point a shot is aimed at: a moving vehicle is led along its body
// facing by the distance it covers while the shot travels; every other
// target is aimed at directly. Read-only on the world.

#include <cstdint>
#include <optional>

#include "sim/game_entity/combat/attack_target.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::weapon_type {
struct WeaponType;
}
namespace sim::movement::foot_speed {
class SpeedHost;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::aim_coord {

struct AimPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  friend bool operator==(AimPoint, AimPoint) = default;
};

// What moving the target's point ahead needs.
struct LeadInputs {
  AimPoint target;
  std::uint16_t facing = 0;
  std::int32_t distance = 0;
  std::int32_t shot_speed = 0;
  std::int32_t target_speed = 0;
  friend bool operator==(const LeadInputs&, const LeadInputs&) = default;
};

// The target's plain point, and the lead's inputs when the target is led.
struct AimDecision {
  AimPoint plain;
  std::optional<LeadInputs> lead;
  friend bool operator==(const AimDecision&, const AimDecision&) = default;
};

// distance / (shot speed x 0.9) x target speed in 53-bit chopped x87
// arithmetic, cut to an integer by the masked conversion.
std::int32_t lead_leptons(std::int32_t distance, std::int32_t shot_speed, std::int32_t target_speed);

// The speed a shot of the weapon covers the distance with: the ballistic
// launch speed for a projectile that does not home (ROT 0), else the
// weapon's Speed.
std::int32_t shot_speed(const rules::ruleset::RuleSet& rules, const rules::weapon_type::WeaponType& weapon,
                        std::int32_t distance);

// The target's point: an entity's coordinate (a structure's from the centre
// of its foundation), a cell's centre on the ground. Stops the program for
// an entity the store does not hold.
AimPoint target_coordinate(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t firer,
                           const attack_target::TargetKind& target);

// `weapon` is the firer's current weapon (null for none). No target aims
// at (0, 0, 0); only a moving vehicle is led. The firer must be in the
// store while a led target is asked for.
AimDecision aim_decision(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                         const movement::foot_speed::SpeedHost& speeds, std::int32_t frame, std::uint64_t firer,
                         const std::optional<attack_target::TargetKind>& target,
                         const rules::weapon_type::WeaponType* weapon);

}  // namespace sim::combat::aim_coord
