/*
 * Lets a test drive the movement step without the real services and then compare the log, a list
 * of strings, with the calls it expects. Calls that change the world pass through note, either
 * directly or by way of answer and done, which can also turn them into errors. The const queries
 * return their field and leave no trace in the log. Applied follow-ups are written to the same
 * log, so their place among the service calls can be checked. A test sets the answers, calls
 * install on its Simulation, and gives the step the result of hosts().
 */
#pragma once

// A recording fake of the movement step's services, for the tests of the
// active locomotor step and the ground mover. Every service logs its name;
// the answers are set per test. A service that queues follow-ups raises the
// pending count, which the installed follow-up host applies and logs.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fmt/format.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/active_locomotor.h"
#include "sim/world_movers/ground_movement.h"

namespace locomotor_step {

using sim::world::Simulation;
using sim::world::frame_error::FrameAdvanceError;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
namespace al = sim::world::active_locomotor;
namespace gm = sim::world::ground_movement;

// Each error built here carries the same three numbers, so a test can recognise it when the step
// passes it on unchanged.
inline FrameAdvanceError failure(std::string cause) { return FrameAdvanceError{std::move(cause), 7, 3, 9}; }

struct Log {
  std::vector<std::string> lines;
  // Lines stay in call order, so comparing the whole vector checks which services ran as well as
  // their sequence.
  void note(std::string line) { lines.push_back(std::move(line)); }
};

struct FollowUps : sim::world::frame_hosts::FollowUpHost {
  // Has to be set before follow-ups are applied, since applying writes through it. The Fake below
  // does so in its constructor.
  Log* log = nullptr;
  // A count, though one application settles everything: with 2 pending the log gets a single
  // "follow-ups" line and the count returns to 0.
  int pending = 0;
  std::optional<FrameAdvanceError> error;
  bool follow_ups_pending(const Simulation&) const override { return pending > 0; }
  StepResult<> apply_world_follow_ups(Simulation&, FrameInputs&) override {
    // Cleared before the error check, so a failed application leaves nothing pending and a caller
    // that asks again is told there is no more to do.
    pending = 0;
    log->note("follow-ups");
    // The error is copied and not used up, so each application fails until the test resets it.
    if (error) return std::unexpected(*error);
    return {};
  }
};

// One object plays all three hosts, so their calls end up in one log and their order across the
// interfaces stays visible.
struct Fake : al::ActiveLocomotorHost, gm::GroundMovementHost, gm::WalkAdmissionHost {
  Log log;
  FollowUps follow_ups;

  // Answers.
  bool onyx = false;
  bool drop_pod = false;
  // Empty by default, in which case module_motion succeeds but reports no motion. The same goes
  // for cruise and jumpjet_cruise.
  std::optional<al::ModuleMotion> module;
  bool frozen = false;
  bool hover_moves = false;
  al::HoverMoveResult hover_result;
  al::FlightStep flight;
  bool horizontal = false;
  std::optional<al::FlightStep> cruise;
  // Kept apart from layer_now, so a test can make the displayed layer and the current layer agree
  // or differ. Empty means there is no displayed layer.
  std::optional<std::uint8_t> display_layer;
  std::uint8_t layer_now = 0;
  std::uint8_t jumpjet_crash_flag = 0;
  bool chrono = false;
  // Starts true, as do gates_open and sub_cell_found, whereas the other yes-or-no answers start
  // false. A test for the refusing branch has to clear these three explicitly.
  bool latched = true;
  bool reached = false;
  // What process_teleport returns.
  bool timer_due = false;
  std::uint8_t rocket_byte = 0;
  al::ActiveLocomotorOutcome rocket_outcome;
  std::int32_t height = 0;
  // Starts from the ground mover's own constant, so the default follows if that constant changes.
  std::uint8_t mech_head = gm::kMechNoHeadStep;
  std::uint8_t walk_step_flag = 0;
  bool is_deactivated = false;
  bool nav_at_cell = false;
  bool guarding = false;
  bool turning = false;
  bool gates_open = true;
  // Shared by per_cell_process and process_chrono_warp, so setting it for one changes the answer
  // of the other.
  std::uint8_t cell_flag = 0;
  gm::GroundMovementOutcome road;
  bool sub_cell_found = true;
  // A service named here fails with this error.
  std::string failing;
  // Returned by whichever service is named in failing. That name must equal the logged text in
  // full, including a number in it, as in "per cell 2".
  FrameAdvanceError error = failure("service failed");
  // The services named here queue follow-ups.
  std::vector<std::string> queuing;

