#pragma once

// The serial ground mover of one object for one logic frame: the drive-track
// turn and track following of Drive and Ship locomotors, the head selection
// and cell admission of Walk and Mech locomotors, and the movement of
// objects without a locomotor. It runs for objects the parallel movement
// batch did not move, or for every object while the movement pass is
// serial.
//
// The movement services of the locomotion and movement subsystems are
// reached through the role interfaces below; this module fixes which of
// them run, in which order and under which guards.

#include <cstdint>

#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::ground_movement {

using frame_hosts::StepResult;
using frame_inputs::FrameInputs;

// The kind argument of an object without a locomotor.
inline constexpr std::uint8_t kNoLocomotor = 255;
// The piggyback-walk argument when the caller did not find the object.
inline constexpr std::uint8_t kPiggybackUnknown = 2;
// Mode of the per-cell step after a track turn ends.
inline constexpr std::uint8_t kTrackTurnCellMode = 0;
// The admission wait after a found path or a gate asked to open.
inline constexpr std::uint32_t kAdmissionWait = 10;

// What the ground mover reports.
struct GroundMovementOutcome {
  std::uint32_t ground_value_present = 0;
  std::uint32_t ground_value = 0;
  std::uint8_t cell_flag = 0;
  friend bool operator==(const GroundMovementOutcome&, const GroundMovementOutcome&) = default;
};

// The answers of the mech head step.
inline constexpr std::uint8_t kMechHeadStayed = 0;
inline constexpr std::uint8_t kMechNoHeadStep = 2;

// The services of the ground mover. Every call takes the object's id, which
// the caller has just found stored; a service answers its neutral value (false,
// 0) for an id that is no longer stored. Services marked "queues follow-ups"
// may leave left-call follow-ups, which the mover applies after them.
class GroundMovementHost {
 public:
  virtual ~GroundMovementHost() = default;
  // The mech head step: kMechNoHeadStep when there is none, kMechHeadStayed
  // when the head stayed, anything else when a head step was taken; the
  // step is kept for run_completed_walk_step.
  virtual std::uint8_t process_mech_head(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Completes the walk step taken last; answers its cell flag.
  virtual StepResult<std::uint8_t> run_completed_walk_step(Simulation& world, FrameInputs& inputs,
                                                           std::uint64_t id) = 0;
  // Records the slope under the object for the current frame.
  virtual void sample_ground_locomotor_slope(Simulation& world, std::uint64_t id) = 0;
  virtual bool deactivated(const Simulation& world, std::uint64_t id) const = 0;
  // A navigation destination of kind 0 equal to the object's current cell.
  virtual bool navigation_at_own_cell(const Simulation& world, std::uint64_t id) const = 0;
  // The mission is Guard and the track destination equals the object's
  // exact position (cell and sub-cell lepton on each axis, and its height).
  virtual bool guarding_at_track_destination(const Simulation& world, std::uint64_t id) const = 0;
  // The body facing rotates: rotation rate at least 1, its timer running.
  virtual bool body_turning(const Simulation& world, std::uint64_t id) const = 0;
  // Stops the track's navigation order; queues follow-ups.
  virtual void track_navcom_stop(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The per-cell step in the given mode; answers its cell flag.
  virtual StepResult<std::uint8_t> per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                    std::uint8_t mode) = 0;
  // Whether the track may move on this frame; queues follow-ups.
  virtual bool track_movement_gates(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The movement road: the frame's movement plan with its path requests,
  // head steps (through apply_admission), track points, track ends, walk
  // boundaries and rest calls. Answers the plan's ground value pair (raised
  // as the road reports) and the cell flag it gathered.
  virtual StepResult<GroundMovementOutcome> movement_road(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                          std::uint8_t kind, std::uint8_t piggyback) = 0;
  // The rest tail; the first queues follow-ups.
  virtual void track_process_rest_tail(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void track_rest_speed_tail(Simulation& world, std::uint64_t id) = 0;
};

// Runs the ground mover. `kind` is the active locomotor kind as its number,
// or kNoLocomotor.
StepResult<GroundMovementOutcome> process_ground_movement(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                          std::uint8_t piggyback, std::uint8_t kind,
                                                          GroundMovementHost& host);

// The mover of a head whose cell admission answered.
struct AdmissionFacts {
  // The object moves with a Mech locomotor.
  bool mech = false;
  // Its type may crush.
  bool type_crushes = false;
  // The head cell's overlay record is present and of kind 0.
  bool crushable_overlay = false;
  // The movement plan allows a retry.
  bool retry_allowed = false;
};

// The services of one admission answer; each queues follow-ups where noted.
class WalkAdmissionHost {
 public:
  virtual ~WalkAdmissionHost() = default;
  // Picks the sub-cell destination; queues follow-ups. An error of this or
  // any other fallible call ends the admission with it.
  virtual StepResult<bool> walk_find_sub_cell_dest(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void mech_crush_ahead(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void finish_fresh_head(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void clear_walk_speed(Simulation& world, std::uint64_t id) = 0;
  virtual void clear_pending_head(Simulation& world, std::uint64_t id) = 0;
  virtual void set_admission_wait(Simulation& world, std::uint64_t id, std::uint32_t frames) = 0;
  virtual StepResult<> walk_refused_animation(Simulation& world, std::uint64_t id) = 0;
  virtual void walk_lookup_cell(Simulation& world, std::uint64_t id) = 0;
  virtual StepResult<> uncloak_cell_contacts(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual StepResult<> walk_retry_admission(Simulation& world, std::uint64_t id) = 0;
  virtual StepResult<> walk_blocked_delay(Simulation& world, std::uint64_t id) = 0;
  virtual void request_gate_open_for_cell(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void find_blocking_object(Simulation& world, std::uint64_t id) = 0;
  // Queues follow-ups.
  virtual StepResult<> walk_override_blocker(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual StepResult<> clear_walk_admission_path(Simulation& world, std::uint64_t id) = 0;
  // Queues follow-ups.
  virtual StepResult<> walk_stop_moving(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Queues follow-ups.
  virtual StepResult<> walk_scatter_or_stop(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
};

// Acts on an admission code 0 to 7 of the head cell; a code above 7 is the
// error "Walk Foot+1AC answered outside0..7", and the first error of a host
// call ends it and is passed on. A Mech enters with crushing on 0, and on 4
// and 5 when its type crushes and the overlay is crushable.
StepResult<> apply_admission(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::uint8_t code,
                             const AdmissionFacts& facts, WalkAdmissionHost& host);

}  // namespace sim::world::ground_movement
