/*
 * Lets the infantry arrival run in tests without the game's own services: one object answers from
 * preset fields, or from the arrival fake it extends, and writes what was asked into the log it
 * inherits. It also hands itself out as the infantry and foot services, so calls from the
 * different stages land in one log in the order they came. A test sets the fields, runs an arrival
 * and compares the log. In the expected logs a line written through queue is followed by "apply"
 * and one written through say is not, which shows where queued effects take hold.
 */
#pragma once

// The arrival fake with recording services of the infantry arrival, for the
// infantry and per-cell arrival tests. Calls shared with the per-cell
// arrival's services log as the arrival fake does.

#include <cstdint>
#include <expected>
#include <optional>

#include "cell_arrival_fake.h"
#include "fmt/format.h"
#include "sim/diagnostics/frame_error.h"
#include "sim/world_movers/infantry_arrival.h"

namespace infantry_arrival_fake {

using sim::intern::InternedId;
using sim::movement::locomotor::MovementLayer;
using sim::movement::per_cell::Cell;
using sim::world::Simulation;
using sim::world::frame_error::FrameAdvanceError;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
namespace ia = sim::world::infantry_arrival;

// The arrival fake with recording services of the infantry arrival, which
// the per-cell arrival hands to it.
struct Fake : arrival_fake::Fake, ia::InfantryArrivalServices {
  // The defaults let an ordinary arrival run to its end: no undeploying building, no garrison, a
  // scatter that succeeds and radio replies that agree. A test sets only what it wants to differ.
  bool undeploying_building = false;
  ia::VehicleCapture capture;
  bool occupiable = false;
  ia::AdmissionAnswer admission;
  ia::EntryOutcome entry;
  // Wins over entry when set. The entry call is still logged before the error is returned.
  std::optional<FrameAdvanceError> entry_error;
  ia::EntryOutcome sabotage;
  std::expected<void, util::Error> scatter_result;
  std::int32_t contact_reply = ia::kRadioRoger;
  std::int32_t transport_reply = ia::kRadioRoger;

  // This accessor and the next return the same object, which is what keeps the infantry, foot and
  // per-cell calls in one log.
  ia::InfantryArrivalServices& infantry_arrival_services(Simulation&) override { return *this; }
  sim::world::foot_cell_process::FootCellServices& foot_cell(Simulation&) override { return *this; }
  bool is_1x1_with_undeploy(const Simulation&, const FrameInputs&, std::uint64_t) const override {
    return undeploying_building;
  }
  StepResult<ia::VehicleCapture> onyx_capture_vehicle(Simulation&, FrameInputs&, std::uint64_t infantry,
                                                      std::uint64_t object) override {
    queue(fmt::format("capture {} by {}", object, infantry));
    return capture;
  }
  // One override serves both interfaces. The qualified name reaches the arrival fake's body, where
  // a plain call would come back here without end; the other forwarders below need it for the same
  // reason.
  void uninit(Simulation& w, FrameInputs& in, std::uint64_t id) override { arrival_fake::Fake::uninit(w, in, id); }
  bool building_can_be_occupied_by(const Simulation&, std::uint64_t, std::uint64_t) const override {
    return occupiable;
  }
  StepResult<> add_garrison_occupant(Simulation&, FrameInputs&, std::uint64_t building,
                                     std::uint64_t infantry) override {
    queue(fmt::format("garrison {} in {}", infantry, building));
    return {};
  }
  StepResult<> turn_away_from_building(Simulation&, FrameInputs&, std::uint64_t infantry,
                                       std::uint64_t building) override {
    queue(fmt::format("turn away {} from {}", infantry, building));
    return {};
  }
  StepResult<bool> foot_per_cell_eaten(Simulation& w, FrameInputs& in, std::uint64_t id) override {
    return arrival_fake::Fake::foot_per_cell_eaten(w, in, id);
  }
  // The infantryman's id is left out of the line, so a log shows that the question was asked but
  // not for whom.
  ia::AdmissionAnswer infantry_per_cell_building_admission(const Simulation&, std::uint64_t) override {
    say("admission");
    return admission;
  }
  StepResult<ia::EntryOutcome> infantry_per_cell_building_entry(Simulation&, FrameInputs&, std::uint64_t infantry,
                                                                std::uint64_t building) override {
    queue(fmt::format("building entry {} into {}", infantry, building));
    if (entry_error) return std::unexpected(*entry_error);
    return entry;
  }
  void infantry_enter_idle_mode(Simulation&, FrameInputs&, std::uint64_t) override { queue("idle mode"); }
  std::expected<void, util::Error> scatter(Simulation&, FrameInputs&, std::uint64_t) override {
    queue("scatter");
    return scatter_result;
  }
  // Only the message number is logged, not the sender, and the preset reply is the same whatever
  // the message.
  std::int32_t transmit_to_contact(Simulation&, FrameInputs&, std::uint64_t, std::int32_t message) override {
    say(fmt::format("radio contact {}", message));
    return contact_reply;
  }
  // Logs the receiver before the message, so "radio 60 15" is message 15 sent to object 60.
  std::int32_t transmit(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t to, std::int32_t message) override {
    say(fmt::format("radio {} {}", to, message));
    return transport_reply;
  }
  void transmit_object_message_to_contact(Simulation&, FrameInputs&, std::uint64_t, std::int32_t message) override {
    queue(fmt::format("radio object contact {}", message));
  }
  std::optional<std::int32_t> onyx_tunnel_index(const Simulation& w, std::uint64_t b) const override {
    return arrival_fake::Fake::onyx_tunnel_index(w, b);
  }
  bool onyx_can_enter_tunnel(const Simulation& w, std::uint64_t i, std::uint64_t b) const override {
    return arrival_fake::Fake::onyx_can_enter_tunnel(w, i, b);
  }
  StepResult<bool> onyx_enter_tunnel(Simulation& w, FrameInputs& in, std::uint64_t i, std::uint64_t b,
                                     InternedId house) override {
    return arrival_fake::Fake::onyx_enter_tunnel(w, in, i, b, house);
  }
  StepResult<> board_passenger(Simulation&, FrameInputs&, std::uint64_t infantry, std::uint64_t transport,
                               bool direct_contact) override {
    // The bool is formatted as a word: the line ends in "direct true" for the tests' truck and in
    // "direct false" for their building.
    queue(fmt::format("board {} into {} direct {}", infantry, transport, direct_contact));
    return {};
  }
  StepResult<ia::EntryOutcome> c4_sabotage(Simulation&, FrameInputs&, std::uint64_t) override {
    say("c4");
    return sabotage;
  }
  StepResult<> refresh_object_sight(Simulation& w, FrameInputs& in, std::uint64_t id) override {
    return arrival_fake::Fake::refresh_object_sight(w, in, id);
  }
  StepResult<> refresh_object_sight_border_on(Simulation& w, FrameInputs& in, std::uint64_t id) override {
    return arrival_fake::Fake::refresh_object_sight_border_on(w, in, id);
  }
  // The layer is not written to the log, so a test that compares lines cannot tell which layer was
  // passed.
  void scatter_cell_objects(Cell cell, MovementLayer, std::uint32_t options) override {
    queue(fmt::format("scatter cell {} options {}", arrival_fake::cell_text(cell), options));
  }
};

}  // namespace infantry_arrival_fake
