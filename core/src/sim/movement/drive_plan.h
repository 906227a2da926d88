#pragma once

// The movement plans of Drive and Ship movers: one frame of the serial
// drive-track locomotor, chosen from the read-only view of the pass, and
// what applying each track plan writes. A frame the plans cannot express is
// refused (Serial). Expressed so far: the rest of a latched track, the step
// along the current track with at most one cell crossing, the stop of a
// mover with nothing to drive, the wait of a mover without a path step for
// its search timer or for the search the path batch defers, the door wait
// and body turn before the next track, the wait for a blocked next cell
// while no search is run at once, and the start of a fresh track into a
// free next cell with its first step on it; every chain and track end runs
// serially.

#include <optional>

#include "sim/movement/parallel_pass.h"

namespace sim::movement::drive_plan {

using parallel_pass::ClaimedCells;
using parallel_pass::MovementJob;
using parallel_pass::MovePlan;
using parallel_pass::MoveWorld;
using parallel_pass::ParallelMoveView;

// The plan of a Drive or Ship mover (`is_ship` picks the ship runtime and
// its 64 table rows). Only reads.
MovePlan compute_track(const ParallelMoveView& view, const MovementJob& job, const game_entity::GameEntity& entity,
                       bool steady, bool is_ship);

// What one frame of drive-track points does to a mover.
struct SameCellStep {
  ground_pose::Position position;
  facing_class::FacingClass facing;
  locomotion::track_process::TrackProgress progress;
  parallel_pass::plan::RawTrackMark first_mark;
  parallel_pass::plan::RawTrackMark second_mark;
  parallel_pass::plan::TrackCrossing crossing;
  friend bool operator==(const SameCellStep&, const SameCellStep&) = default;
};

// What the point payment is given besides the mover.
struct TrackStepInputs {
  locomotion::track_process::TrackProgress progress;
  bool is_ship = false;
  // Leptons of this frame's speed step.
  std::int32_t distance = 0;
  // The track's head-to point.
  components::DriveCoord head;
  // The path direction at the replay's cursor, when there is one below 8.
  std::optional<std::uint8_t> path_direction;
  bool foot_occupation = false;
  // The step may cross into another cell (once).
  bool may_cross = false;
  std::uint32_t frame = 0;
};

// Pays the frame's drive-track points as the serial point runner pays them
// and takes the residual step; none when the frame ends the track, would
// chain into the next curve, reaches the cell-mark point twice, finds no
// point to pay, reaches a negative coordinate, or leaves its cell where it
// may not: without `may_cross`, a second time, where the crossing would
// tell a neighbour something, or on the residual step before any point was
// paid while the foot occupation is enabled.
std::optional<SameCellStep> step_track_same_cell(const ParallelMoveView& view, const game_entity::GameEntity& entity,
                                                 const TrackStepInputs& inputs);

// Whether resting would zero the mover's speed: its speed fraction is above
// zero, it is alive with a locomotor, the selected runtime has no
// destination (nor, unless `ignore_progress`, a head), and the path replay
// has no direction left.
bool track_rest_speed_writes(const game_entity::GameEntity& entity, bool is_ship, bool ignore_progress);

// Whether the plan is a drive-track kind.
bool is_track_plan(const MovePlan& plan);
// Whether applying the track plan writes its mover.
bool writes_entity(const MovePlan& plan);
// Applies a track plan; true when applied (a mover that is gone counts).
bool apply_track(MoveWorld& world, ClaimedCells& claimed, const MovementJob& job, const MovePlan& plan);

}  // namespace sim::movement::drive_plan
