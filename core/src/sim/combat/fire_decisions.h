#pragma once

// Small decisions of weapon fire: whether a healing weapon gives up its
// target, the berserk scaling of a rearm delay and whether a latched
// infantry's target stays quiet.

#include <cstdint>
#include <optional>

#include "sim/game_entity/combat/attack_target.h"
#include "util/native_x87.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::weapon_type {
struct WeaponType;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::fire_decisions {

// A healing weapon (Damage + AmbientDamage below 0) drops a cell target, a
// target no longer stored, one of another kind than the firer outside Onyx
// (units heal units, infantry heal infantry) and one at full strength.
bool heal_weapon_drops_target(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                              const rules::weapon_type::WeaponType* weapon, const attack_target::TargetKind& target,
                              bool infantry);

// The delay times the factor, truncated toward zero; unchanged without one.
std::int32_t onyx_berserk_rearm_frames(std::int32_t delay, std::optional<util::native_x87::NativeF64Bits> factor);

// Whether a damaged object can reach the object that hit it: a computer's
// always, a human player's when its weapon is in range or the attacker
// stands within its sight (2 x distance <= 512 x Sight + 256 leptons).
// False when either is gone or not a techno type.
bool retaliation_reaches(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t retaliator,
                         std::uint64_t attacker);

// Whether an infantry whose firing animation is latched keeps waiting for
// its fire frame without choosing its weapon again: a cell target, and a
// stored techno object standing on a cell of the world, are quiet.
bool selection_is_quiet(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                        const attack_target::TargetKind& target);

}  // namespace sim::combat::fire_decisions
