#pragma once

// The bullet side of an object launched as a projectile: the bullet records
// the launched object as its source, and the construction scheme gives a
// bullet its firer's houses.

#include <cstdint>

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::projectile {

// The stored bullet takes the launched object as its source (a firer that
// went into limbo after its shot left has lost its place there); false when
// the bullet is not stored.
bool record_launch(world::Simulation& world, std::uint64_t bullet, std::uint64_t launched);

// A stored firer's owner becomes the bullet's `helios_firer_house`, and its
// `firer_house` when the bullet's type is known and has FirersPalette;
// otherwise `firer_house` is none. Nothing for a bullet not stored.
void construct_bullet_scheme(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t bullet);

}  // namespace sim::projectile
