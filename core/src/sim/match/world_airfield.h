#pragma once

// An airfield rearming the aircraft docked at it: one visit over its dock
// slots, paced by ReloadRate, or with the Onyx rules by each aircraft's own
// reload rate and a timer per slot.

#include <cstdint>
#include <functional>

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::match::world_airfield {

// How a released aircraft enters idle mode; empty for none.
using EnterIdle = std::function<void(std::uint64_t)>;

// The airfield's reload mission: the visit of its rules' kind; the frames
// until it runs again.
std::int32_t mission_reload(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t airfield,
                            const EnterIdle& enter_idle = {});
// The plain visit: ReloadRate × 900 frames while an aircraft is served,
// else Guard for the airfield and 3.
std::int32_t reload_visit(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t airfield,
                          const EnterIdle& enter_idle = {});
// The Onyx visit: 1 while an aircraft is served, else Guard and 3.
std::int32_t onyx_reload_visit(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t airfield,
                               const EnterIdle& enter_idle = {});

}  // namespace sim::match::world_airfield
