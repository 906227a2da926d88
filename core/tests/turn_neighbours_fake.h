#pragma once

// Neighbours of the world's object pass and logic steps that answer every
// question neutrally (awake, not steady, nothing fired, nothing spawned)
// and do nothing. Tests derive from them and override what they watch.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/world/frame_wiring.h"
#include "sim/world/object_pass_wiring.h"
#include "world_scatter_support.h"

namespace sim::world::object_pass_wiring {

using frame_hosts::StepResult;

class QuietTurnHelpers final : public turn_helpers::TurnHelpersHost {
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

class QuietInfantryTurn : public scatter_world::FakeServicesOf<infantry_turn::InfantryTurnServices> {
 public:
  bool mark_member_team_leaving_map(Simulation&, std::uint64_t) override { return false; }
  bool owner_found(const Simulation&, std::uint64_t) const override { return false; }
  bool is_armed(const Simulation&, std::uint64_t) const override { return false; }
  bool is_allied(const Simulation&, intern::InternedId, intern::InternedId) const override { return false; }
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
    return {};
  }
  void post_movement_promote(Simulation&, FrameInputs&, std::uint64_t) override {}
  util::Result<CommitFlags> commit_fire_visit(Simulation&, FrameInputs&, std::uint64_t) override {
    return CommitFlags{};
  }
  void leave_dead_body(Simulation&, FrameInputs&, std::uint64_t) override {}
  util::Result<bool> infantry_deploy_completion(Simulation&, FrameInputs&, std::uint64_t) override { return false; }
  void infantry_enter_idle_mode(Simulation&, FrameInputs&, std::uint64_t) override {}
  std::int32_t owner_current_speed(const Simulation&, const game_entity::GameEntity&) const override { return 0; }
  std::optional<bool> slave_load_full(const Simulation&, std::uint64_t) const override { return std::nullopt; }
  bool high_flying(const Simulation&, std::uint64_t) const override { return false; }
  bool water_prone(const Simulation&) const override { return false; }
  std::int32_t game_speed(const Simulation&) const override { return 1; }
  void play_water_sound(Simulation&, std::uint64_t, bool) override {}
  util::Result<void> emit_deploy_action_sound(Simulation&, std::uint64_t, std::int32_t) override { return {}; }
  void play_sound(Simulation&, std::uint64_t, const std::string&) override {}
  bool airstrike_designation(const Simulation&, std::uint64_t) const override { return false; }
  util::Result<std::int32_t> infantry_can_enter(const Simulation&, std::uint64_t,
                                                std::pair<std::int16_t, std::int16_t>) const override {
    return 0;
  }
  util::Result<bool> can_reach_navigation_cell(const Simulation&, std::uint64_t) const override { return true; }
  void queue_null_destination(Simulation&, std::uint64_t) override {}
};

class QuietTurnNeighbours : public TurnNeighbours {
 public:
  QuietTurnHelpers helpers;
  QuietInfantryTurn infantry;

