#pragma once

// Area rocking: a blast whose warhead has `Rocker` pushes the objects of the
// seven-by-seven block of cells around the detonation cell, on the blast's
// layer, away from a centre point.

#include <array>
#include <cstdint>
#include <optional>

#include "util/native_x87.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::warhead_type {
struct WarheadType;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::area_rocker {

struct RockingBlast {
  // 0 for none.
  std::uint64_t attacker = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  std::int16_t cell_x = 0;
  std::int16_t cell_y = 0;
  std::int32_t damage = 0;
  // 1 on the bridge layer, 0 on the ground.
  std::uint8_t layer = 0;
};

// The force of the damage: damage x 0.01, at most 4.0, as a single; none
// when it is not above 0.3.
std::optional<util::native_x87::NativeF32Bits> rocking_force(std::int32_t damage);

// The point an object at `object` is pushed away from: about 10 leptons
// from it toward `attacker` (the object's own point when they coincide).
std::array<std::int32_t, 3> center_point(const std::array<std::int32_t, 3>& object,
                                         const std::array<std::int32_t, 3>& attacker);

// Rocks the block's objects; only the rocked objects' rocking states change.
// An attacker that no longer exists counts as no attacker.
void apply(world::Simulation& world, const rules::ruleset::RuleSet& rules,
           const rules::warhead_type::WarheadType& warhead, const RockingBlast& blast);

}  // namespace sim::combat::area_rocker
