#pragma once

// Onyx abduction: whether an abductor weapon may take its target whole into
// the firer's hold, and whether the target resists psionic effects.

#include <cstdint>
#include <optional>

namespace rules::ruleset {
class RuleSet;
}
namespace rules::weapon_type {
struct WeaponType;
}
namespace sim::world {
class Simulation;
}

namespace sim::abduction {

// Whether the target resists psionic effects: a target that is not stored
// or whose type does not resolve does; else `ImmuneToPsionics`, else its
// type's promotion abilities at its veterancy. The extension modules'
// override of its `Immunity` statistic (truncated), when it has one,
// decides instead by its lowest bit.
bool onyx_psionics_immune(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t target,
                          std::optional<std::int32_t> module_immunity);

// Whether the abductor may take the target now with the weapon: both
// stored, the target a foot object, both types resolved, the target not
// immune to abduction, of a house the weapon's warhead may affect, not
// invulnerable, weak enough for the weapon's limits, small enough for the
// abductor's size limit, and with room in the abductor's hold.
bool onyx_abduction_admits(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t abductor,
                           std::uint64_t target, const rules::weapon_type::WeaponType& weapon);

}  // namespace sim::abduction
