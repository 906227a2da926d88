#pragma once

// Entering idle mode: the mission an object that has nothing left to do
// falls back to (Guard or AreaGuard, or Attack or Move while it still has
// a target or a destination).

#include <cstdint>

#include "sim/unit_ai/neighbours.h"

namespace rules::mission_data {
struct MissionControl;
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

}  // namespace sim::unit_ai
