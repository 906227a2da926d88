/*
 * Runs one object's locomotor for one frame and reports the result in the forms the object turn
 * and the serial stage read. A Step looks the object up, lets a drop pod or an extension module
 * take the whole step, and otherwise dispatches on the locomotor kind. Host calls may change or
 * remove the object, so the branches keep its id and look it up again where they need it after
 * such calls. Follow-ups queued by a service are applied before the next stage that builds on
 * them, and errors go back to the caller, apart from a tunnel arrival's, which is logged.
 */
#include "sim/world_movers/active_locomotor.h"

#include "sim/diagnostics/frame_profile.h"
#include "sim/movement/parallel_pass.h"
#include "sim/world/simulation.h"
#include "util/log.h"

namespace sim::world::active_locomotor {

namespace {

using entity_store::EntityCategory;
using entity_store::GameEntity;
using locomotion::tunnel_movement::TunnelRuntime;
using locomotion::tunnel_movement::TunnelState;
using rules::locomotor_type::LocomotorKind;

// Bits of the hot row's quiet byte.
constexpr std::uint8_t kRowFlag = 0x01;
// Makes ground() skip the movement process, unless bit 0 of the world's serial_path is set.
constexpr std::uint8_t kMovedByBatch = 0x04;

// Asked after a tunnel arrival, whose per-cell step may have killed the object, put it in limbo or
// made it fall.
bool on_map_and_steady(const GameEntity& e) { return e.is_object_alive() && !e.in_limbo() && !e.is_falling_down(); }

// Lives for a single call and holds references to the world, inputs and hosts, which must outlast
// it. It stores the object's id instead of a pointer, because services running in between may
// remove the object.
class Step {
 public:
  Step(Simulation& world, FrameInputs& inputs, std::uint64_t id, LocomotorHosts hosts)
      : world_(world), inputs_(inputs), id_(id), host_(hosts.active), ground_(hosts.ground) {}

  StepResult<ActiveLocomotorOutcome> run();

 private:
  // Looks the object up afresh and gives null once it is gone. Don't hold the pointer across a
  // call that can change the store.
  const GameEntity* entity() const { return world_.substrate.store.get(id_); }
  StepResult<> follow_ups() { return frame_hosts::apply_pending_follow_ups(world_, inputs_); }
  // Applies the order's follow-ups before returning, so the object may have another locomotor, or
  // be gone, afterwards. Callers must look it up again.
  StepResult<> complete_pending_order() {
    host_.complete_pending_order(world_, inputs_, id_);
    return follow_ups();
  }

  StepResult<ActiveLocomotorOutcome> ground(LocomotorKind kind, std::uint8_t row);
  StepResult<ActiveLocomotorOutcome> hover();
  StepResult<ActiveLocomotorOutcome> air(LocomotorKind kind);
  StepResult<ActiveLocomotorOutcome> crash(bool jumpjet);
  StepResult<ActiveLocomotorOutcome> teleport();
  StepResult<ActiveLocomotorOutcome> rocket();
  StepResult<ActiveLocomotorOutcome> tunnel();
  StepResult<void> tunnel_state(TunnelState state, std::int32_t height, ActiveLocomotorOutcome& out);

