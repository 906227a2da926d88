#pragma once

// The movement step of one object's turn: the state machine of the object's
// active locomotor for one logic frame, then the world's side of that step
// (cell arrival, crashes, warps, dig effects, display layer changes). The
// object turn runs it for every object not travelling a tube; the object
// pass runs it for the movers its movement batch refused.
//
// The locomotor kinds' processes and the world services they lead to are
// reached through the role interfaces below; this module fixes which of
// them run, in which order, under which guards, and what the turn is told.

#include <cstdint>
#include <optional>

#include "sim/object_pass/object_turn.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world_movers/ground_movement.h"

namespace sim::movement::parallel_pass {
class MoveGateHost;
}

namespace sim::world {
class Simulation;
}

namespace sim::world::active_locomotor {

using frame_hosts::StepResult;
using frame_inputs::FrameInputs;

// The frame-profile area of the movement step.
inline constexpr std::size_t kLocomotorArea = 13;
// Mode of every per-cell step this module runs.
inline constexpr std::uint8_t kCellMode = 1;
// The target of the tunnel's dropped arrival errors.
inline constexpr std::string_view kTunnelLogTarget = "tilmark_core::sim::movement::tunnel_process";

struct ActiveLocomotorOutcome {
  // The ground mover's value, passed on unchanged; 0 for other kinds.
  std::uint32_t ground_value_present = 0;
  std::uint32_t ground_value = 0;
  // A locomotor branch ran.
  std::uint8_t processed = 0;
  // The per-cell step's or the kind's own flag; the turn ORs it into its
  // bridge-state change.
  std::uint8_t cell_flag = 0;
  // The per-cell step ran in this call.
  std::uint8_t cell_step_ran = 0;
  // The object crashed in this step or no longer exists.
  std::uint8_t gone = 0;
  friend bool operator==(const ActiveLocomotorOutcome&, const ActiveLocomotorOutcome&) = default;
};

// What an extension module's motion did when it took the step.
struct ModuleMotion {
  std::uint8_t cell_flag = 0;
  std::uint8_t cell_step_ran = 0;
};

// What the hover move reports.
struct HoverMoveResult {
  std::uint8_t cell_flag = 0;
  std::uint8_t cell_step_ran = 0;
  // False when the move is not done; the hover tail runs after it then.
  bool done = true;
};

// What a flight step reports.
struct FlightStep {
  bool crashed = false;
  // The step asks for the per-cell step.
  bool wants_cell_step = false;
  std::uint8_t cell_flag = 0;
  std::uint8_t cell_step_ran = 0;
};

// The services of the movement step that the locomotor kinds and the world
// provide. Every call takes the id of an object the caller has just found
// stored; a service answers its neutral value (false, 0, none) for an id
// that is no longer stored. Services marked "queues follow-ups" may leave
// left-call follow-ups, which the step applies right after them. Errors are
// returned unchanged to the turn.
class ActiveLocomotorHost {
 public:
  virtual ~ActiveLocomotorHost() = default;

