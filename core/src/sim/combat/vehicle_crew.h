#pragma once

// The crew of a destroyed vehicle: its hijacker, or by the CrewEscape
// chance the side's crew (a technician now and then for an armed vehicle),
// constructed in limbo, revealed where the vehicle stood, given a little
// health and a mission.

#include <cstdint>
#include <optional>
#include <string>

namespace rules::ruleset {
class RuleSet;
}
namespace sim::rng {
class SimRng;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::lifecycle {
struct UninitContext;
}

namespace sim::combat::vehicle_crew {

// Mission numbers a crew is given.
inline constexpr std::int32_t kGuardMission = 5;
inline constexpr std::int32_t kHuntMission = 15;
inline constexpr std::int32_t kSellingMission = 19;
inline constexpr std::int32_t kDeliberateMission = 28;

// The crew of a side: AlliedCrew, SovietCrew or ThirdCrew for sides 0, 1
// and 2, the Technician for any other; with `technician_may_replace` a draw
// of 0..=99 at 14 or below gives the Technician instead. None when the
// rules name no such type.
std::optional<std::string> techno_crew_type(rng::SimRng& rng, const rules::ruleset::RuleSet& rules,
                                            std::int32_t side_index, bool technician_may_replace);

// Queues the mission for the crew unless it sells, deliberates (asked for
// guard or none) or already has it; none is -1.
void queue_crew_mission(world::Simulation& world, std::uint64_t id, std::int32_t mission);

// The crew of the dying vehicle, when one leaves: its id. A vehicle without
// a hijacker leaves none when `no_crew` is set, its type is not Crewed or it
// carries passengers. The context's marks put the crew's foot marks.
std::optional<std::uint64_t> spawn_vehicle_crew(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                std::uint64_t vehicle, bool no_crew,
                                                world::lifecycle::UninitContext& context);

}  // namespace sim::combat::vehicle_crew
