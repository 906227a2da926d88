#pragma once

// The passive scan: an object on Move, Guard or Harvest (or on an
// attack-move) looks for a target of its own when its timer runs out.

#include <cstdint>

#include "sim/combat/greatest_threat.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::techno_ai::passive_scan {

// Mission numbers 0 to 10 that scan passively: Move, Guard, Harvest.
inline constexpr std::uint32_t kPassiveMissions = 1060;
// The gate's mission argument for an object without a valid mission.
inline constexpr std::int32_t kNoMission = 255;

void passive_acquire_step(Simulation& world, std::uint64_t id, const rules::ruleset::RuleSet& rules);
bool passive_target_acquire(Simulation& world, std::uint64_t id, const rules::ruleset::RuleSet& rules);
bool passive_acquire_gate(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                          std::int32_t mission);
// Whether the passive block would act now, the timer aside.
bool passive_block_acts(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id);
// Whether a moving object already stands on its destination cell.
bool parked_on_move(const Simulation& world, std::uint64_t id);
// The timer restart of a scan computed in advance, then its commit.
void commit_empty_passive_scan(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                               combat::greatest_threat::ThreatScanOutcome outcome);

}  // namespace sim::world::techno_ai::passive_scan