  // Entry.
  virtual bool onyx_plays(const FrameInputs& inputs) const = 0;
  virtual bool has_drop_pod(const Simulation& world, std::uint64_t id) const = 0;
  // The drop pod's landing or flight with its explosion damage and effects.
  virtual StepResult<> drop_pod_step(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // An extension module's push or answer for the object; present when it
  // took the step (the normal dispatch is then skipped).
  virtual StepResult<std::optional<ModuleMotion>> module_motion(Simulation& world, FrameInputs& inputs,
                                                                std::uint64_t id) = 0;

  // Shared by the branches.
  virtual bool frozen_for_movement(const Simulation& world, std::uint64_t id) const = 0;
  // Queues follow-ups.
  virtual void complete_pending_order(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Raises the world's count of objects whose movement the batch applied.
  virtual void count_batch_moved(Simulation& world) = 0;
  // Sets or clears the piggyback mark of the first Walk locomotor in the
  // object's chain (the active one, then the stashed ones in order).
  virtual void mark_piggyback_walk(Simulation& world, std::uint64_t id, bool on) = 0;
  // Queues follow-ups.
  virtual void assign_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // Hover: whether the hover step yields a move (kept for hover_move).
  virtual bool hover_step(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual StepResult<HoverMoveResult> hover_move(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void hover_process_tail(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // Air. The Fly flight step of a live Fly object, from its flight level to
  // the flight motion; never asks for the per-cell step. Queues follow-ups.
  virtual StepResult<FlightStep> fly_flight_step(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // After a flight step without a crash: the horizontal step of a live,
  // powered Fly object with health, a horizontal move, both phase bytes
  // clear and a flight height of at least 1 lepton; answers whether it ran.
  // Queues follow-ups.
  virtual StepResult<bool> fly_horizontal_step(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Then the fly phase's completion (with health above 0) and the playfield
  // latch. Queues follow-ups.
  virtual StepResult<> fly_phase_step(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The display layer of the object as registered; none when not found.
  virtual std::optional<std::uint8_t> entity_display_layer(const Simulation& world, std::uint64_t id) const = 0;
  virtual std::uint8_t entity_layer(const Simulation& world, std::uint64_t id) const = 0;
  virtual void submit_entity_display(Simulation& world, std::uint64_t id) = 0;
  // The jumpjet cruise step on a copy of the cruise runtime, put back
  // after; none when the object has no cruise runtime.
  virtual StepResult<std::optional<FlightStep>> jumpjet_cruise(Simulation& world, FrameInputs& inputs,
                                                               std::uint64_t id) = 0;
  // Crash impacts; the jumpjet one answers its cell flag. Their errors end
  // the step.
  virtual StepResult<std::uint8_t> jumpjet_crash_impact(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual StepResult<> fly_crash_impact(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void aircraft_tracker_remove(Simulation& world, std::uint64_t id) = 0;
  // Queues follow-ups.
  virtual void infantry_crash_impact(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // Teleport.
  virtual bool has_chrono_warp(const Simulation& world, std::uint64_t id) const = 0;
  // Answers its cell flag.
  virtual StepResult<std::uint8_t> process_chrono_warp(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The warp latch; an object without a teleport state counts as latched.
  virtual bool warp_latched(const Simulation& world, std::uint64_t id) const = 0;
  // A resolved warp whose cell and sub-cell equal the object's, latch clear.
  virtual bool warp_destination_reached(const Simulation& world, std::uint64_t id) const = 0;
  // Departure: dropped as a target, warped out at its place, a parasite
  // released, foot marks lifted, the departure sound.
  virtual void teleport_depart(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Steps the teleport; true when the warp timer is due.
  virtual bool process_teleport(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void teleport_timer_check(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Arrival before the per-cell step: foot marks at the destination and the
  // arrival sound.
  virtual void teleport_arrive(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void pickup_crate(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void teleport_warp_in(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // Rocket: steps a Rocket payload with the world's rocket host and writes
  // the copy back while the payload stays; answers the host's result byte,
  // 0 without a Rocket payload.
  virtual StepResult<std::uint8_t> rocket_process(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual StepResult<ActiveLocomotorOutcome> process_rocket_locomotor(Simulation& world, FrameInputs& inputs,
                                                                      std::uint64_t id, std::uint8_t result) = 0;

  // Tunnel.
  virtual std::int32_t tunnel_height(const Simulation& world, std::uint64_t id) const = 0;
  virtual void tunnel_pre_dig_in(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void tunnel_full_speed(Simulation& world, std::uint64_t id) = 0;
  virtual void tunnel_dig_effects(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool first,
                                  bool second) = 0;
  virtual void detach_all(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void tunnel_dug_in(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual StepResult<> tunnel_digging(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void tunnel_pre_dig_out(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Queues follow-ups.
  virtual void tunnel_stop_moving(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void tunnel_end_move(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void deselect_over_player_shroud(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void tunnel_damage_smoke(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
};

struct LocomotorHosts {
  ActiveLocomotorHost& active;
  ground_movement::GroundMovementHost& ground;
};

// Runs the movement step. An object that is gone, has no locomotor, is
// dying, in limbo or falling (the last only when its row flag is clear)
// is skipped with processed 0.
StepResult<ActiveLocomotorOutcome> process_active_locomotor(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                            LocomotorHosts hosts);

// The movement step as the object turn reads it.
object_turn::MovementOutcome turn_movement_outcome(const ActiveLocomotorOutcome& outcome);
StepResult<object_turn::MovementOutcome> turn_movement_step(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                            LocomotorHosts hosts);

// The object pass's serial stage for a refused mover: whether it takes the
// step (the movement pass's re-check), and the step as the pass reads it.
bool serial_step_due(const Simulation& world, const movement::parallel_pass::MoveGateHost& gate,
                     const frame_hosts::MoveCandidate& candidate, bool steady);
frame_hosts::LocomotorStepOutcome serial_step_outcome(const ActiveLocomotorOutcome& outcome);
StepResult<frame_hosts::LocomotorStepOutcome> serial_locomotor_step(Simulation& world, FrameInputs& inputs,
                                                                    const frame_hosts::MoveCandidate& candidate,
                                                                    LocomotorHosts hosts);

}  // namespace sim::world::active_locomotor
