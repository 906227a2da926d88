#pragma once

// The house hooks of an object's life: its owner's counts follow it as it
// is registered (created, or re-registered after a type change), enters and
// leaves the game, changes owner and is finally removed. An object or house
// that does not exist is skipped.

#include <cstdint>

#include "sim/intern/intern.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::house {

// The owned counts of the object's owner: +1, or -1 when it is removed.
void register_object(world::Simulation& world, std::uint64_t id);
void unregister_object(world::Simulation& world, std::uint64_t id);
// Counts out of the old owner and into the new one.
void transfer_registration(world::Simulation& world, std::uint64_t id, intern::InternedId old_owner,
                           intern::InternedId new_owner);
// The active counts and force values of the house as the object enters or
// finally leaves the game. A force value is its cost adjusted by the
// house's country cost multipliers, read from the rules; no factory plant
// is registered yet, so the plant factors are 1. Without rules the
// multipliers are 1 as well.
void object_added_to_game(world::Simulation& world, const rules::ruleset::RuleSet* rules, std::uint64_t id,
                          intern::InternedId house);
void object_removed_from_game(world::Simulation& world, const rules::ruleset::RuleSet* rules, std::uint64_t id,
                              intern::InternedId house);

// The hooks of a reveal and of a techno limbo: the counts above, and a
// building's share of its house's power (a revealed building adds its
// drain; one that leaves asks for a reassessment). Without rules a reveal
// leaves the power account as it is.
void object_enters_game(world::Simulation& world, const rules::ruleset::RuleSet* rules, std::uint64_t id,
                        intern::InternedId house);
void object_leaves_game(world::Simulation& world, const rules::ruleset::RuleSet* rules, std::uint64_t id,
                        intern::InternedId house);

// The factory buildings of the house, by the slot of the building's facts:
// +1 as a factory is placed, -1 as it leaves the map. Anything else, or a
// house that does not exist, changes nothing.
void register_factory(world::Simulation& world, std::uint64_t id);
void unregister_factory(world::Simulation& world, std::uint64_t id);

}  // namespace sim::house