  bool second_sinking_flag(const Simulation&, std::uint64_t) const override { return false; }
  object_turn::SleeperAnswer visit_sleeper(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void finish_sleep_check(Simulation&, std::uint64_t, const object_turn::SavedSleepCheck&,
                          std::optional<std::uint64_t>) override {}
  std::uint64_t owner_state_hash(const Simulation&, const FrameInputs&) const override { return 0; }
  void sleep_after_turn(Simulation&, std::uint64_t) override {}
  StepResult<ChangeFlags> ai_visit(Simulation&, FrameInputs&, std::uint64_t) override { return ChangeFlags{}; }
  bool steady_unchanged(const Simulation&, std::uint64_t) const override { return false; }
  void count_steady(Simulation&, object_turn::SteadyCount) override {}
  std::uint64_t steady_check(Simulation&, std::uint64_t) override { return 0; }
  std::optional<object_turn::SavedSleepCheck> sleep_check(Simulation&, std::uint64_t, std::uint64_t) override {
    return std::nullopt;
  }
  void stage_step(Simulation&, std::uint64_t) override {}
  void steady_gattling_sound(Simulation&, FrameInputs&, std::uint64_t) override {}
  void onyx_foot_firestorm(Simulation&, FrameInputs&, std::uint64_t) override {}
  void onyx_foot_tiberium_heal(Simulation&, FrameInputs&, std::uint64_t) override {}
  void clear_foot_idle_entry_latch(Simulation&, std::uint64_t) override {}
  CommitFlags apply_foot_radiation(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void promote_balloon_playfield_membership(Simulation&, std::uint64_t) override {}
  void refresh_high_flying_sight(Simulation&, std::uint64_t) override {}
  StepResult<> dispatch_airborne_cell_tag_event(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  turn_helpers::TurnHelpersHost& turn_helpers(Simulation&, FrameInputs&) override { return helpers; }
  infantry_turn::InfantryTurnServices& infantry_turn_services(Simulation&) override { return infantry; }
  void foot_idle_scatter(Simulation&, std::uint64_t) override {}
  void foot_pending_entry_and_parasite(Simulation&, FrameInputs&, std::uint64_t, bool) override {}
  StepResult<> update_unit_disguise(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  std::int32_t ground_surface_z_at(const Simulation&, std::int32_t, std::int32_t) const override { return 0; }
  void foot_set_location_marked(Simulation&, std::uint64_t, std::int32_t, std::int32_t, std::int32_t) override {}
  StepResult<> sink_to_death(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  std::optional<std::string> spawn_sinking_anim(Simulation&, FrameInputs&, std::int32_t, std::int32_t,
                                                std::int32_t) override {
    return std::nullopt;
  }
  StepResult<> emit_aircraft_trailer(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void reload_techno_ammo(Simulation&, std::uint64_t) override {}
  bool remove_aircraft_off_map(Simulation&, FrameInputs&, std::uint64_t) override { return false; }
  void unit_ai_clear_harvesting(Simulation&, std::uint64_t) override {}
  CommitFlags commit_no_fire(Simulation&, FrameInputs&) override { return {}; }
  StepResult<CommitFlags> commit_fire_visit(Simulation&, FrameInputs&, std::uint64_t) override { return CommitFlags{}; }
  void unit_update_visceroid(Simulation&, FrameInputs&, std::uint64_t) override {}
  void wrap_drone_stage(Simulation&, std::uint64_t) override {}
  StepResult<> reload_unit_ammo(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void object_ai_post_movement_promote(Simulation&, std::uint64_t) override {}
  void unit_ai_seek_repair(Simulation&, FrameInputs&, std::uint64_t) override {}
  void unit_ai_nudge_off_refinery_pad(Simulation&, FrameInputs&, std::uint64_t) override {}
  void aircraft_crash_smoke(Simulation&, FrameInputs&, std::uint64_t) override {}
  void carryall_carry_cargo(Simulation&, std::uint64_t) override {}
  StepResult<> begin_pass(Simulation&, FrameInputs&) override { return {}; }
  void end_pass(Simulation&, FrameInputs&) override {}
  void mark_resting_after_pass(Simulation&) override {}
  frame_hosts::PassCounters pass_counters(const Simulation&) const override { return {}; }
  void answer_batched_approaches(Simulation&, std::span<const std::uint64_t>) override {}
  void commit_pending_consequences(Simulation&, FrameInputs&, frame_hosts::LiveObjectPassOutcome&) override {}
  frame_hosts::NonEntityKind non_entity_kind(const Simulation&, std::uint64_t) const override {
    return frame_hosts::NonEntityKind::Other;
  }
  bool modules_steer_projectiles(const Simulation&) const override { return false; }
  // No module holds the movers; the quiet movement neighbours discover and
  // recalculate nothing. Entry codes are not answered, so every admission
  // the movement batch meets runs serially, whatever a test's movement
  // neighbours say.
  bool modules_hold_movers(const Simulation&) const override { return false; }
  bool modules_block_route_peek(const Simulation&) const override { return false; }
  bool discovery_is_noop(const Simulation&, std::uint64_t, std::uint16_t, std::uint16_t) const override { return true; }
  bool track_cell_recalc_clean(const Simulation&, std::uint16_t, std::uint16_t) const override { return true; }
  std::optional<std::uint8_t> foot_entry_code(const Simulation&, std::uint64_t, std::int32_t, std::int32_t,
                                              std::uint8_t, std::int32_t) const override {
    return std::nullopt;
  }
  bool crate_marked(const Simulation&, std::int16_t, std::int16_t) const override { return false; }
};

}  // namespace sim::world::object_pass_wiring

namespace sim::world::frame_wiring {

class QuietWakes final : public sim_frame_upkeep::WakeHost {
 public:
  bool excluded_from_wakes(const game_entity::GameEntity&) const override { return true; }
  std::optional<sim_frame_upkeep::WakeAnchor> wake_anchor_for(const game_entity::GameEntity&,
                                                              std::uint32_t) const override {
    return std::nullopt;
  }
  util::Result<> spawn_wake(const sim_frame_upkeep::WakePlacement&) override { return {}; }
  std::string_view wake_animation_name() const override { return {}; }
};

class QuietFog final : public sim_frame_upkeep::FogHost {
 public:
  void begin_sight_frame() override {}
  void mark_untracked_sight() override {}
  void mark_cleared_cells() override {}
  std::pair<std::uint16_t, std::uint16_t> grid_size() const override { return {0, 0}; }
  std::vector<sim_frame_upkeep::FogOwnerCounts> owner_counts() const override { return {}; }
};

class QuietStepNeighbours : public StepNeighbours {
 public:
  QuietWakes wakes;
  QuietFog fog;

  StepResult<> session_commands(Simulation&, FrameInputs&, const SessionCommandArgs&, FrameCompletion&) override {
    return {};
  }
  StepResult<> admit_commands(Simulation&, FrameInputs&, const SessionCommandArgs&, FrameCompletion&) override {
    return {};
  }
  StepResult<> trigger_poll(Simulation&, FrameInputs&) override { return {}; }
  StepResult<> shroud(Simulation&, FrameInputs&) override { return {}; }
  StepResult<> lighting(Simulation&, FrameInputs&) override { return {}; }
  StepResult<> ice_growth(Simulation&, FrameInputs&) override { return {}; }
  StepResult<> ore_growth(Simulation&, FrameInputs&) override { return {}; }
  StepResult<> ice_solidify(Simulation&, FrameInputs&) override { return {}; }
  StepResult<> bomb_list(Simulation&, FrameInputs&) override { return {}; }
  StepResult<> kamikaze(Simulation&, FrameInputs&) override { return {}; }
  StepResult<> team_pass(Simulation&, FrameInputs&) override { return {}; }
  StepResult<> lightning_storm(Simulation&, FrameInputs&, FrameCompletion&) override { return {}; }
  StepResult<> radiation(Simulation&, FrameInputs&) override { return {}; }
  bool take_spawned_during_pass(Simulation&) override { return false; }
  sim_frame_upkeep::WakeHost& wake_host(Simulation&, FrameInputs&) override { return wakes; }
  sim_frame_upkeep::FogHost& fog_host(Simulation&, FrameInputs&) override { return fog; }
  StepResult<> terrain_navigation(Simulation&, FrameInputs&) override { return {}; }
  StepResult<> local_anims(Simulation&, FrameInputs&) override { return {}; }
  StepResult<> crate_regen(Simulation&, FrameInputs&, FrameCompletion&) override { return {}; }
  StepResult<> factories(Simulation&, FrameInputs&) override { return {}; }
};

}  // namespace sim::world::frame_wiring
