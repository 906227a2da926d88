#pragma once

// The object pass, logic step 14: every object of the logic list takes its
// turn once. The serial pass runs whole turns in logic-list order; the
// batched pass splits them into phases whose read-only work is computed on
// the worker pool and applied on the calling thread in logic-list order,
// each refused object taking the serial form of that phase instead. With
// separate turn streams each visit draws from a stream of its own, so the
// outcome does not depend on how the pool schedules the work.

#include <cstdint>
#include <expected>

#include "sim/world/frame_hosts.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::object_pass {

using frame_hosts::LiveObjectPassOutcome;
using frame_hosts::ObjectPassHost;

// Visit modes.
inline constexpr std::uint16_t kWholeTurn = 2;
inline constexpr std::uint16_t kPreMoveTurn = 3;
inline constexpr std::uint16_t kExtraTurnFlag = 0x100;

// Stream seeds beside the entity id and the pass seed.
inline constexpr std::uint64_t kLocomotorStreamSalt = 0x9E3779B97F4A7C15;
inline constexpr std::uint64_t kPostMoveStreamSalt = 0xBF58476D1CE4E5B9;

std::expected<LiveObjectPassOutcome, frame_error::FrameAdvanceError> advance_live_object_pass(
    Simulation& world, frame_inputs::FrameInputs& inputs, ObjectPassHost& host);

// Whether a self-heal interval falls on the frame: never for 0, nor for -1
// on the most negative frame; the frame is read as a signed 32-bit value.
bool self_heal_due(std::uint32_t binary_frame, std::int32_t interval);

}  // namespace sim::world::object_pass
