#pragma once

// The house hooks of an object's life: its owner's counts follow it as it
// is registered (created, or re-registered after a type change), enters and
// leaves the game, changes owner and is finally removed. An object or house
// that does not exist is skipped.

#include <cstdint>

#include "sim/intern.h"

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
// The active counts of the house as the object enters or finally leaves
// the game.
void object_added_to_game(world::Simulation& world, std::uint64_t id, intern::InternedId house);
void object_removed_from_game(world::Simulation& world, std::uint64_t id, intern::InternedId house);

// The hooks of a reveal and of a techno limbo: the active counts above,
// and a building's share of its house's power (a revealed building adds its
// drain; one that leaves asks for a reassessment). Without rules a reveal
// leaves the power account as it is.
void object_enters_game(world::Simulation& world, const rules::ruleset::RuleSet* rules, std::uint64_t id,
                        intern::InternedId house);
void object_leaves_game(world::Simulation& world, std::uint64_t id, intern::InternedId house);

}  // namespace sim::house
