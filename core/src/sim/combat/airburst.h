#pragma once

// Airburst: a detonating projectile whose type bursts in the air releases a
// cluster of child projectiles. The retail rules aim nine children at the
// burst cell and its eight neighbours; with Onyx in play `Cluster` children
// are aimed at the cells within `AirburstSpread`, or with `Splits` at nearby
// objects and random cells.

#include <vector>

#include "sim/combat/projectile_delivery.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::projectile {
struct ProjectileDetonation;
}
namespace sim::world {
class Simulation;
}

namespace rules::projectile_type {
struct ProjectileType;
}

namespace sim::combat::airburst {

// Whether the type is armed to burst in the air: `Airburst`, or `Splits`
// (read only the Onyx way). A bursting detonation is never repeated.
bool armed(const rules::projectile_type::ProjectileType& type);

// The children of the detonation, in child order: each takes the next
// native unique id and draws its launch velocity from the scenario
// generator. Nothing when the projectile is no longer stored, its type does
// not burst, or its `AirburstWeapon`, that weapon's projectile or its
// warhead does not resolve. A missing native-id cursor is a broken
// invariant.
std::vector<projectile_delivery::FiredBullet> children(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                       const projectile::ProjectileDetonation& detonation);

// The children admitted in order.
void emit(world::Simulation& world, const rules::ruleset::RuleSet& rules,
          const projectile::ProjectileDetonation& detonation);

}  // namespace sim::combat::airburst
