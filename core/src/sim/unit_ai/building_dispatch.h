#pragma once

// The building mission dispatch: a building's mission handler runs when its
// dispatch timer has run out, and the frames it answers re-arm the timer.
// Holds the guard step of guarding buildings.

#include <cstdint>

#include "sim/unit_ai/neighbours.h"

namespace sim::unit_ai {

// An unarmed building with HasStupidGuardMode waits this long on guard.
inline constexpr std::int32_t kStupidGuardDelay = 100;

// True when the stored building is alive, not dying, has health of at
// least 1 and its dispatch timer has no time left.
bool building_handler_due(const Simulation& world, std::uint64_t id, std::int32_t frame);

// One building's mission step.
StepResult<> dispatch_building_mission(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                       AiNeighbours& neighbours);

}  // namespace sim::unit_ai
