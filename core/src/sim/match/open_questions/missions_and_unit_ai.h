#pragma once

// The open answers of the missions and unit AI.

#include <optional>
#include <string_view>
#include <vector>

#include "sim/combat/onyx_warhead_effects.h"
#include "sim/game_entity/sinking.h"
#include "sim/locomotion/foot_speed.h"
#include "sim/mission/retasking.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/movement/foot_path.h"
#include "sim/movement/nav_list.h"
#include "sim/movement/track_host.h"
#include "sim/movement/track_speed.h"
#include "sim/movement/turret.h"
#include "sim/object_pass/infantry_turn.h"
#include "sim/object_pass/object_turn.h"
#include "sim/object_pass/turn_helpers.h"
#include "sim/roles/missions.h"
#include "sim/roles/sounds_and_animations.h"
#include "sim/roles/transports_and_docks.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/strikes/sim_combat_commit.h"
#include "sim/unit_ai/neighbours.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/track_marks.h"

namespace sim::match::open_questions {

using world::Simulation;
using world::frame_inputs::FrameInputs;
namespace object_turn = world::object_turn;
namespace turn_helpers = world::turn_helpers;

// --- missions and unit AI (turn helpers) ---
// The turn helpers' world: no terrain grid, every cell off the map, no
// occupant, building, mission, master or sound.
class OpenTurnHelpers final : public turn_helpers::TurnHelpersHost {
 public:
  bool has_terrain_grid() const override { return false; }
  bool out_of_map(std::int32_t, std::int32_t) const override { return true; }
  std::vector<turn_helpers::Occupant> occupants(std::int32_t, std::int32_t) const override { return {}; }
  turn_helpers::BuildingLookup building(std::uint64_t) const override { return {}; }
  std::optional<std::uint32_t> effective_mission(std::uint64_t) const override { return std::nullopt; }
  bool onyx_plays() const override { return false; }
  std::optional<std::uint64_t> slave_master(std::uint64_t) const override { return std::nullopt; }
  bool deposit_admits(std::uint64_t, std::uint64_t) const override { return false; }
  void queue_scatter(std::uint64_t) override {}
  std::optional<rules::sound_ini::SoundReference> drop_sound(const game_entity::GameEntity&) const override {
    return std::nullopt;
  }
  void sinking_edge_sounds(Simulation&, std::uint64_t) override {}
  void crash_edge_sounds(Simulation&, std::uint64_t) override {}
  std::int32_t object_world_z(const Simulation&, std::uint64_t) const override { return 0; }
  void update_looping_sound(std::uint64_t, std::int32_t, std::int32_t, std::int32_t) override {}
};

// --- missions and unit AI ---
// Every object is awake and never steady; no object is mind-controlled, deploying or holding a spawn manager. The AI
// visit, the stage step and the post-movement promotion are unit AI's (sim::unit_ai), the queue, assignment,
// target clearing and null destination the mission authority's (sim::mission::world_missions) and the idle entry
// the match's (sim::match::match_idle_mode), all wired in match.cpp.
class OpenMissions : public roles::Missions {
 public:
  world::object_turn::SleeperAnswer visit_sleeper(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void finish_sleep_check(Simulation& world, std::uint64_t id, const world::object_turn::SavedSleepCheck& check,
                          std::optional<std::uint64_t> owner_hash) override;
  std::uint64_t owner_state_hash(const Simulation& world, const FrameInputs& inputs) const override;
  void sleep_after_turn(Simulation& world, std::uint64_t id) override;
  bool steady_unchanged(const Simulation& world, std::uint64_t id) const override;
  void count_steady(Simulation& world, world::object_turn::SteadyCount count) override;
  std::uint64_t steady_check(Simulation& world, std::uint64_t id) override;
  std::optional<world::object_turn::SavedSleepCheck> sleep_check(Simulation& world, std::uint64_t id,
                                                                 std::uint64_t steady) override;
  void foot_idle_scatter(Simulation& world, std::uint64_t id) override;
  void unit_ai_clear_harvesting(Simulation& world, std::uint64_t id) override;
  void unit_update_visceroid(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void wrap_drone_stage(Simulation& world, std::uint64_t id) override;
  void unit_ai_seek_repair(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void unit_ai_nudge_off_refinery_pad(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  std::optional<std::uint64_t> mind_controller(const Simulation& world, std::uint64_t id) const override;
  void free_unit(Simulation& world, FrameInputs& inputs, std::uint64_t controller, std::uint64_t id) override;
  void clear_original_owner(Simulation& world, std::uint64_t id) override;
  void clear_house_controller(Simulation& world, std::uint64_t id) override;
  bool unit_deploying(const Simulation& world, std::uint64_t id) const override;
  bool weapons_factory_unloading(const Simulation& world, std::uint64_t id) const override;
  bool has_weapons_factory_contact(const Simulation& world, std::uint64_t id) const override;
  bool has_spawn_manager(const Simulation& world, std::uint64_t id) const override;
  void kill_all_spawns(Simulation& world, std::uint64_t id) override;
  void clear_all_spawn_targets(Simulation& world, std::uint64_t id) override;
};

// What the AI turn asks that is not built yet. Other owners' handlers
// return without delay; the extension modules leave queue and delay as they
// are and claim no owner's automatic infantry deploy (nor hook the deploy
// control the match's deploy request would ask first). The approach is the
// world's (sim::world::fire_approach_world), the idle entry, its navigation
// list and its modules' decision the match's (sim::match::match_idle_mode),
// and the deploy request, the walk's stop and a deployed infantryman's
// action and null destination the match's, wired in match.cpp; unwired,
// they change nothing.
class OpenUnitAiNeighbours : public unit_ai::FootHandlers {
 public:
  bool automatic_deploy_claimed(const Simulation&, std::uint64_t) const override { return false; }
  // Houses and transports: no house garrisons attack targets yet.
  bool owner_garrisons_into(const Simulation&, std::uint64_t, std::uint64_t) const override { return false; }
  util::Result<void> infantry_request_deploy(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  util::Result<void> walk_stop_moving(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  util::Result<void> infantry_do_action(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override { return {}; }
  void infantry_null_destination(Simulation&, FrameInputs&, std::uint64_t) override {}
  void idle_navigation_list(Simulation&, FrameInputs&, std::uint64_t) override {}
  std::optional<std::int32_t> idle_mission_decision(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override {
    return std::nullopt;
  }
  util::Result<std::optional<std::int32_t>> other_mission(Simulation&, FrameInputs&, std::uint64_t,
                                                          std::int32_t) override {
    return std::optional<std::int32_t>{};
  }
  unit_ai::HandlerAnswer module_mission_step(Simulation&, FrameInputs&, std::uint64_t, std::int32_t,
                                             unit_ai::HandlerAnswer answer) override {
    return answer;
  }
  // Vision, shroud, fog, radiation and ore growth: no radiation site is
  // read, so every deploy site is at level 0 (the match reads the world's
  // sites).
  std::int32_t deployment_site_level(const Simulation&, const FrameInputs&, std::uint16_t, std::uint16_t, std::int32_t,
                                     std::optional<std::string_view>) const override {
    return 0;
  }
};

// The attack-move arrival's fire check: nothing can fire at anything. It
// is the unit AI's (its target scan's fire test) to answer once the arrival
// target handler that asks it is built.
class OpenArrivalFireCheck final : public mission::retasking::ArrivalFireCheck {
 public:
  bool can_fire_at(const Simulation&, std::uint64_t, const mission::retasking::TargetKind&) const override {
    return false;
  }
};

// The buildings' under-attack notices reach no announcement: the match has
// no announcement host yet (object turn and combat commit). Fire is
// answered in match.cpp.
class OpenBuildingServices : public unit_ai::BuildingServices {
 public:
  void notify_house_under_attack(Simulation&, const unit_ai::UnderAttackNotice&) override {}
};

}  // namespace sim::match::open_questions
