#pragma once

// The open answers of vision, shroud, fog, radiation, ore growth, team
// scripts and triggers.

#include <optional>
#include <string>

#include "sim/lifecycle/lifecycle_roles.h"
#include "sim/match/world_trigger_explosion.h"
#include "sim/object_pass/infantry_turn.h"
#include "sim/object_pass/object_turn.h"
#include "sim/roles/forward.h"
#include "sim/roles/sight_and_discovery.h"
#include "sim/roles/triggers.h"
#include "sim/strikes/sim_combat_commit.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/sim_frame_upkeep.h"
#include "sim/world/simulation.h"

namespace sim::match::open_questions {

using roles::Coord;
using world::Simulation;
using world::frame_hosts::StepResult;
using world::frame_inputs::FrameInputs;
namespace object_turn = world::object_turn;
namespace sim_frame_upkeep = world::sim_frame_upkeep;

// --- vision, shroud, fog, radiation and ore growth ---
// No house discovers anything, no radiation is laid, nothing grows. The fog
// host is the vision owner's (the world's fog): no neutral answer exists.
class OpenVision : public roles::Vision {
 public:
  void refresh_high_flying_sight(Simulation& world, std::uint64_t id) override;
  world::object_turn::CommitFlags apply_foot_radiation(Simulation& world, FrameInputs& inputs,
                                                       std::uint64_t id) override;
  bool discovery_is_noop(const Simulation& world, std::uint64_t id, std::uint16_t x, std::uint16_t y) const override;
  StepResult<> shroud(Simulation& world, FrameInputs& inputs) override;
  StepResult<> ore_growth(Simulation& world, FrameInputs& inputs) override;
  StepResult<> radiation(Simulation& world, FrameInputs& inputs) override;
  void remove_unit_sensors(Simulation& world, std::uint64_t id) override;
  void refresh_unit_sensors(Simulation& world, std::uint64_t id) override;
  void release_object_sight(Simulation& world, std::uint64_t id) override;
  void update_object_sight(Simulation& world, std::uint64_t id) override;
};

// --- team scripts and triggers ---
// No tag, trigger or team acts.
class OpenTriggers : public roles::Triggers {
 public:
  StepResult<> dispatch_airborne_cell_tag_event(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  StepResult<> trigger_poll(Simulation& world, FrameInputs& inputs) override;
  StepResult<> team_pass(Simulation& world, FrameInputs& inputs) override;
  void team_remove_member(Simulation& world, std::uint64_t id) override;
};

// A trigger's explosion: weapons, warheads and the animation are the
// world's (world_trigger_explosion). Its two follow-ups are dropped, as the
// world drops every combat light and damage call today: the combat light is
// answered by the animations' combat lights, the area damage by the damage
// calls' follow-up queue.
class OpenTriggerExplosion final : public world_trigger_explosion::WorldExplosionAnswers {
 public:
  using WorldExplosionAnswers::WorldExplosionAnswers;
  void queue_combat_light(std::optional<std::uint64_t>, std::int32_t, const std::string&,
                          const world::trigger_explosion::Coord&) override {}
  void queue_area_damage(const world::trigger_explosion::Coord&, std::int32_t, std::optional<std::uint64_t>,
                         const std::string&) override {}
};

}  // namespace sim::match::open_questions