  // The follow-up host points at this object's own log. A copied Fake would keep writing its
  // follow-ups to the log of the original, so use each Fake where it was built.
  Fake() { follow_ups.log = &log; }
  // The world keeps a plain pointer to a member of this object, so the Fake has to outlive each
  // step run on that world.
  void install(Simulation& world) { world.hosts.follow_ups = &follow_ups; }
  // The same object fills both places, so a step and its ground mover read the same answers.
  al::LocomotorHosts hosts() { return {*this, *this}; }

  void note(const std::string& name) {
    log.note(name);
    for (const std::string& q : queuing) {
      // Goes through the entire list without stopping, so a name listed twice raises the count by
      // 2.
      if (q == name) ++follow_ups.pending;
    }
  }
  template <class T>
  StepResult<T> answer(const std::string& name, T value) {
    // Noting comes before the failure check. A failing service is therefore still logged, and if
    // it is also listed in queuing its follow-ups are pending when the error is returned.
    note(name);
    if (failing == name) return std::unexpected(error);
    return value;
  }
  // The counterpart of answer for services that return no value, with the same order of logging
  // first and failing second.
  StepResult<> done(const std::string& name) {
    note(name);
    if (failing == name) return std::unexpected(error);
    return {};
  }

  // ActiveLocomotorHost.
  bool onyx_plays(const FrameInputs&) const override { return onyx; }
  // Queries like this one are const, and note changes the log, so they cannot record themselves. A
  // test sees them only through the branch the step takes.
  bool has_drop_pod(const Simulation&, std::uint64_t) const override { return drop_pod; }
  StepResult<> drop_pod_step(Simulation&, FrameInputs&, std::uint64_t) override { return done("drop pod"); }
  StepResult<std::optional<al::ModuleMotion>> module_motion(Simulation&, FrameInputs&, std::uint64_t) override {
    return answer("module motion", module);
  }
  bool frozen_for_movement(const Simulation&, std::uint64_t) const override { return frozen; }
  void complete_pending_order(Simulation&, FrameInputs&, std::uint64_t) override { note("complete order"); }
  void count_batch_moved(Simulation&) override { note("count batch"); }
  // The switch is part of the logged name, so a test can tell setting the mark from clearing it
  // and check that both come in pairs.
  void mark_piggyback_walk(Simulation&, std::uint64_t, bool on) override { note(on ? "mark on" : "mark off"); }
  void assign_null_destination(Simulation&, FrameInputs&, std::uint64_t) override { note("null destination"); }
  // The result is a plain bool, with no room for an error, so this service can log and queue but
  // not fail.
  bool hover_step(Simulation&, FrameInputs&, std::uint64_t) override {
    note("hover");
    return hover_moves;
  }
  StepResult<al::HoverMoveResult> hover_move(Simulation&, FrameInputs&, std::uint64_t) override {
    return answer("hover move", hover_result);
  }
  void hover_process_tail(Simulation&, FrameInputs&, std::uint64_t) override { note("hover tail"); }
  StepResult<al::FlightStep> fly_flight_step(Simulation&, FrameInputs&, std::uint64_t) override {
    return answer("flight", flight);
  }
  // Logs through note directly, so failing has no effect here or on the phase step below, while
  // queuing still works for both.
  StepResult<bool> fly_horizontal_step(Simulation&, FrameInputs&, std::uint64_t) override {
    note("horizontal");
    return horizontal;
  }
  StepResult<> fly_phase_step(Simulation&, FrameInputs&, std::uint64_t) override {
    note("fly phase");
    return {};
  }
  std::optional<std::uint8_t> entity_display_layer(const Simulation&, std::uint64_t) const override {
    return display_layer;
  }
  std::uint8_t entity_layer(const Simulation&, std::uint64_t) const override { return layer_now; }
  void submit_entity_display(Simulation&, std::uint64_t) override { note("submit display"); }
  StepResult<std::optional<al::FlightStep>> jumpjet_cruise(Simulation&, FrameInputs&, std::uint64_t) override {
    return answer("cruise", cruise);
  }
  StepResult<std::uint8_t> jumpjet_crash_impact(Simulation&, FrameInputs&, std::uint64_t) override {
    return answer("jumpjet crash", jumpjet_crash_flag);
  }
  StepResult<> fly_crash_impact(Simulation&, FrameInputs&, std::uint64_t) override { return done("fly crash"); }
  void aircraft_tracker_remove(Simulation&, std::uint64_t) override { note("tracker remove"); }
  void infantry_crash_impact(Simulation&, FrameInputs&, std::uint64_t) override { note("infantry crash"); }
  bool has_chrono_warp(const Simulation&, std::uint64_t) const override { return chrono; }
  // Takes its answer from cell_flag, the field that per_cell_process uses too.
  StepResult<std::uint8_t> process_chrono_warp(Simulation&, FrameInputs&, std::uint64_t) override {
    return answer<std::uint8_t>("chrono warp", cell_flag);
  }
  bool warp_latched(const Simulation&, std::uint64_t) const override { return latched; }
  bool warp_destination_reached(const Simulation&, std::uint64_t) const override { return reached; }
  void teleport_depart(Simulation&, FrameInputs&, std::uint64_t) override { note("depart"); }
  bool process_teleport(Simulation&, FrameInputs&, std::uint64_t) override {
    note("teleport");
    return timer_due;
  }
  void teleport_timer_check(Simulation&, FrameInputs&, std::uint64_t) override { note("timer check"); }
  void teleport_arrive(Simulation&, FrameInputs&, std::uint64_t) override { note("arrive"); }
  void pickup_crate(Simulation&, FrameInputs&, std::uint64_t) override { note("crate"); }
  void teleport_warp_in(Simulation&, FrameInputs&, std::uint64_t) override { note("warp in"); }
  // The byte returned here can be followed into the next service, which writes the byte it
  // receives into its name.
  StepResult<std::uint8_t> rocket_process(Simulation&, FrameInputs&, std::uint64_t) override {
    return answer("rocket", rocket_byte);
  }
  StepResult<al::ActiveLocomotorOutcome> process_rocket_locomotor(Simulation&, FrameInputs&, std::uint64_t,
                                                                  std::uint8_t result) override {
    // With rocket_byte set to 3, a step that hands the byte on logs "rocket" and then "rocket
    // outcome 3".
    return answer(fmt::format("rocket outcome {}", result), rocket_outcome);
  }
  std::int32_t tunnel_height(const Simulation&, std::uint64_t) const override { return height; }
  void tunnel_pre_dig_in(Simulation&, FrameInputs&, std::uint64_t) override { note("pre dig in"); }
  void tunnel_full_speed(Simulation&, std::uint64_t) override { note("full speed"); }
  void tunnel_dig_effects(Simulation&, FrameInputs&, std::uint64_t, bool first, bool second) override {
    // The flags are formatted as words, giving for example "dig effects true false", so the log
    // shows which of the two was requested.
    note(fmt::format("dig effects {} {}", first, second));
  }
  void detach_all(Simulation&, FrameInputs&, std::uint64_t) override { note("detach"); }
  void tunnel_dug_in(Simulation&, FrameInputs&, std::uint64_t) override { note("dug in"); }
  StepResult<> tunnel_digging(Simulation&, FrameInputs&, std::uint64_t) override { return done("digging"); }
  void tunnel_pre_dig_out(Simulation&, FrameInputs&, std::uint64_t) override { note("pre dig out"); }
  void tunnel_stop_moving(Simulation&, FrameInputs&, std::uint64_t) override { note("tunnel stop"); }
  void tunnel_end_move(Simulation&, FrameInputs&, std::uint64_t) override { note("end move"); }
  void deselect_over_player_shroud(Simulation&, FrameInputs&, std::uint64_t) override { note("deselect"); }
  void tunnel_damage_smoke(Simulation&, FrameInputs&, std::uint64_t) override { note("smoke"); }

