#pragma once

// The fire-side tail of a shot: what every shot that left (or whose
// projectile was not admitted) does to its firer afterwards, and the report
// sound a shot plays.

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/game_entity/combat/attack_target.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::weapon_type {
struct WeaponType;
}
namespace sim::world {
class Simulation;
}
namespace sim::combat::limbo_launch {
struct LaunchServices;
}

namespace sim::combat::fire_tail {

// A LimboLaunch firer goes into limbo and `bullet`, the shot's admitted
// bullet, carries it (with launch services; none launches nothing). A
// DistributedFire firer that is a building, or not on an Attack mission,
// records the target in its distributed-fire history and drops it; a
// FireOnce weapon drops the firer's target. Team mission targets are not
// carried out here.
void fireat_tail(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t firer,
                 const attack_target::TargetKind& target, const rules::weapon_type::WeaponType& weapon,
                 std::optional<std::uint64_t> bullet, std::uint32_t frame, limbo_launch::LaunchServices* launch);

// The report of the weapon at the firer's construction word modulo the
// list's length: none for an empty list or a gattling firer, so an object
// always plays the same report of a weapon.
std::optional<std::string_view> per_shot_report(const rules::weapon_type::WeaponType& weapon, bool is_gattling,
                                                std::uint16_t random_word);

}  // namespace sim::combat::fire_tail
