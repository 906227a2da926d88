#pragma once

// The houses' power accounts in the running world: what the assessments read
// of each building, the events that mark an account dirty, and the steps of
// the late region that reassess power and radar.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/house/power_system.h"
#include "sim/intern/intern.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::world {
class Simulation;
}

namespace sim::house::power_world {

power_system::PowerRules power_rules(const rules::ruleset::RuleSet& rules);

// The facts of one building as the house's assessment reads them.
power_system::PowerBuilding building_facts(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                           const game_entity::GameEntity& building, intern::InternedId house);

// The house's buildings in ascending id. The base membership list the
// assessments read is not kept yet; ids rise as buildings are made, so this
// is its order for every building that stayed with the house it was made
// for.
std::vector<power_system::PowerBuilding> house_buildings(const world::Simulation& world,
                                                         const rules::ruleset::RuleSet& rules,
                                                         intern::InternedId house);

// Marks a registered house's power (and its radar, when asked) for the next
// late region; an unregistered house is skipped.
void invalidate_house_power(world::Simulation& world, intern::InternedId house, bool radar);

// A building's health against its last sample: a change takes the new
// sample and marks the owner's power and radar dirty.
void sample_building_health_for_house_update(world::Simulation& world, std::uint64_t id);

// A building whose removal is finished: when its health moved since the
// last sample, its registered owner's power is marked dirty.
void building_removed(world::Simulation& world, std::uint64_t id);

// A building joins its owner's records: its drain is added to the account
// and low power follows at once; the output waits for the reassessment.
void structure_added_to_game(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                             intern::InternedId house);

// The late region's power step: the house gets an account when it has none,
// which is reassessed when dirty; whether it recomputed.
bool assess_power(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId house);

// The late region's radar step, only while the radar is dirty: a defeated
// local player (in network modes, a defeated house) drops the reassessment
// and clears the flag. The radar the house has when it was reassessed.
std::optional<bool> assess_radar(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                 intern::InternedId house);

// The totals after the outcome: both clamped at 0, low power when the output
// is below the drain.
void settle_power_totals(world::Simulation& world, intern::InternedId house);

}  // namespace sim::house::power_world
