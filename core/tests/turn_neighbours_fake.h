/*
 * Supplies one base class whose overrides are all fixed answers or empty bodies, built on the
 * shared scatter fake. It holds no state of its own, so instances never influence one another and
 * the order of calls does not matter. Methods that can fail report success, which lets the turn
 * under test run past them to the part a derived test watches.
 */
#pragma once

// Infantry-turn services that answer every question neutrally and do
// nothing; tests derive from them and override what they watch.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "neutral_roles.h"
#include "sim/object_pass/object_pass_wiring.h"
#include "sim/world/frame_wiring.h"
#include "world_scatter_support.h"

namespace sim::world::object_pass_wiring {

using frame_hosts::StepResult;

// A test overrides only the calls it checks. A method added to the service interface needs a
// neutral answer here too, or the tests deriving from this class may no longer compile.
class QuietInfantryTurn : public scatter_world::FakeServicesOf<infantry_turn::InfantryTurnServices> {
 public:
  bool mark_member_team_leaving_map(Simulation&, std::uint64_t) override { return false; }
  bool owner_found(const Simulation&, std::uint64_t) const override { return false; }
  bool is_armed(const Simulation&, std::uint64_t) const override { return false; }
  bool is_allied(const Simulation&, intern::InternedId, intern::InternedId) const override { return false; }
  // The false is the value inside a successful result: no vehicle was captured, and nothing went
  // wrong.
  util::Result<bool> onyx_capture_vehicle(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override {
    return false;
  }
  void dispatch_object_tag_input(Simulation&, FrameInputs&, std::uint64_t) override {}
  void transmit_to_contact(Simulation&, FrameInputs&, std::uint64_t, std::uint32_t) override {}
  void detach_all(Simulation&, FrameInputs&, std::uint64_t) override {}
  void transfer_object_tag(Simulation&, std::uint64_t, std::uint64_t) override {}
  void change_owner(Simulation&, FrameInputs&, std::uint64_t, intern::InternedId) override {}
  void raise_module_event(Simulation&, FrameInputs&, std::int32_t, std::uint64_t) override {}
  void raise_deployed_event(Simulation&, FrameInputs&, std::uint64_t) override {}
  void uninit(Simulation&, FrameInputs&, std::uint64_t) override {}
  util::Result<void> assign_destination_represented(Simulation&, FrameInputs&, std::uint64_t,
                                                    const components::NavTargetRef&) override {
    // An empty result of void is success, so the caller sees the destination as accepted.
    return {};
  }
  void post_movement_promote(Simulation&, FrameInputs&, std::uint64_t) override {}
  util::Result<CommitFlags> commit_fire_visit(Simulation&, FrameInputs&, std::uint64_t) override {
    // Value-initialised flags, returned as a success.
    return CommitFlags{};
  }
  void leave_dead_body(Simulation&, FrameInputs&, std::uint64_t) override {}
  util::Result<bool> infantry_deploy_completion(Simulation&, FrameInputs&, std::uint64_t) override { return false; }
  void infantry_enter_idle_mode(Simulation&, FrameInputs&, std::uint64_t) override {}
  std::int32_t owner_current_speed(const Simulation&, const game_entity::GameEntity&) const override { return 0; }
  // Has three answers: full, not full, or none. The neutral one is none, not false.
  std::optional<bool> slave_load_full(const Simulation&, std::uint64_t) const override { return std::nullopt; }
  bool high_flying(const Simulation&, std::uint64_t) const override { return false; }
  bool water_prone(const Simulation&) const override { return false; }
  // One, where the other plain number above, the owner's speed, is zero.
  std::int32_t game_speed(const Simulation&) const override { return 1; }
  void play_water_sound(Simulation&, std::uint64_t, bool) override {}
  util::Result<void> emit_deploy_action_sound(Simulation&, std::uint64_t, std::int32_t) override { return {}; }
  void play_sound(Simulation&, std::uint64_t, const std::string&) override {}
  bool airstrike_designation(const Simulation&, std::uint64_t) const override { return false; }
  util::Result<std::int32_t> infantry_can_enter(const Simulation&, std::uint64_t,
                                                std::pair<std::int16_t, std::int16_t>) const override {
    return 0;
  }
  // The one yes among the yes-or-no answers; a test of an unreachable cell has to override it.
  util::Result<bool> can_reach_navigation_cell(const Simulation&, std::uint64_t) const override { return true; }
  void queue_null_destination(Simulation&, std::uint64_t) override {}
};

}  // namespace sim::world::object_pass_wiring
