#pragma once

// Entering idle mode: the mission an object that has nothing left to do
// falls back to (Guard or AreaGuard, or Attack or Move while it still has
// a target or a destination).

#include <cstdint>

#include "sim/unit_ai/neighbours.h"

namespace rules::mission_data {
struct MissionControl;
}
namespace rules::object_type {
struct ObjectType;
}

namespace sim::unit_ai {

// The selection's two answers that queue nothing: leave the object alone,
// or leave it and make the idle entry answer false.
inline constexpr std::int32_t kLeaveAlone = 256;
inline constexpr std::int32_t kLeaveFalse = 257;

// The idle mission choice: kLeaveAlone, kLeaveFalse, or the mission to
// queue (255 for none). `current` and `reference` are -1 for none.
std::int32_t foot_enter_idle_mode_selection(const rules::mission_data::MissionControl& control, bool infantry,
                                            std::int32_t current, bool has_target, bool has_navigation,
                                            std::int32_t reference, std::int32_t guard_pick);

// Guard, or AreaGuard for a computer's armed object whose house is clever
// enough and for an object whose rank gives it the guard-area ability.
std::int32_t infantry_idle_guard_pick(const Simulation& world, const FrameInputs& inputs, std::uint64_t id);

// An infantry's idle entry: the movement's base step, the navigation list
// of an object with no target (unless Deliberate), then the chosen mission,
// which the extension modules may replace or withdraw, queued. Answers the
// base step's answer, or false when the selection says so.
bool infantry_enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t id, AiNeighbours& neighbours);

// The delay the infantry dispatch's guard family answers instead of its
// cadence when it applies.
inline constexpr std::int32_t kNoAutomaticDeploy = -1;

// A computer's deploy-firing deployer infantry that has held its guard
// mission M (at its guard point, with no destination) past its house's
// automatic deploy delay deploys: standing, it asks to deploy and waits its
// Deploy sequence; walking, it stops with its deploy pending and waits M's
// delay. kNoAutomaticDeploy when any condition fails or the stop fails.
std::int32_t infantry_automatic_guard_delay(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                            std::int32_t mission, AiNeighbours& neighbours);

// Whether a deploying type is a radiation deployer: its Onyx role with Onyx
// in play, else its radiation immunity.
bool deploy_shim_desolator(const rules::object_type::ObjectType& type, bool onyx);

}  // namespace sim::unit_ai
