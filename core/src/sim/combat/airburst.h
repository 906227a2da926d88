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

namespace sim::combat::airburst {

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
