#pragma once

// Entering idle mode in a match: the idle services over the mission
// authority, the rules and the movement in use, and the entry by category
// the unit AI, the movement and the missions role call.

#include <cstdint>
#include <optional>

#include "sim/lifecycle/limbo.h"
#include "sim/match/open_questions/movement_services.h"
#include "sim/object_pass/idle_mode.h"

namespace sim::mission::world_missions {
class MissionAuthorityAnswers;
}
namespace sim::unit_ai {
struct AiNeighbours;
}

namespace sim::match::match_idle_mode {

// Missions, targets and destinations go through the mission authority, the
// radio, teams and the infantry destination through the movement in use;
// the chrono warp, the mega mission, waypoint planning, the lift, the
// navigation list, the piggyback's neighbours, the harvester facts and the
// extension modules keep their open answers.
class MatchIdleModeServices final : public world::idle_mode::IdleModeServices {
 public:
  MatchIdleModeServices(const rules::ruleset::RuleSet& rules,
                        mission::world_missions::MissionAuthorityAnswers& authority,
                        world::movement_wiring::MovementNeighbours* const& movement)
      : rules_(rules), authority_(authority), movement_(movement) {}

  // The open answers.
  movement::locomotor_owner::LocomotorOwnerHost& owner_host(world::Simulation& world) override {
    return open_.owner_host(world);
  }
  movement::nav_list::NavListHost& nav_list(world::Simulation& world) override { return open_.nav_list(world); }
  void temporal_release_if_warping(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id,
                                   bool onyx) override {
    open_.temporal_release_if_warping(world, inputs, id, onyx);
  }
  bool foot_refresh_mega_mission(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                 std::uint64_t id) override {
    return open_.foot_refresh_mega_mission(world, inputs, id);
  }
  void planning_enter_idle(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id,
                           bool planning) override {
    open_.planning_enter_idle(world, inputs, id, planning);
  }
  void set_assigned_navigation(world::Simulation& world, std::uint64_t id) override {
    open_.set_assigned_navigation(world, id);
  }
  world::frame_hosts::StepResult<> release_locomotor(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                     std::uint64_t id) override {
    return open_.release_locomotor(world, inputs, id);
  }
  movement::track_host::HarvesterIdleFacts harvester_idle_facts(const world::Simulation& world,
                                                                const world::frame_inputs::FrameInputs& inputs,
                                                                std::uint64_t id, bool planning) const override {
    return open_.harvester_idle_facts(world, inputs, id, planning);
  }
  world::frame_hosts::StepResult<std::optional<std::int32_t>> idle_mission_answer(
      world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id,
      std::int32_t choice) override {
    return open_.idle_mission_answer(world, inputs, id, choice);
  }

  // The match's answers.

  world::infantry_destination::InfantryDestinationServices& infantry_destination(world::Simulation& world) override;
  util::Result<void> preflight_represented(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                           std::uint64_t id, const components::NavTargetRef& target) override;
  world::frame_hosts::StepResult<> apply_destination(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                     std::uint64_t id, const components::NavTargetRef& target) override;
  void mission_queue_exact(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id,
                           std::int32_t mission, std::uint8_t mode) override;
  world::frame_hosts::StepResult<> assign_target_none(world::Simulation& world,
                                                      world::frame_inputs::FrameInputs& inputs,
                                                      std::uint64_t id) override;
  void assign_null_destination(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                               std::uint64_t id) override;
  void transmit_to_contact(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id,
                           std::int32_t message) override;
  bool is_armed(const world::Simulation& world, const world::frame_inputs::FrameInputs& inputs,
                std::uint64_t id) const override;
  bool carries_passengers(const world::Simulation& world, std::uint64_t id) const override;
  bool team_member(const world::Simulation& world, std::uint64_t id) const override;
  movement::track_host::IdleGuardFacts idle_guard_facts(const world::Simulation& world,
                                                        const world::frame_inputs::FrameInputs& inputs,
                                                        std::uint64_t id) const override;
  std::int32_t idle_mode_selection(const world::Simulation& world, std::uint64_t id, std::int32_t current,
                                   std::int32_t effective, std::int32_t pick) const override;

 private:
  const rules::ruleset::RuleSet& rules_;
  mission::world_missions::MissionAuthorityAnswers& authority_;
  world::movement_wiring::MovementNeighbours* const& movement_;
  open_questions::OpenNavList open_nav_list_;
  open_questions::OpenScatter open_scatter_{rules_};
  open_questions::OpenIdleMode open_{open_nav_list_, open_scatter_};
};

// The idle entry of a match. The unit AI's neighbours are given once the
// missions role holds them; until then infantry do not enter idle mode.
class MatchIdleMode final : public world::lifecycle::RevealIdle {
 public:
  MatchIdleMode(const rules::ruleset::RuleSet& rules, mission::world_missions::MissionAuthorityAnswers& authority,
                world::movement_wiring::MovementNeighbours* const& movement)
      : rules_(rules), authority_(authority), services_(rules, authority, movement), movement_(movement) {}

  void set_ai_neighbours(unit_ai::AiNeighbours* ai) { ai_ = ai; }
  world::idle_mode::IdleModeServices& services() { return services_; }

  // Whether the object entered idle mode: a vehicle's idle entry, an
  // infantryman's with its mission choice, an aircraft's through the
  // movement, a building's finished body with Guard queued (answering
  // false); an object not stored does nothing. A failed step is logged and
  // answers false.
  bool enter(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id);
  // The same outside a frame's inputs: its effects are not kept.
  bool enter(world::Simulation& world, std::uint64_t id);
  // The unit AI's movement step: a vehicle's idle entry, or an
  // infantryman's base step before its mission choice; the base's answer.
  bool enter_foot(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id, bool infantry);
  // An idle infantry's navigation list and the extension modules' decision
  // on its idle mission, over the idle services.
  void idle_navigation_list(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id);
  std::optional<std::int32_t> idle_mission_decision(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                    std::uint64_t id, std::int32_t choice);
  // An object a reveal placed: the entry above, a vehicle's with its
  // planning flag set, then its queued mission commences at once when it
  // may. Runs with the reveal's rules and frame effects.
  void unlimbo_idle_mode(world::Simulation& world, const world::lifecycle::UninitContext& context,
                         std::uint64_t id) override;

 private:
  bool dispatch(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id, bool unlimbo);

  const rules::ruleset::RuleSet& rules_;
  mission::world_missions::MissionAuthorityAnswers& authority_;
  MatchIdleModeServices services_;
  world::movement_wiring::MovementNeighbours* const& movement_;
  unit_ai::AiNeighbours* ai_ = nullptr;
};

}  // namespace sim::match::match_idle_mode
