#pragma once

// Stopping a walker, the infantry's Stop_Driver after a path failure, and the
// stages that finish a failed walk, each of which may be deferred behind the
// world's call follow-ups.

#include <cstdint>
#include <string_view>

#include "sim/locomotion/walk_world.h"

namespace sim::locomotion::walk_path {

using walk_world::DriveCoord;
using walk_world::FailedWalkStage;
using walk_world::WalkWorld;

// Infantry Do_Action numbers.
inline constexpr std::int32_t kDoReady = 0;
inline constexpr std::int32_t kDoProne = 2;
inline constexpr std::int32_t kDoDeploy = 27;
inline constexpr std::int32_t kDoDeployed = 28;
inline constexpr std::int32_t kDoDeployedIdle = 30;

// "AfterReceiver" or "Stop".
std::string_view failed_walk_stage_name(FailedWalkStage stage);

util::Result<void> walk_stop_moving(WalkWorld& world, std::uint64_t walker);
util::Result<void> infantry_stop_driver(WalkWorld& world, std::uint64_t receiver);

// The first stage after a walk's path search failed.
util::Result<void> finish_failed_walk_process(WalkWorld& world, std::uint64_t walker);
util::Result<void> finish_failed_walk_after_receiver(WalkWorld& world, std::uint64_t walker);
util::Result<void> finish_failed_walk_stop(WalkWorld& world, std::uint64_t walker);
// A deferred stage, as its follow-up resumes it.
util::Result<void> finish_failed_walk_tail(WalkWorld& world, std::uint64_t walker, FailedWalkStage stage);

}  // namespace sim::locomotion::walk_path