  // GroundMovementHost.
  std::uint8_t process_mech_head(Simulation&, FrameInputs&, std::uint64_t) override {
    note("mech head");
    return mech_head;
  }
  StepResult<std::uint8_t> run_completed_walk_step(Simulation&, FrameInputs&, std::uint64_t) override {
    return answer("walk step", walk_step_flag);
  }
  void sample_ground_locomotor_slope(Simulation&, std::uint64_t) override { note("slope"); }
  bool deactivated(const Simulation&, std::uint64_t) const override { return is_deactivated; }
  bool navigation_at_own_cell(const Simulation&, std::uint64_t) const override { return nav_at_cell; }
  bool guarding_at_track_destination(const Simulation&, std::uint64_t) const override { return guarding; }
  bool body_turning(const Simulation&, std::uint64_t) const override { return turning; }
  void track_navcom_stop(Simulation&, FrameInputs&, std::uint64_t) override { note("navcom stop"); }
  StepResult<std::uint8_t> per_cell_process(Simulation&, FrameInputs&, std::uint64_t, std::uint8_t mode) override {
    // The mode becomes part of the name, so a mode of 2 logs "per cell 2". The fmt library prints
    // an 8-bit unsigned value as a number, not as a character.
    return answer(fmt::format("per cell {}", mode), cell_flag);
  }
  bool track_movement_gates(Simulation&, FrameInputs&, std::uint64_t) override {
    note("gates");
    return gates_open;
  }
  StepResult<gm::GroundMovementOutcome> movement_road(Simulation&, FrameInputs&, std::uint64_t, std::uint8_t kind,
                                                      std::uint8_t piggyback) override {
    // Both bytes go into the name in the order kind, piggyback: kind 1 without a piggyback value
    // logs "road 1 0".
    return answer(fmt::format("road {} {}", kind, piggyback), road);
  }
  void track_process_rest_tail(Simulation&, FrameInputs&, std::uint64_t) override { note("rest tail"); }
  void track_rest_speed_tail(Simulation&, std::uint64_t) override { note("rest speed"); }