  Simulation& world_;
  FrameInputs& inputs_;
  std::uint64_t id_;
  ActiveLocomotorHost& host_;
  ground_movement::GroundMovementHost& ground_;
};

StepResult<ActiveLocomotorOutcome> Step::run() {
  // 1. Switches back on every way out.
  const frame_profile::Area area = frame_profile::area(kLocomotorArea);
  // 2.
  const auto looked = world_.substrate.store.get_and_quiet(id_);
  if (!looked) return ActiveLocomotorOutcome{};
  const GameEntity& e = *looked->first;
  const std::uint8_t row = looked->second;
  if (!e.locomotor || e.death.dying || e.in_limbo()) return ActiveLocomotorOutcome{};
  // A set row flag lets a falling object take its step; the dying and limbo tests above have no
  // such exception.
  if ((row & kRowFlag) == 0 && e.is_falling_down()) return ActiveLocomotorOutcome{};
  // Copied out while the reference is fresh, as the calls below take the world as mutable and e is
  // not read after them.
  const LocomotorKind kind = e.locomotor->kind;
  // 3. A drop pod is the whole step.
  if (host_.onyx_plays(inputs_) && host_.has_drop_pod(world_, id_)) {
    if (auto ran = host_.drop_pod_step(world_, inputs_, id_); !ran) return std::unexpected(ran.error());
    return ActiveLocomotorOutcome{.processed = 1};
  }
  // 4.
  auto motion = host_.module_motion(world_, inputs_, id_);
  if (!motion) return std::unexpected(motion.error());
  if (const std::optional<ModuleMotion>& taken = *motion) {
    return ActiveLocomotorOutcome{.processed = 1, .cell_flag = taken->cell_flag, .cell_step_ran = taken->cell_step_ran};
  }
  // 5.
  switch (kind) {
    case LocomotorKind::Drive:
    case LocomotorKind::Walk:
    case LocomotorKind::Ship:
    case LocomotorKind::Mech:
      return ground(kind, row);
    case LocomotorKind::Hover:
      return hover();
    case LocomotorKind::Fly:
    case LocomotorKind::Jumpjet:
      return air(kind);
    case LocomotorKind::Teleport:
      return teleport();
    case LocomotorKind::Rocket:
      return rocket();
    case LocomotorKind::Tunnel:
      return tunnel();
  }
  // Reached only by a kind value outside the cases above; processed stays 0, as for a skipped
  // object.
  return ActiveLocomotorOutcome{};
}

// The row byte is the one read on entry in run(). The frozen test comes first, so a frozen object
// is neither counted as batch-moved nor has its slope sampled, yet it still reports processed.
StepResult<ActiveLocomotorOutcome> Step::ground(LocomotorKind kind, std::uint8_t row) {
  const ActiveLocomotorOutcome processed{.processed = 1};
  // 1.
  if (host_.frozen_for_movement(world_, id_)) return processed;
  // 2. The batch already moved it.
  if ((world_.serial_path & 1) == 0 && (row & kMovedByBatch) != 0) {
    // With serial_path 2 and row 0x05, 2 & 1 is 0 and 0x05 & 0x04 is 4, so the step ends here;
    // with serial_path 3 the same row goes through the full process.
    host_.count_batch_moved(world_);
    ground_.sample_ground_locomotor_slope(world_, id_);
    return processed;
  }
  // 3.
  if (auto ran = complete_pending_order(); !ran) return std::unexpected(ran.error());
  // 4.
  const GameEntity* e = entity();
  // The pending order may have changed the object, so the arguments are worked out again. A
  // vanished object keeps the dispatched kind with an unknown piggyback, one without a locomotor
  // passes kNoLocomotor and 0, and otherwise the present kind is used.
  std::uint8_t kind_arg = static_cast<std::uint8_t>(kind);
  std::uint8_t piggyback = ground_movement::kPiggybackUnknown;
  if (e != nullptr) {
    kind_arg = ground_movement::kNoLocomotor;
    piggyback = 0;
  }
  if (e != nullptr && e->locomotor) {
    kind = e->locomotor->kind;
    kind_arg = static_cast<std::uint8_t>(kind);
    // Gives 1 only for a Walk locomotor that holds a piggyback; a Drive locomotor holding one
    // gives 0.
    piggyback = kind == LocomotorKind::Walk && e->locomotor->piggyback.has_value() ? 1 : 0;
  }
  const bool marked = piggyback == 1;
  if (marked) host_.mark_piggyback_walk(world_, id_, true);
  auto moved = ground_movement::process_ground_movement(world_, inputs_, id_, piggyback, kind_arg, ground_);
  // Cleared before the error test, so a failed move doesn't leave the mark set.
  if (marked) host_.mark_piggyback_walk(world_, id_, false);
  if (!moved) return std::unexpected(moved.error());
  return ActiveLocomotorOutcome{.ground_value_present = moved->ground_value_present,
                                .ground_value = moved->ground_value,
                                .processed = 1,
                                .cell_flag = moved->cell_flag};
}

// The tail runs when there is no move or when the move is not done. A finished move skips it.
StepResult<ActiveLocomotorOutcome> Step::hover() {
  if (auto ran = complete_pending_order(); !ran) return std::unexpected(ran.error());
  ActiveLocomotorOutcome out{.processed = 1};
  if (!host_.hover_step(world_, inputs_, id_)) {
    host_.hover_process_tail(world_, inputs_, id_);
    return out;
  }
  auto moved = host_.hover_move(world_, inputs_, id_);
  if (!moved) return std::unexpected(moved.error());
  // An unfinished move's cell flags are dropped: the outcome returned here carries processed
  // alone.
  if (!moved->done) {
    host_.hover_process_tail(world_, inputs_, id_);
    return out;
  }
  out.cell_flag = moved->cell_flag;
  out.cell_step_ran = moved->cell_step_ran;
  return out;
}

StepResult<ActiveLocomotorOutcome> Step::air(LocomotorKind kind) {
  // Taken from the kind at dispatch and used for the report in part 5. Which flight runs is
  // decided from the kind found after the pending order, and the two can differ.
  const bool jumpjet = kind == LocomotorKind::Jumpjet;
  ActiveLocomotorOutcome out{.processed = 1};
  // 1.
  if (host_.frozen_for_movement(world_, id_)) return out;
  // 2.
  if (auto ran = complete_pending_order(); !ran) return std::unexpected(ran.error());
  const GameEntity* e = entity();
  if (e == nullptr) return out;
  FlightStep step;
  if (e->is_object_alive() && !e->in_limbo() && e->locomotor && e->locomotor->kind == LocomotorKind::Fly) {
    // 3.
    auto flown = host_.fly_flight_step(world_, inputs_, id_);
    if (!flown) return std::unexpected(flown.error());
    // A crash leaves at once, ahead of the horizontal and phase steps, which are meant for an
    // object still flying.
    if (flown->crashed) return crash(false);
    if (auto ran = follow_ups(); !ran) return std::unexpected(ran.error());
    auto steered = host_.fly_horizontal_step(world_, inputs_, id_);
    if (!steered) return std::unexpected(steered.error());
    if (*steered) {
      if (auto ran = follow_ups(); !ran) return std::unexpected(ran.error());
    }
    if (auto phased = host_.fly_phase_step(world_, inputs_, id_); !phased) return std::unexpected(phased.error());
    if (auto ran = follow_ups(); !ran) return std::unexpected(ran.error());
    step = *flown;
    // Keeps part 5 from running the per-cell step for a Fly object, whatever the flight step asked
    // for.
    step.wants_cell_step = false;
  } else {
    // 4.
    const bool jumpjet_now = e->locomotor && e->locomotor->kind == LocomotorKind::Jumpjet;
    // Read before the cruise so that the layer can be compared afterwards. It stays empty for
    // other kinds, which turns the comparison off.
    const std::optional<std::uint8_t> layer =
        jumpjet_now ? host_.entity_display_layer(world_, id_) : std::optional<std::uint8_t>{};
    auto cruised = host_.jumpjet_cruise(world_, inputs_, id_);
    if (!cruised) return std::unexpected(cruised.error());
    if (*cruised) {
      if ((*cruised)->crashed) return crash(jumpjet_now);
      step = **cruised;
    }
    const GameEntity* after = entity();
    // Submits the object again only if it is still alive and its layer moved away from the one
    // registered before the cruise.
    if (layer && after != nullptr && after->is_object_alive() && host_.entity_layer(world_, id_) != *layer) {
      host_.submit_entity_display(world_, id_);
    }
  }
  // 5.
  if (jumpjet) {
    // A jumpjet passes on what its cruise reported, and wants_cell_step is not consulted. If the
    // cruise gave nothing, both values stay 0.
    out.cell_flag = step.cell_flag;
    out.cell_step_ran = step.cell_step_ran;
  } else if (step.wants_cell_step) {
    auto flag = ground_.per_cell_process(world_, inputs_, id_, kCellMode);
    if (!flag) return std::unexpected(flag.error());
    // Either source can raise the flag: 0 from the flight step and 1 from the per-cell step give
    // 1.
    out.cell_flag = step.cell_flag | *flag;
    out.cell_step_ran = 1;
  }
  return out;
}

// Infantry is tested before the crash kind, so it takes its own impact for Fly and jumpjet alike
// and returns with gone still 0. Other categories, and an object no longer stored, go by the crash
// kind and report gone.
StepResult<ActiveLocomotorOutcome> Step::crash(bool jumpjet) {
  // 6.
  ActiveLocomotorOutcome out{.processed = 1};
  const GameEntity* e = entity();
  if (e != nullptr && e->category == EntityCategory::Infantry) {
    host_.aircraft_tracker_remove(world_, id_);
    host_.infantry_crash_impact(world_, inputs_, id_);
    if (auto ran = follow_ups(); !ran) return std::unexpected(ran.error());
    return out;
  }
  if (jumpjet) {
    auto flag = host_.jumpjet_crash_impact(world_, inputs_, id_);
    if (!flag) return std::unexpected(flag.error());
    out.cell_flag |= *flag;
  } else if (auto impact = host_.fly_crash_impact(world_, inputs_, id_); !impact) {
    return std::unexpected(impact.error());
  }
  out.gone = 1;
  return out;
}

StepResult<ActiveLocomotorOutcome> Step::teleport() {
  ActiveLocomotorOutcome out{.processed = 1};
  // 1.
  if (host_.has_chrono_warp(world_, id_)) {
    // A chrono warp replaces the whole step; not even the pending order is completed.
    auto flag = host_.process_chrono_warp(world_, inputs_, id_);
    if (!flag) return std::unexpected(flag.error());
    out.cell_flag = *flag;
    out.cell_step_ran = 1;
    return out;
  }
  // 2.
  if (auto ran = complete_pending_order(); !ran) return std::unexpected(ran.error());
  // Both answers are read once, before departure and the teleport process can change the warp
  // state, so that parts 3 and 5 agree. With neither set, the object departs and arrives in this
  // call; if reached, its destination is cleared; if only latched, just the teleport process and
  // its timer check run.
  const bool latched = host_.warp_latched(world_, id_);
  const bool reached = host_.warp_destination_reached(world_, id_);
  // 3.
  if (!latched && !reached) host_.teleport_depart(world_, inputs_, id_);
  // 4.
  if (host_.process_teleport(world_, inputs_, id_)) host_.teleport_timer_check(world_, inputs_, id_);
  // 5.
  if (!latched && !reached) {
    host_.teleport_arrive(world_, inputs_, id_);
    auto flag = ground_.per_cell_process(world_, inputs_, id_, kCellMode);
    if (!flag) return std::unexpected(flag.error());
    out.cell_flag = *flag;
    out.cell_step_ran = 1;
    // Looked up again, because the per-cell step on arrival may have removed the object or its
    // locomotor.
    if (GameEntity* e = world_.substrate.store.get_mut(id_); e != nullptr && e->locomotor) {
      e->locomotor->teleport_process_stop();
    }
    host_.pickup_crate(world_, inputs_, id_);
    host_.assign_null_destination(world_, inputs_, id_);
    // Follow-ups of the cleared destination are applied before the warp-in, so that it meets their
    // results.
    if (auto ran = follow_ups(); !ran) return std::unexpected(ran.error());
    host_.teleport_warp_in(world_, inputs_, id_);
  } else if (reached) {
    host_.assign_null_destination(world_, inputs_, id_);
    if (auto ran = follow_ups(); !ran) return std::unexpected(ran.error());
  }
  return out;
}

// The result byte links the two calls: the first steps the payload, the second turns the byte into
// the outcome, which is returned unchanged.
StepResult<ActiveLocomotorOutcome> Step::rocket() {
  auto result = host_.rocket_process(world_, inputs_, id_);
  if (!result) return std::unexpected(result.error());
  return host_.process_rocket_locomotor(world_, inputs_, id_, *result);
}

StepResult<ActiveLocomotorOutcome> Step::tunnel() {
  ActiveLocomotorOutcome out{.processed = 1};
  if (auto ran = complete_pending_order(); !ran) return std::unexpected(ran.error());
  const GameEntity* e = entity();
  const TunnelRuntime* runtime = e != nullptr && e->locomotor ? e->locomotor->tunnel_runtime() : nullptr;
  // An idle or missing tunnel runtime ends the step here, so the deselection and smoke below are
  // for objects that are tunnelling.
  if (runtime == nullptr || runtime->state == TunnelState::Idle) return out;
  const std::int32_t height = host_.tunnel_height(world_, id_);
  // The state goes in by value, as the handlers may rewrite the runtime it came from.
  if (auto ran = tunnel_state(runtime->state, height, out); !ran) return std::unexpected(ran.error());
  host_.deselect_over_player_shroud(world_, inputs_, id_);
  host_.tunnel_damage_smoke(world_, inputs_, id_);
  return out;
}

// Handles the one state it was given and doesn't go on to a new one. An object in PreDigIn at
// height -10 becomes DugIn here, and tunnel_dug_in runs on a later call.
StepResult<void> Step::tunnel_state(TunnelState state, std::int32_t height, ActiveLocomotorOutcome& out) {
  const auto frame = static_cast<std::int32_t>(world_.session.binary_frame);
  // Fetches the runtime anew at each use, since a host call in between may have replaced the
  // locomotor or removed the object.
  auto runtime = [&]() -> TunnelRuntime* {
    GameEntity* e = world_.substrate.store.get_mut(id_);
    if (e == nullptr || !e->locomotor) return nullptr;
    return e->locomotor->runtime_payload.get_if<TunnelRuntime>();
  };
  auto dug_in = [&] {
    if (TunnelRuntime* r = runtime()) r->state = TunnelState::DugIn;
  };
  // A missing runtime counts as run out, so a state that waits on the timer can't get stuck on it.
  auto timer_out = [&] {
    const TunnelRuntime* r = runtime();
    return r == nullptr || r->dig_timer.has_run_out(frame);
  };
  switch (state) {
    case TunnelState::Idle:
      return {};
    case TunnelState::PreDigIn:
      if (height < 0) {
        dug_in();
      } else {
        host_.tunnel_pre_dig_in(world_, inputs_, id_);
      }
      return {};
    case TunnelState::DiggingIn:
      if (height < 0) {
        // A negative height has already moved the object to DugIn above, without the speed change,
        // dig effects and detaching that a timer's end brings.
        dug_in();
      } else if (timer_out()) {
        host_.tunnel_full_speed(world_, id_);
        dug_in();
        host_.tunnel_dig_effects(world_, inputs_, id_, true, true);
        host_.detach_all(world_, inputs_, id_);
      }
      return {};
    case TunnelState::DugIn:
      host_.tunnel_dug_in(world_, inputs_, id_);
      return {};
    case TunnelState::Digging:
      return host_.tunnel_digging(world_, inputs_, id_);
    case TunnelState::PreDigOut:
      host_.tunnel_pre_dig_out(world_, inputs_, id_);
      return {};
    case TunnelState::DiggingOut: {
      if (!timer_out()) return {};
      // An arrival that fails does not end the frame.
      if (auto flag = ground_.per_cell_process(world_, inputs_, id_, kCellMode); !flag) {
        util::log::debug(kTunnelLogTarget, "Tunnel {} arrival PerCellProcess: {}", id_, flag.error().message());
      }
      const GameEntity* e = entity();
      // Stopping and ending the move are left out if the arrival took the object off the map or
      // set it falling.
      if (e != nullptr && on_map_and_steady(*e)) {
        host_.tunnel_stop_moving(world_, inputs_, id_);
        if (auto ran = follow_ups(); !ran) return ran;
        host_.tunnel_end_move(world_, inputs_, id_);
      }
      // Set even when the arrival failed. The flag it returned is not copied, so cell_flag stays 0
      // for this state.
      out.cell_step_ran = 1;
      return {};
    }
    case TunnelState::DugOut:
      if (timer_out()) host_.tunnel_end_move(world_, inputs_, id_);
      return {};
  }
  return {};
}

}  // namespace

StepResult<ActiveLocomotorOutcome> process_active_locomotor(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                            LocomotorHosts hosts) {
  return Step(world, inputs, id, hosts).run();
}

// Any nonzero byte becomes true. The ground value is copied only when marked present, so a present
// 0 stays distinct from no value; cell_step_ran is not handed on.
object_turn::MovementOutcome turn_movement_outcome(const ActiveLocomotorOutcome& outcome) {
  object_turn::MovementOutcome moved;
  moved.processed = outcome.processed != 0;
  moved.gone = outcome.gone != 0;
  moved.cell_changed = outcome.cell_flag != 0;
  if (outcome.ground_value_present != 0) moved.ground_value = outcome.ground_value;
  return moved;
}

StepResult<object_turn::MovementOutcome> turn_movement_step(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                            LocomotorHosts hosts) {
  auto moved = process_active_locomotor(world, inputs, id, hosts);
  if (!moved) return std::unexpected(moved.error());
  return turn_movement_outcome(*moved);
}

bool serial_step_due(const Simulation& world, const movement::parallel_pass::MoveGateHost& gate,
                     const frame_hosts::MoveCandidate& candidate, bool steady) {
  return movement::parallel_pass::serial_turn_due(world.substrate.store, gate, candidate.id, steady);
}

// Keeps processed and gone as bytes and turns cell_flag into a bool. The ground value and
// cell_step_ran are left out.
frame_hosts::LocomotorStepOutcome serial_step_outcome(const ActiveLocomotorOutcome& outcome) {
  return {.processed = outcome.processed, .gone = outcome.gone, .cell_changed = outcome.cell_flag != 0};
}

// Runs the same step as turn_movement_step and differs only in the form of the report. It does not
// ask serial_step_due itself, so that check is up to the caller.
StepResult<frame_hosts::LocomotorStepOutcome> serial_locomotor_step(Simulation& world, FrameInputs& inputs,
                                                                    const frame_hosts::MoveCandidate& candidate,
                                                                    LocomotorHosts hosts) {
  auto moved = process_active_locomotor(world, inputs, candidate.id, hosts);
  if (!moved) return std::unexpected(moved.error());
  return serial_step_outcome(*moved);
}

}  // namespace sim::world::active_locomotor
