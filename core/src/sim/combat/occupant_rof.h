#pragma once

// The inputs of the rearm delay of one shot, read from the firer, its
// type, its house and the rules, and the delay they give.

#include <cstdint>
#include <optional>

#include "sim/game_entity/combat/rof.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::occupant_rof {

// The firer as the fire decision saw it.
struct RofSnapshot {
  std::uint64_t id = 0;
  // 0, 100 or 200.
  std::uint16_t rank = 0;
  // The occupant count of a garrisoned building firing through an
  // occupant.
  std::optional<std::int32_t> garrison;
};

// The live-particle flags of the firer.
struct LiveParticles {
  bool spark = false;
  bool fire = false;
  bool railgun = false;
};

// Every input of get_rof for the snapshot's firer (which may be gone):
// the Onyx multiplier under Onyx, a building's ammunition, the garrison,
// the crate rate level, the type's burst delays for a vehicle, the rules'
// veteran, occupy and bunker factors and whether the rank grants the rate
// of fire. Houses carry no rate-of-fire bias and objects no module terms
// or bunker links yet: 1.0, 1.0 and not in a bunker.
rof::RofInputs rof_inputs(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                          const RofSnapshot& snapshot, const rules::weapon_type::WeaponType& weapon,
                          std::int32_t burst_index, LiveParticles particles);

// The firer's particle flags (all off when it is gone), then get_rof.
std::int32_t fireat_get_rof_for_occupant(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                         const RofSnapshot& snapshot, const rules::weapon_type::WeaponType& weapon,
                                         std::int32_t burst_index);

}  // namespace sim::combat::occupant_rof
