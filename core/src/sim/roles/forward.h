#pragma once

// The names the role interfaces pass around, declared only: a role header
// includes this and never the world record.

#include <array>
#include <cstdint>
#include <expected>

#include "sim/diagnostics/frame_error.h"

namespace sim::components {
struct DriveCoord;
struct NavTargetRef;
}  // namespace sim::components

namespace sim::intern {
struct InternedId;
}

namespace sim::movement::ground_pose {
struct WorldCoord;
}

namespace sim::world {
class Simulation;
}

namespace sim::world::frame_inputs {
struct FrameInputs;
struct SessionCommandArgs;
}  // namespace sim::world::frame_inputs

namespace sim::world::frame_completion {
struct FrameCompletion;
}

namespace sim::world::frame_hosts {
struct LiveObjectPassOutcome;
struct PassCounters;
enum class NonEntityKind : std::uint8_t;
}  // namespace sim::world::frame_hosts

namespace sim::world::object_turn {
struct ChangeFlags;
struct CommitFlags;
struct SavedSleepCheck;
struct SleeperAnswer;
enum class SteadyCount : std::uint8_t;
}  // namespace sim::world::object_turn

namespace sim::world::owner_change {
struct TypeFlags;
enum class Trace : std::uint8_t;
}  // namespace sim::world::owner_change

namespace sim::roles {

using world::Simulation;
using world::frame_completion::FrameCompletion;
using world::frame_inputs::FrameInputs;
using world::frame_inputs::SessionCommandArgs;

// A point in leptons: x, y, z.
using Coord = std::array<std::int32_t, 3>;

// A step's result: an error ends the frame with no rollback.
template <class T = void>
using StepResult = std::expected<T, world::frame_error::FrameAdvanceError>;

}  // namespace sim::roles
