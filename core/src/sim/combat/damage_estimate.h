#pragma once

// The damage a shot of a weapon will deal to a target, reckoned when the
// shot leaves: the receipt's arithmetic (firepower, defences, warhead
// against armour) without its side effects.

#include <cstdint>

namespace rules::ruleset {
class RuleSet;
}
namespace rules::weapon_type {
struct WeaponType;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::damage_estimate {

// 0 unless firer and target are stored and the firer's type resolves; 0
// for a sonic or fire-particle weapon and without a warhead; a Damage
// below 1 as it is. Otherwise the weapon's Damage times the firer's
// veteran, house and own firepower, divided by the target's defences,
// through the warhead kernel at distance 0 with at least 1.
std::int32_t estimated_damage_on(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                 std::uint64_t firer, std::uint64_t target,
                                 const rules::weapon_type::WeaponType& weapon);

}  // namespace sim::combat::damage_estimate
