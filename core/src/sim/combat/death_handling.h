#pragma once

// Death handling: what happens, inside an open run, to an object a hit has
// just killed. Its plan and the end of its body are gathered in the run's
// death effects, which the consequences carry out after the commit.

#include <cstdint>
#include <span>

#include "sim/combat/combat_aoe.h"
#include "sim/combat/death_effects.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}
namespace sim::combat::receiver_run {
struct ReceiverRun;
}
namespace sim::combat::damage_area {
class AreaDamageNeighbours;
}

namespace sim::combat::death_handling {

struct DeathPlan {
  std::uint32_t weapon_override = 0;
  std::uint32_t weapon_index = 0;
  std::int32_t infantry_death = 0;
  bool explodes = false;
  bool death_weapon = true;
  bool debris = true;
  bool survivors = true;
  bool crew = true;
  bool unit_lost = true;
  std::uint8_t tiberium_remains = 0;
  friend bool operator==(const DeathPlan&, const DeathPlan&) = default;
};

// The default plan of a victim from its receipt (none allowed).
DeathPlan default_plan(const combat_aoe::ObjectReceiver* receipt, std::int32_t infantry_death, bool explodes);

// Whether the victim explodes: its type's Explodes, ability 10 at its rank,
// the receipt's explode flag under the NPatch fixes, or a Suicide primary
// weapon.
bool explodes(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t victim,
              const combat_aoe::ObjectReceiver* receipt);

// Whether the dying unit sinks: a Naval type at least as heavy as the
// rules' ShipSinkingWeight on a water cell of the world's terrain.
bool unit_sinks_on_death(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id);

// The victims in order; a receipt names a victim when its target is the
// victim's id (the last one counts). A victim already handled in the run or
// gone from the store is passed over. The first pass plans each death,
// plays its death sound and detonates the death weapon of an exploding
// victim at once in the run; the second announces the losses of the
// non-buildings and ends the bodies: a vehicle's crew leaves, a ship on
// water stays as a sinking hulk at strength 1 and an aircraft (or a
// Crashable vehicle) that starts a crash stays falling; every other body
// is left to the consequences to remove.
death_effects::DeathEffects handle_death(world::Simulation& world, receiver_run::ReceiverRun& run,
                                         std::span<const std::uint64_t> dead,
                                         std::span<const combat_aoe::ObjectReceiver> receipts,
                                         const rules::ruleset::RuleSet& rules,
                                         damage_area::AreaDamageNeighbours& neighbours);

// The killer named by the newest receipt of the victim: (exists, id); id 0
// when no receipt names it.
std::pair<bool, std::uint64_t> killing_attacker(const world::Simulation& world,
                                                std::span<const combat_aoe::ObjectReceiver> receipts,
                                                std::uint64_t victim);

}  // namespace sim::combat::death_handling
