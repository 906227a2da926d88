#pragma once

// Small helpers of the movement pass's tests: a plan's kind by name and a
// gate that holds no mover.

#include <iterator>
#include <string>
#include <variant>

#include "sim/movement/parallel_pass.h"

namespace move_plan_support {

// The name of the plan's kind, as the alternatives of MovePlan stand.
inline std::string kind_name(const sim::movement::parallel_pass::MovePlan& plan) {
  static const char* const kNames[] = {"Skip",          "Serial",      "NoOp",         "SlopeSample",   "WalkIdle",
                                       "WalkWaitTimer", "WalkWebbed",  "WalkStep",     "WalkCrossCell", "WalkFreshHead",
                                       "WalkDeferPath", "TrackRest",   "TrackStop",    "TrackStep",     "TrackDoorWait",
                                       "TrackFace",     "WalkBlocked", "TrackBlocked", "TrackFresh"};
  static_assert(std::size(kNames) == std::variant_size_v<sim::movement::parallel_pass::MovePlan>);
  return kNames[plan.index()];
}

// No temporal warp holds a mover and none is frozen.
struct OpenGate final : sim::movement::parallel_pass::MoveGateHost {
  bool temporal_warp_holds(const sim::game_entity::GameEntity&) const override { return false; }
  bool zavido_frozen(const sim::game_entity::GameEntity&) const override { return false; }
};

}  // namespace move_plan_support