  // WalkAdmissionHost.
  StepResult<bool> walk_find_sub_cell_dest(Simulation&, FrameInputs&, std::uint64_t) override {
    return answer("sub cell", sub_cell_found);
  }
  void mech_crush_ahead(Simulation&, FrameInputs&, std::uint64_t) override { note("crush ahead"); }
  void finish_fresh_head(Simulation&, FrameInputs&, std::uint64_t) override { note("fresh head"); }
  // The 0 is fixed text and not an argument, unlike the number logged by set_admission_wait.
  void clear_walk_speed(Simulation&, std::uint64_t) override { note("speed 0"); }
  void clear_pending_head(Simulation&, std::uint64_t) override { note("clear head"); }
  void set_admission_wait(Simulation&, std::uint64_t, std::uint32_t frames) override {
    // Records the requested delay, so a call with 15 frames logs "wait 15" and a test can check
    // the length as well as the call.
    note(fmt::format("wait {}", frames));
  }
  // Logged names are shorter than the method names. To make this service fail, set failing to
  // "refused"; the method's own name would match nothing.
  StepResult<> walk_refused_animation(Simulation&, std::uint64_t) override { return done("refused"); }
  void walk_lookup_cell(Simulation&, std::uint64_t) override { note("lookup"); }
  StepResult<> uncloak_cell_contacts(Simulation&, FrameInputs&, std::uint64_t) override { return done("uncloak"); }
  StepResult<> walk_retry_admission(Simulation&, std::uint64_t) override { return done("retry"); }
  StepResult<> walk_blocked_delay(Simulation&, std::uint64_t) override { return done("blocked delay"); }
  void request_gate_open_for_cell(Simulation&, FrameInputs&, std::uint64_t) override { note("gate open"); }
  void find_blocking_object(Simulation&, std::uint64_t) override { note("blocker"); }
  StepResult<> walk_override_blocker(Simulation&, FrameInputs&, std::uint64_t) override { return done("override"); }
  StepResult<> clear_walk_admission_path(Simulation&, std::uint64_t) override { return done("clear path"); }
  StepResult<> walk_stop_moving(Simulation&, FrameInputs&, std::uint64_t) override { return done("stop moving"); }
  StepResult<> walk_scatter_or_stop(Simulation&, FrameInputs&, std::uint64_t) override {
    return done("scatter or stop");
  }
};

}  // namespace locomotor_step
