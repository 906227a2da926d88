#pragma once

// A harvester's unloading at a refinery: the Unload mission that turns it
// to the dock, empties its hold one ore kind at a time at the dump rate and
// pays the refinery's owner with the purifier bonus.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sim/intern/intern.h"
#include "util/native_x87.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::miner {
struct CargoBale;
}
namespace sim::world {
class Simulation;
}

namespace sim::match::world_harvest {

// Takes every bale of the smallest tiberium type out of the hold, keeping
// the others in order: (that type, how many); none for an empty hold.
std::optional<std::pair<std::uint8_t, std::int32_t>> drain_first_slot(std::vector<miner::CargoBale>& cargo);

// The house's objects that count as purifiers: active, not in construction
// and of an OrePurifier type.
std::int32_t effective_purifier_count(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                      intern::InternedId house);

// Credits the house for that much ore of the kind: the kind's Value times
// the owner's income multiplier times the amount. Nothing for a house that
// is not there.
void give_tiberium(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId house,
                   util::native_x87::NativeF32Bits amount, std::uint8_t kind);

// Pays the refinery's owner for `count` bales of the kind, then the
// purifier bonus (purifiers × PurifierBonus × count) when above 0.
void pay_refinery_owner(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t refinery,
                        std::uint8_t kind, std::int32_t count);

// The refinery the harvester unloads into: the first building on the
// ground layer of the cell west of the harvester's.
std::optional<std::uint64_t> unload_building(const world::Simulation& world, std::uint64_t harvester);

// Takes back the unloading latch and the unload image; the old latch, or
// none without a harvester record.
std::optional<bool> clear_unload_latch(world::Simulation& world, std::uint64_t harvester);

// One run of the Unload mission of a War or Chrono harvester; the frames
// until it runs again.
std::int32_t mission_unload(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t harvester);

}  // namespace sim::match::world_harvest
