#pragma once

// The world's answers to the movement's reach questions of the weapons
// role: the range of an object's weapon and whether it can fire at its
// attack target from where it stands.

#include <cstdint>

#include "sim/roles/weapons_and_damage.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::combat::fire_reach {

// The reach of the object's weapon at the index (fire_error_world's
// weapon_range); 0 for an object the store does not hold or whose type
// does not resolve.
std::int32_t object_weapon_range(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                                 std::int32_t index);

// Whether the weapon the object would choose against its attack target
// reaches it from where it stands; no without a terrain grid, an object, a
// type, a target or a weapon.
bool techno_can_fire_at_target(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id);

// The two answers as the weapons role asks them; the rules must outlive
// this.
class WorldFireReach : public virtual roles::WeaponsAndDamage {
 public:
  explicit WorldFireReach(const rules::ruleset::RuleSet& rules) : rules_(rules) {}
  // 1 when it can fire, else 0.
  std::uint8_t can_fire_at_target(const world::Simulation& world, std::uint64_t id) override;
  std::int32_t weapon_range(const world::Simulation& world, std::uint64_t id, std::int32_t index) const override;

 private:
  const rules::ruleset::RuleSet& rules_;
};

}  // namespace sim::combat::fire_reach
