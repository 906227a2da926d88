#pragma once

// The movement plans of walkers: one frame of the serial walker, chosen
// from the read-only view of the pass, and what applying each walk plan
// writes. A frame the plans cannot express is refused (Serial).

#include "sim/movement/parallel_pass.h"

namespace sim::movement::walk_plan {

using parallel_pass::ClaimedCells;
using parallel_pass::MovementJob;
using parallel_pass::MovePlan;
using parallel_pass::MoveWorld;
using parallel_pass::ParallelMoveView;

// The plan of a Walk mover without a piggyback stash. Only reads.
MovePlan compute_walk(const ParallelMoveView& view, const MovementJob& job, const game_entity::GameEntity& entity,
                      bool steady);

// Whether the plan is a walk kind.
bool is_walk_plan(const MovePlan& plan);
// Whether applying the walk plan writes its mover.
bool writes_entity(const MovePlan& plan);
// Applies a walk plan; true when applied (a mover that is gone counts).
bool apply_walk(MoveWorld& world, const ClaimedCells& claimed, const MovementJob& job, const MovePlan& plan);

}  // namespace sim::movement::walk_plan
