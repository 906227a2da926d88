#pragma once

// Shot emission: one admitted shot becomes a projectile in the world, and
// the firer rearms, counts its burst, records its last fire frame and spends
// its ammunition. Serial, inside the firer's fire visit.

#include <cstdint>
#include <utility>

#include "sim/combat/world_fire.h"
#include "sim/game_entity/combat/attack_target.h"
#include "sim/game_entity/combat/combat_weapon.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::fire_emit {

struct AdmittedShot {
  std::uint64_t firer = 0;
  attack_target::TargetKind target;
  combat_weapon::SelectedWeapon weapon;
  world_fire::WeaponChoice choice;
};

// Whether a weapon of Burst 1 counts a burst of 2 for this shot: only under
// the rule set's compatibility switch, and only when the shot's lateral
// fire offset is 0. The crate-carrier case is not applied.
bool counts_burst_of_two(bool compatibility, const rules::weapon_offsets::Coordinate& flh);

// (whether a shot left, the projectile id or else the firer's id).
std::pair<bool, std::uint64_t> emit_admitted_fire(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                  const AdmittedShot& shot, std::uint32_t frame,
                                                  world_fire::VisitEmit& emit, world_fire::FireServices services);

}  // namespace sim::combat::fire_emit
