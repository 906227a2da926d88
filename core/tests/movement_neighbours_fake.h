#pragma once

// Neighbours of the world's movement that answer every question neutrally
// (nothing found, nothing refused, no crate, the gate open) and do
// nothing; the cell-arrival, path-search and scatter fakes stand in for the
// hosts they hand out. Tests derive from it and override what they watch.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "cell_arrival_fake.h"
#include "ground_wiring_fakes.h"
#include "path_search_world.h"
#include "sim/world/movement_wiring.h"
#include "turn_neighbours_fake.h"
#include "world_scatter_support.h"

namespace sim::world::movement_wiring {

// Speeds of one fixed answer, heights of flat ground.
class FixedSpeeds final : public TrackSpeedNeighbours, public FootSpeedNeighbours {
 public:
  std::int32_t speed = 0;
  std::int32_t adjusted_speed(const game_entity::GameEntity&) const override { return speed; }
  std::int32_t world_z_leptons(const game_entity::GameEntity&) const override { return 0; }
  bool cell_has_bridge(movement::ground_pose::WorldXy) const override { return false; }
  std::optional<std::int32_t> ground_surface_z(movement::ground_pose::WorldXy, bool) const override { return 0; }
  std::optional<std::array<util::native_x87::NativeF32Bits, 3>> country_speed_mults(intern::InternedId) const override {
    return std::nullopt;
  }
  std::int32_t veterancy_speed(const movement::foot_speed::VeterancySpeedInputs&,
                               const game_entity::GameEntity&) const override {
    return speed;
  }
  const rules::object_type::ObjectType* object_type(const game_entity::GameEntity&) const override { return nullptr; }
};

class NoDocks final : public movement::building_coordinate::DockHost {
 public:
  std::optional<movement::building_coordinate::Building> building(const game_entity::GameEntity&) override {
    return std::nullopt;
  }
  DriveCoord center(const game_entity::GameEntity&) override { return {}; }
};

// A teleport host that refuses everything and finds nothing.
class QuietTeleportHost : public locomotion::teleport_process::TeleportHost {
 public:
  void object_raw_receiver_at(std::uint64_t, const DriveCoord&, bool) override {}
  bool chrono_warp_latch(std::uint64_t) override { return false; }
  bool is_warping_in(std::uint64_t) override { return false; }
  bool unit_row_linked(std::uint64_t) override { return false; }
  void assign_null_destination(std::uint64_t) override {}
  bool infantry_destination_inputs_available(std::uint64_t) override { return false; }
  bool mission_ready_to_commence(std::uint64_t) override { return false; }
  util::Result<void> commence_mission(std::uint64_t) override { return {}; }
  std::optional<std::uint8_t> place_infantry_in_native_cell(occupancy::RawCell, movement::locomotor::MovementLayer,
                                                            const DriveCoord&, bool) override {
    return std::nullopt;
  }
  util::Result<std::int32_t> infantry_can_enter(std::uint64_t, map::cell_grid::NativeCellIdentity) override {
    return 0;
  }
  util::Result<bool> mover_can_enter(std::uint64_t, std::int32_t, std::int32_t) override { return true; }
  std::optional<locomotion::teleport_process::TypeMovement> type_movement(std::uint64_t) override {
    return std::nullopt;
  }
  locomotion::teleport_movement::FoundationSize foundation_size(std::uint64_t) override { return {}; }
  std::optional<std::pair<std::int32_t, std::int32_t>> nearby_passable_cell(std::int32_t, std::int32_t, std::uint32_t,
                                                                            locomotion::teleport_process::TypeMovement,
                                                                            bool) override {
    return std::nullopt;
  }
  util::Result<DriveCoord> nav_target_coordinate(std::uint64_t) override { return DriveCoord{}; }
  util::Result<DriveCoord> foot_navigation_coordinate(std::uint64_t) override { return DriveCoord{}; }
  util::Result<bool> foot_should_be_on_bridge(std::uint64_t) override { return false; }
  util::Result<void> spawn_anim(std::string_view, std::int16_t, std::int16_t, std::int32_t, std::int32_t,
                                std::uint8_t) override {
    return {};
  }
};

class QuietNeighbours : public MovementNeighbours {
 public:
  explicit QuietNeighbours(const Simulation& world) : paths(world) {}

  path_search_world::Services paths;
  arrival_fake::Fake arrival;
  bool infantry_flag = false;
  arrival_fake::QuietInfantryArrival infantry{arrival, arrival.log, infantry_flag};
  scatter_world::FakeServices scatter_services;
  NoDocks docks;
  FixedSpeeds speeds;
  QuietTeleportHost teleports;

  bool request_gate_open_for_cell(Simulation&, FrameInputs&, std::uint64_t, track_arming::TrackCell) override {
    return true;
  }
  util::Result<void> uncloak_contacts_at_cell(Simulation&, FrameInputs&, std::uint64_t,
                                              track_arming::TrackCell) override {
    return {};
  }
  bool pickup_crate(Simulation&, FrameInputs&, std::uint64_t, track_arming::TrackCell) override { return true; }
  std::optional<std::int32_t> overlay_id(const Simulation&, std::int32_t, std::int32_t) const override { return {}; }
  const pathfinding::passability::TerrainObjectCellIndex* terrain_objects(const Simulation&) override {
    return nullptr;
  }
  std::uint8_t foot_can_enter_with_facts(const Simulation&, std::uint64_t, ::map::cell_grid::NativeCellIdentity,
                                         const locomotion::track_fresh::EntryMoverFacts&) const override {
    return {};
  }
  std::optional<util::native_x87::NativeF64Bits> fresh_track_target(const Simulation&, std::uint64_t, std::int32_t,
                                                                    track_arming::TrackCell) const override {
    return {};
  }
  void scatter_cell_objects(Simulation&, FrameInputs&, track_arming::TrackCell, movement::locomotor::MovementLayer,
                            std::optional<DriveCoord>, bool, bool) override {}
  std::optional<occupancy::SpotCandidate> nearest_candidate(const Simulation&, std::uint64_t) override { return {}; }
  bool allied(const Simulation&, intern::InternedId, intern::InternedId) override { return false; }
  void mission_override_movement_blocker(Simulation&, std::uint64_t,
                                         const locomotion::track_fresh::MovementBlocker&) override {}
  void publish_fresh_track_target(Simulation&, std::uint64_t, std::int32_t, track_arming::TrackCell) override {}
  void clear_ion_blast_lift(Simulation&, std::uint64_t) override {}
  bool crate_mark_at(const Simulation&, track_arming::TrackCell) override { return false; }
  void append_trigger_trace(Simulation&, std::uint8_t, std::uint64_t, track_arming::TrackCell) override {}
  bool enter_idle_mode(Simulation&, FrameInputs&, std::uint64_t) override { return false; }
  bool spawn_manager_has_launched(const Simulation&, std::uint64_t) override { return false; }
  util::Result<std::uint8_t> foot_can_enter_ahead(Simulation&, std::uint64_t, track_arming::TrackCell, std::uint8_t,
                                                  std::int32_t) override {
    return {};
  }
  bool steady(const Simulation&, std::uint64_t) override { return false; }
  bool class_setter_represents(const Simulation&, std::uint64_t) override { return false; }
  bool destination_available(const Simulation&, std::uint64_t, const components::NavTargetRef&) override {
    return false;
  }
  bool preflight_move(Simulation&, std::uint64_t, const components::NavTargetRef&) override { return false; }
  void deferred_destination_follow_up(Simulation&, const components::NavTargetRef&, std::uint64_t) override {}
  std::uint8_t can_fire_at_target(const Simulation&, std::uint64_t) override { return {}; }
  void team_scan_limit(Simulation&, std::uint64_t) override {}
  bool preflight_clear_target(Simulation&, std::uint64_t) override { return false; }
  void clear_target_follow_up(Simulation&, std::uint64_t) override {}
  std::vector<track_marks::CellObject> cell_objects(const Simulation&, std::uint16_t, std::uint16_t,
                                                    bool) const override {
    return {};
  }
  void commit_noncombat_aoe_receiver(Simulation&, const rules::ruleset::RuleSet&, std::uint64_t, std::int32_t,
                                     intern::InternedId, std::uint16_t, std::uint16_t) override {}
  void commit_direct_damage_receiver(Simulation&, const rules::ruleset::RuleSet&,
                                     const track_marks::DirectDamage&) override {}
  const pathfinding::core::PathGrid* bridges() const override { return nullptr; }
  bool on_ground_display_layer(const game_entity::GameEntity&) const override { return true; }
  void discover_at_cell(std::uint64_t, std::uint16_t, std::uint16_t) override {}
  void recalc_track_cell(std::uint64_t) override {}
  void stop_receiving_animation(std::uint64_t) override {}
  StepResult<std::uint8_t> foot_can_enter(const Simulation&, std::uint64_t, std::int32_t, std::int32_t, std::uint8_t,
                                          std::int32_t) override {
    return {};
  }
  StepResult<> uncloak_contacts_at_cell(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, std::int32_t) override {
    return {};
  }
  void scatter_blocked_track_list(Simulation&, std::uint64_t, std::int32_t, std::int32_t) override {}
  bool cell_overlay_is_wall(const Simulation&, std::uint16_t, std::uint16_t) const override { return false; }
  bool is_crusher(const Simulation&, std::uint64_t) const override { return false; }
  void set_vehicle_crush(Simulation&, std::uint64_t) override {}
  void clear_at_rest(Simulation&, std::uint64_t) override {}
  void tilt_forward(Simulation&, std::uint64_t) override {}
  bool onyx_tiberium_damage_on(const FrameInputs&) const override { return false; }
  bool at_tiberium_height(const Simulation&, std::uint64_t) const override { return false; }
  std::optional<bool> tiberium_proof(const Simulation&, std::uint64_t, bool) const override { return {}; }
  bool has_weapon_ability(const Simulation&, std::uint64_t, std::int32_t, std::int32_t) const override { return false; }
  std::optional<foot_cell_process::TiberiumDamage> tiberium_damage_under(const Simulation&, const FrameInputs&,
                                                                         std::uint64_t) const override {
    return {};
  }
  util::native_x87::NativeF64Bits transmogrify_chance(const Simulation&, const FrameInputs&,
                                                      std::uint64_t) const override {
    return {};
  }
  StepResult<> commit_direct_damage(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, intern::InternedId,
                                    const foot_cell_process::WorldCoord&) override {
    return {};
  }
  std::optional<std::string> visceroid_type(const FrameInputs&) const override { return {}; }
  StepResult<> spawn_visceroid(Simulation&, FrameInputs&, const foot_cell_process::WorldCoord&, const std::string&,
                               util::native_x87::NativeF64Bits) override {
    return {};
  }
  void refresh_sensor(Simulation&, FrameInputs&, std::uint64_t) override {}
  void update_spatial_threat(Simulation&, std::uint64_t) override {}
  std::optional<foot_cell_process::Cell> foot_neighbor_position(const Simulation&, std::uint64_t) const override {
    return {};
  }
  foot_cell_process::Cell stored_foot_neighbor(const Simulation&, std::uint64_t) const override { return {}; }
  void store_foot_neighbor(Simulation&, std::uint64_t, foot_cell_process::Cell) override {}
  bool has_overlay_grid(const Simulation&) const override { return true; }
  void adjust_foot_neighbor_source(Simulation&, foot_cell_process::Cell, std::uint8_t) override {}
  void uncloak_next_to_sensor(Simulation&, FrameInputs&, std::uint64_t) override {}
  movement::per_cell::CellEntryHost& cell_entry(Simulation&) override { return arrival; }
  std::optional<std::uint32_t> cell_tag(const Simulation&, foot_cell_process::Cell) const override { return {}; }
  bool tag_has_event(const Simulation&, std::uint32_t, std::int32_t) const override { return false; }
  void dispatch_live_tag_event(Simulation&, FrameInputs&, std::uint32_t,
                               const foot_cell_process::TagEventRecord&) override {}
  void append_collected_trigger_effects(Simulation&) override {}
  std::optional<std::pair<std::int32_t, std::int32_t>> map_local_size(const Simulation&) const override { return {}; }
  std::vector<foot_cell_process::ZoneWatch> zone_entry_watch(const Simulation&) const override { return {}; }
  bool navigation_should_be_on_bridge(const Simulation&, std::uint64_t,
                                      const foot_cell_process::WorldCoord&) const override {
    return false;
  }
  bool modules_listen_line_events(const Simulation&) const override { return false; }
  void raise_module_line_events(Simulation&, FrameInputs&, std::uint64_t, foot_cell_process::Cell) override {}
  void drop_as_bomb(Simulation&, FrameInputs&, std::uint64_t) override {}
  bool aircraft_may_leave_map(const Simulation&, std::uint64_t) const override { return false; }
  void hunter_seeker_parting_strike(Simulation&, FrameInputs&, std::uint64_t) override {}
  void queue_teardown(Simulation&, std::uint64_t, std::int32_t) override {}
  std::optional<intern::InternedId> local_player_house(const Simulation&) const override { return {}; }
  bool is_selected(const Simulation&, std::uint64_t) const override { return false; }
  bool house_is_human_player(const Simulation&, intern::InternedId) const override { return false; }
  std::expected<bool, util::Error> coordinate_is_shrouded(const Simulation&, intern::InternedId,
                                                          const foot_cell_process::WorldCoord&) const override {
    return {};
  }
  void deselect(Simulation&, std::uint64_t) override {}
  void temporal_release_if_warping(Simulation&, FrameInputs&, std::uint64_t) override {}
  void reevaluate_stock_cloak(Simulation&, FrameInputs&, std::uint64_t) override {}
  void dispatch_object_tag_input(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, std::optional<std::uint64_t>,
                                 foot_cell_process::Cell) override {}
  void promote_playfield_membership(Simulation&, std::uint64_t) override {}
  std::expected<bool, util::Error> infantry_scatter_null(Simulation&, FrameInputs&, std::uint64_t) override {
    return {};
  }
  void mcv_deploy_per_cell(Simulation&, std::uint64_t) override {}
  StepResult<bool> onyx_visceroid_merge(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<> powered_unit_arrival(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<bool> foot_per_cell_eaten(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  std::optional<std::int32_t> onyx_tunnel_index(const Simulation&, std::uint64_t) const override { return {}; }
  bool onyx_can_enter_tunnel(const Simulation&, std::uint64_t, std::uint64_t) const override { return false; }
  StepResult<bool> onyx_enter_tunnel(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t,
                                     intern::InternedId) override {
    return {};
  }
  StepResult<> refresh_object_sight(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<> refresh_object_sight_border_on(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void mission_host_promote(Simulation&, std::uint64_t, std::uint32_t) override {}
  std::optional<bool> unit_arrival_ice_start(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void begin_ice_sinking(Simulation&, std::uint64_t) override {}
  void finish_explosion_ice(Simulation&, FrameInputs&, std::uint64_t) override {}
  void release_dock_contact(Simulation&, FrameInputs&, std::uint64_t) override {}
  StepResult<std::uint8_t> foot_can_enter(const Simulation&, std::uint64_t, foot_cell_process::Cell) const override {
    return {};
  }
  void explosion_effect(Simulation&, FrameInputs&, intern::InternedId, const foot_cell_process::WorldCoord&) override {}
  void record_explosion(Simulation&, intern::InternedId, std::int32_t, const foot_cell_process::WorldCoord&) override {}
  const movement::bump_crush::CrushHost& crush_host(const Simulation&) const override { return arrival; }
  movement::bump_crush::CrushSoundHost& crush_sounds(Simulation&) override { return arrival; }
  StepResult<bool> crush_vetoed(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override { return {}; }
  StepResult<> unit_death_explosion(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void free_all_captures(Simulation&, FrameInputs&, std::uint64_t) override {}
  void uninit(Simulation&, FrameInputs&, std::uint64_t) override {}
  void tilt_after_unit_crush(Simulation&, std::uint64_t) override {}
  infantry_arrival::InfantryArrivalServices& infantry_arrival_services(Simulation&) override { return infantry; }
  void queue_idle(std::uint64_t) override {}
  void queue_zone_drop(std::uint64_t) override {}
  void queue_null_destination_finish(std::uint64_t) override {}
  std::size_t follow_up_count() const override { return {}; }
  void set_infantry_null_destination(std::uint64_t) override {}
  void set_building_destination_none(std::uint64_t) override {}
  util::Result<void> walk_stop(std::uint64_t) override { return {}; }
  bool try_end_piggyback(std::uint64_t) override { return false; }
  void begin_drive_for_teleporter(std::uint64_t) override {}
  void mission_assign_exact(std::uint64_t, std::optional<rules::mission_data::MissionType>) override {}
  void mission_queue_exact(std::uint64_t, rules::mission_data::MissionType) override {}
  std::uint8_t transmit(std::uint64_t, std::uint64_t, std::uint8_t) override { return 0; }
  bool alternate_scan() const override { return false; }
  std::optional<world_null_destination::Cell> nearby_wheel_cell(std::uint64_t,
                                                                rules::locomotor_type::MovementZone) override {
    return {};
  }
  std::optional<std::uint64_t> first_ground_object(world_null_destination::Cell) const override { return {}; }
  bool repair_or_bunker_structure_at(world_null_destination::Cell, std::uint64_t) const override { return false; }
  bool is_carryall(std::uint64_t) const override { return false; }
  void clear_unload_anim_for_destination(std::uint64_t) override {}
  bool in_bunker(std::uint64_t) const override { return false; }
  void queue_lift_release(std::uint64_t) override {}
  std::optional<movement::burrowing::HighBridge> burrowing_high_bridge_record(
      const Simulation&, movement::burrowing::Cell) const override {
    return {};
  }
  util::Result<movement::burrowing::Cell> burrowing_bridge_endpoint(const Simulation&, movement::burrowing::Cell from,
                                                                    movement::burrowing::Cell) const override {
    return from;
  }
  std::optional<std::uint32_t> burrowing_zone_id(const Simulation&, movement::burrowing::Cell,
                                                 movement::burrowing::MovementZone, bool) const override {
    return 1;
  }
  std::uint8_t burrowing_can_reach_normal(const Simulation&, movement::burrowing::Cell, movement::burrowing::Cell, bool,
                                          bool) const override {
    return 1;
  }
  util::Result<std::int32_t> burrowing_zone_cost(const Simulation&, movement::burrowing::Cell,
                                                 movement::burrowing::Cell) const override {
    return 0;
  }
  std::optional<movement::burrowing::Cell> burrowing_nearby_passable_cell(
      const Simulation&, movement::burrowing::Cell, const movement::burrowing::NearbyRequest&) const override {
    return {};
  }
  void queue_navigation_list(std::uint64_t, const NavTargetRef&) override {}
  util::Result<bool> teleport_move_to(std::uint64_t, const DriveCoord&, bool) override { return {}; }
  movement::building_coordinate::DockHost& dock_host(Simulation&) override { return docks; }
  world_scatter::ScatterServices& scatter(Simulation&) override { return scatter_services; }
  StepResult<> board_passenger(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t, std::uint8_t) override {
    return {};
  }
  bool fly_power_off(Simulation&, std::uint64_t) override { return false; }
  void set_assigned_navigation(Simulation&, std::uint64_t) override {}
  void mission_queue_exact(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, std::uint8_t) override {}
  void begin_slave_hunt(Simulation&, FrameInputs&, std::uint64_t) override {}
  bool is_weapons_factory(const Simulation&, std::uint64_t) const override { return false; }
  std::optional<unit_cell_entry::OwnerHouse> house(const Simulation&, intern::InternedId) const override { return {}; }
  bool counts_player_control_as_human(const FrameInputs&) const override { return false; }
  const pathfinding::core::PathGrid* path_grid() const override { return &paths.path; }
  bool refresh_blocker_plane() override { return true; }
  const movement::foot_path::Code2ChainWorld* chain_world() const override { return nullptr; }
  const movement::foot_path::FootPathHost& foot_path_host() const override { return paths; }
  const movement::foot_path::FootCoreSearchWorld& core_search_world() const override { return paths; }
  std::optional<path_searches::OwnedKeyFacts> owned_key_facts(std::uint64_t) const override {
    return sim::world::path_searches::OwnedKeyFacts{};
  }
  movement::foot_path::FootPathActions& foot_path_actions() override { return paths; }
  movement::foot_path::FootStopWorld& stop_world() override { return paths; }
  std::optional<std::optional<std::vector<std::int32_t>>> path_found(
      std::uint64_t, const movement::foot_path::FootSearchResult&) override {
    return {};
  }
  std::expected<void, util::Error> queue_mission_deferred(std::uint64_t, std::int32_t) override { return {}; }
  std::optional<DriveCoord> target_get_coords(std::uint64_t) override { return {}; }
  util::Result<DriveCoord> structure_navigation_coordinate(const game_entity::GameEntity&,
                                                           std::optional<std::uint64_t>) override {
    return std::unexpected(util::Error("no structure"));
  }
  const TrackSpeedNeighbours& track_speed_host() const override { return speeds; }
  const FootSpeedNeighbours& foot_speed_host() const override { return speeds; }
  void crate_follow_up(std::uint64_t, std::uint16_t, std::uint16_t) override {}
  std::vector<std::uint64_t> track_followers(std::uint64_t) const override { return {}; }
  void track_move_to(Simulation&, std::uint64_t, const DriveCoord&) override {}
  bool has_drop_pod(const Simulation&, std::uint64_t) const override { return false; }
  StepResult<> drop_pod_step(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<std::optional<active_locomotor::ModuleMotion>> module_motion(Simulation&, FrameInputs&,
                                                                          std::uint64_t) override {
    return {};
  }
  void count_batch_moved(Simulation&) override {}
  void mark_piggyback_walk(Simulation&, std::uint64_t, bool) override {}
  std::optional<std::uint8_t> entity_display_layer(const Simulation&, std::uint64_t) const override { return {}; }
  std::uint8_t entity_layer(const Simulation&, std::uint64_t) const override { return {}; }
  void submit_entity_display(Simulation&, std::uint64_t) override {}
  void aircraft_tracker_remove(Simulation&, std::uint64_t) override {}
  infantry_turn::InfantryTurnServices& infantry_turn_services(Simulation&) override { return infantry_services; }
  bool warp_latched(const Simulation&, std::uint64_t) const override { return false; }
  void pickup_crate(Simulation&, FrameInputs&, std::uint64_t) override {}
  void detach_all(Simulation&, FrameInputs&, std::uint64_t) override {}
  bool owner_is_dead(const Simulation&, std::uint64_t) const override { return false; }
  void drop_unfireable_target(Simulation&, std::uint64_t) override {}
  bool trim_path_for_object_navcom(Simulation&, std::uint64_t, const DriveCoord&) override { return false; }
  bool foot_can_fire_at_target(const Simulation&, std::uint64_t) const override { return false; }
  bool walk_priority(const Simulation&, std::uint64_t) override { return false; }
  util::Result<void> infantry_pending_deploy_stop_callback(Simulation&, std::uint64_t) override { return {}; }
  util::Result<bool> infantry_do_action(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, bool, bool) override {
    return false;
  }
  util::Result<bool> foot_can_reach_navigation_cell(Simulation&, std::uint64_t, const DriveCoord&) override {
    return true;
  }
  util::Result<DriveCoord> attack_target_coordinate(Simulation&, std::uint64_t) override { return DriveCoord{}; }
  util::Result<void> leave_target_represented(Simulation&, std::uint64_t) override { return {}; }
  void append_failed_walk_tail(std::uint64_t, locomotion::walk_world::FailedWalkStage) override {}
  bool owner_is_warping(const Simulation&, std::uint64_t) const override { return false; }
  std::uint32_t overlay_flags(const Simulation&, std::int32_t) const override { return 0; }
  std::optional<std::int32_t> cell_passability(const Simulation&, std::uint64_t, movement::scatter_cell::CellXy,
                                               std::uint8_t) const override {
    return 0;
  }
  util::Result<std::optional<NavTargetRef>> prepare_jumpjet_destination(Simulation&, FrameInputs&, std::uint64_t,
                                                                        const NavTargetRef& target, bool) override {
    return std::optional<NavTargetRef>{target};
  }
  const pathfinding::passability::OverlayGridHost* overlay_grid(const Simulation&) const override { return nullptr; }
  void tilt_mech_forwards(Simulation&, std::uint64_t) override {}
  void clear_pending_head(Simulation&, std::uint64_t) override {}
  void set_admission_wait(Simulation&, std::uint64_t, std::uint32_t) override {}
  void queue_walk_null_destination(std::uint64_t) override {}
  void override_walk_blocker(Simulation&, std::uint64_t, const movement::walk_admission::MovementBlocker&) override {}
  util::Result<movement::walk_admission::RepresentedRequest> preflight_represented(
      Simulation&, std::uint64_t, const movement::walk_admission::RepresentedRequest& request) override {
    return request;
  }
  void append_represented_request(std::uint64_t, const movement::walk_admission::RepresentedRequest&) override {}
  std::uint32_t receive_radio(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t, std::uint32_t) override {
    return 0;
  }
  bool body_frame_due(const Simulation&, const FrameInputs&, std::uint64_t) const override { return false; }
  void tick_move_sound_after_process(Simulation&, FrameInputs&, std::uint64_t) override {}
  // The air modules' questions.
  void foot_set_location(Simulation&, std::uint64_t, const DriveCoord&) override {}
  bool hunter_seeker_process(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void commence_mission_if_ready(Simulation&, FrameInputs&, std::uint64_t) override {}
  void hunter_seeker_update_target(Simulation&, FrameInputs&, std::uint64_t) override {}
  fly_process::HunterSeekerHeight hunter_seeker_height(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void hunter_seeker_detonate(Simulation&, FrameInputs&, std::uint64_t) override {}
  std::int32_t module_scaled_speed(const Simulation&, std::uint64_t, std::int32_t) const override { return {}; }
  bool aircraft_strafes(const Simulation&, std::uint64_t, std::int32_t) const override { return {}; }
  std::int32_t weapon_range(const Simulation&, std::uint64_t, std::int32_t) const override { return {}; }
  std::optional<DriveCoord> attack_target_coordinate(const Simulation&, std::uint64_t) const override { return {}; }
  DriveCoord random_direction_coord(Simulation&, std::int32_t, std::int32_t, std::int32_t) override { return {}; }
  std::optional<DriveCoord> building_dock_coordinate(const Simulation&, std::uint64_t, std::uint64_t) const override {
    return {};
  }
  std::uint8_t landing_direction(const Simulation&, const rules::ruleset::RuleSet&, std::uint64_t) const override {
    return {};
  }
  void queue_flight_step_tail(Simulation&, std::uint64_t) override {}
  void queue_fly_stop(std::uint64_t) override {}
  void queue_aircraft_destination(std::uint64_t, const std::optional<NavTargetRef>&) override {}
  void queue_power_off_completion(std::uint64_t) override {}
  bool aircraft_may_leave_map(const Simulation&, const FrameInputs&, std::uint64_t) const override { return {}; }
  std::optional<NavTargetRef> nearest_friendly_airfield_cell(Simulation&, FrameInputs&, std::uint64_t) override {
    return {};
  }
  bool planning_start_actor(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  std::optional<locomotion::jumpjet_flight::CellXy> jumpjet_nearby_passable_cell(const Simulation&, std::uint64_t,
                                                                                 locomotion::jumpjet_flight::CellXy,
                                                                                 std::optional<bool>) const override {
    return std::nullopt;
  }
  std::optional<locomotion::jumpjet_flight::CellXy> jumpjet_stop_search_cell(
      const Simulation&, std::uint64_t, locomotion::jumpjet_flight::CellXy) const override {
    return std::nullopt;
  }
  void broadcast_radio_message(std::uint64_t, std::uint8_t) override {}
  std::optional<std::uint8_t> house_waypoint_edge(const Simulation&, intern::InternedId) const override { return {}; }
  void acquire_hunter_seeker_target(Simulation&, FrameInputs&, std::uint64_t) override {}
  std::optional<aircraft_fire_location::CellXy> nearby_passable_cell(const Simulation&, std::uint64_t,
                                                                     aircraft_fire_location::CellXy) const override {
    return {};
  }
  void queue_fly_null_destination(std::uint64_t) override {}
  void refresh_aircraft_sight(Simulation&, FrameInputs&, std::uint64_t) override {}
  bool uses_campaign_discovery() const override { return {}; }
  std::int32_t discovery_mode(const Simulation&) const override { return {}; }
  bool player_sees_cell(const Simulation&, std::int32_t, std::int32_t) const override { return {}; }
  bool team_moving_outside_playfield(const Simulation&, std::uint64_t) const override { return {}; }
  const pathfinding::passability::OverlayGridHost* overlays() const override { return {}; }
  std::uint32_t scenario_init(const Simulation&) const override { return {}; }
  std::optional<std::uint64_t> find_docking_bay(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void queue_aircraft_mission(std::uint64_t, rules::mission_data::MissionType) override {}
  bool mission_ready_to_commence(const Simulation&, std::uint64_t) const override { return {}; }
  void mission_commence_exact(Simulation&, FrameInputs&, std::uint64_t) override {}
  bool clear_attack_target(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void aircraft_enter_idle_mode(Simulation&, FrameInputs&, std::uint64_t, bool) override {}
  StepResult<std::int32_t> move_visit(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<std::int32_t> carryall_move_visit(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<std::int32_t> enter_visit(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<aircraft_destination::ExitAnswer> exit_visit(Simulation&, FrameInputs&, std::uint64_t,
                                                          const aircraft_destination::ExitInputs&) override {
    return {};
  }
  StepResult<std::int32_t> hunt_visit(Simulation&, FrameInputs&, std::uint64_t,
                                      const aircraft_destination::HuntInputs&) override {
    return {};
  }
  StepResult<aircraft_destination::PatrolAnswer> patrol_visit(Simulation&, FrameInputs&, std::uint64_t,
                                                              std::uint32_t) override {
    return {};
  }
  bool owner_is_human(const Simulation&, const FrameInputs&, std::uint64_t) const override { return {}; }
  bool in_team(const Simulation&, std::uint64_t) const override { return {}; }
  std::uint32_t airstrike_word(const Simulation&, std::uint64_t) const override { return {}; }
  bool apply_area_damage(Simulation&, FrameInputs&, const movement::ground_pose::WorldCoord&, std::int32_t,
                         intern::InternedId, std::uint64_t) override {
    return false;
  }
  void add_combat_light(Simulation&, const rocket_flight::CombatLight&) override {}
  bool detonate_bullet(Simulation&, FrameInputs&, const rocket_flight::RocketBullet&,
                       const movement::ground_pose::WorldCoord&) override {
    return false;
  }
  void spawn_named_anim(Simulation&, FrameInputs&, std::string_view, const movement::ground_pose::WorldCoord&,
                        std::int32_t, std::int32_t) override {}
  void combat_explosion(Simulation&, FrameInputs&, intern::InternedId, std::int32_t,
                        const movement::ground_pose::WorldCoord&, std::int8_t) override {}
  void set_location_marked(Simulation&, std::uint64_t, const movement::ground_pose::WorldCoord&) override {}
  util::Result<std::int32_t> jumpjet_mover_can_enter(Simulation&, std::uint64_t,
                                                     locomotion::jumpjet_flight::CellXy) override {
    return 0;
  }
  void refresh_airborne_sensor(Simulation&, FrameInputs&, std::uint64_t) override {}
  bool preflight_represented(Simulation&, std::uint64_t) override { return true; }
  bool preflight_destination(Simulation&, std::uint64_t) override { return true; }
  void apply_destination(Simulation&, FrameInputs&, std::uint64_t, const NavTargetRef&) override {}
  util::Result<void> infantry_do_action(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override { return {}; }
  std::vector<intern::InternedId> discovery_houses(const Simulation&) const override { return {}; }
  bool discovered_by(const Simulation&, std::uint64_t, intern::InternedId) const override { return false; }
  util::Result<bool> coordinate_shrouded(const Simulation&, intern::InternedId, const DriveCoord&) const override {
    return false;
  }
  std::optional<std::int32_t> discover_techno(Simulation&, std::uint64_t, intern::InternedId) override {
    return std::nullopt;
  }
  void queue_discovery_event(Simulation&, std::uint64_t, std::int32_t) override {}

  util::Result<void> record_crash_kill(Simulation&, FrameInputs&, std::uint64_t,
                                       std::optional<std::uint64_t>) override {
    return {};
  }
  void crash_stun(Simulation&, FrameInputs&, std::uint64_t) override {}
  void queue_kill_cargo_passengers(Simulation&, const crash::KillCargoPassengers&) override {}
  void queue_crash_detach_all(Simulation&, std::uint64_t) override {}
  void queue_death_weapon_detonation(Simulation&, FrameInputs&, std::uint64_t, bool) override {}
  void air_display_remove(Simulation&, std::uint64_t) override {}
  void crash_unmark_placement(Simulation&, std::uint64_t) override {}
  void admit_crash_smoke(Simulation&, FrameInputs&, std::string_view, const crash::WorldCoord&) override {}
  util::Result<bool> crash_falling_damage(Simulation&, FrameInputs&, std::uint64_t,
                                          const std::optional<std::string>&) override {
    return false;
  }
  util::Result<void> uninit_crashed(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void emit_crash_sound(Simulation&, std::uint64_t, const rules::sound_ini::SoundReference&,
                        const crash::WorldCoord&) override {}
  void end_crash_sound(Simulation&, std::uint64_t) override {}
  util::Result<std::int32_t> aircraft_can_enter(Simulation&, std::uint64_t, aircraft_fire_location::CellXy) override {
    return 0;
  }
  util::Result<void> destroy_unlandable(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  util::Result<void> spawn_landing_anim(Simulation&, FrameInputs&, std::string_view, const DriveCoord&) override {
    return {};
  }
  void foot_neighbors_after_fly_landing(Simulation&, FrameInputs&, std::uint64_t) override {}
  void chrono_mark_occupation(Simulation&, std::uint64_t, bool) override {}
  util::Result<void> chrono_destination_cell(Simulation&, FrameInputs&, std::uint64_t, std::int16_t,
                                             std::int16_t) override {
    return {};
  }
  util::Result<void> chrono_immediate_destination(Simulation&, FrameInputs&, std::uint64_t,
                                                  const DriveCoord&) override {
    return {};
  }
  void chrono_force_track(Simulation&, FrameInputs&, std::uint64_t, const DriveCoord&) override {}
  locomotion::teleport_process::TeleportHost& teleport_host(Simulation&, FrameInputs&) override { return teleports; }
  void chrono_set_location_marked(Simulation&, std::uint64_t, std::int32_t, std::int32_t) override {}
  std::optional<std::pair<std::int32_t, std::int32_t>> chrono_nearby_passable_cell(
      const Simulation&, std::int32_t, std::int32_t, std::uint32_t, locomotion::teleport_process::TypeMovement,
      bool) const override {
    return std::nullopt;
  }
  void queue_chrono_damage(Simulation&, std::uint64_t, std::int32_t, intern::InternedId) override {}
  void queue_chrono_walk(Simulation&, const locomotion::teleport_chrono::ChronoOccupantWalk&) override {}
  void shorten_passive_scan_timer(Simulation&, std::uint64_t) override {}
  bool passive_target_acquire(Simulation&, FrameInputs&, std::uint64_t) override { return false; }
  bool has_powered_center(const Simulation&, intern::InternedId) const override { return false; }
  void begin_chrono_sinking(Simulation&, FrameInputs&, std::uint64_t, bool) override {}
  util::Result<void> free_slaves_retaining_storage(Simulation&, FrameInputs&, std::uint64_t,
                                                   std::optional<std::uint64_t>,
                                                   std::optional<intern::InternedId>) override {
    return {};
  }
  void record_manipulated_kill(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override {}
  void drop_as_target(Simulation&, FrameInputs&, std::uint64_t) override {}
  void parasite_exit_unit(Simulation&, FrameInputs&, std::uint64_t) override {}
  // Lift, drop and building entry: recording fakes.
  ground_wiring_fakes::RecordingDrop dropped;
  object_pass_wiring::QuietInfantryTurn infantry_services;
  ground_wiring_fakes::RecordingEntry entry;
  dropped_objects::DroppedObjectsServices& dropped_objects_services(Simulation&) override { return dropped; }
  building_infiltration::BuildingInfiltrationServices& building_infiltration_services(Simulation&) override {
    return entry;
  }
  std::vector<std::uint64_t> unloads_completed;
  void complete_unload_by_jumpjet_move(Simulation&, FrameInputs&, std::uint64_t id) override {
    unloads_completed.push_back(id);
  }
  // Tube and underground travel.
  bool tunnel_zone_context_covers(const Simulation&, std::uint32_t) const override { return false; }
  bool normal_reachable(const Simulation&, movement::tunnel_process::Cell,
                        movement::tunnel_process::Cell) const override {
    return false;
  }
  std::optional<std::int32_t> estimate_normal_zone_cost(const Simulation&, movement::tunnel_process::Cell,
                                                        movement::tunnel_process::Cell) const override {
    return {};
  }
  bool foot_should_be_on_bridge(const Simulation&, std::uint64_t) const override { return false; }
  std::optional<movement::tunnel_process::Cell> nearby_surfacing_cell(const Simulation&, movement::tunnel_process::Cell,
                                                                      bool) override {
    return {};
  }
  std::optional<underground_travel::Cell> nearby_arrival_cell(const Simulation&, std::uint64_t, const DriveCoord&,
                                                              bool) override {
    return {};
  }
  util::Result<std::int32_t> tunnel_mover_can_enter(Simulation&, std::uint64_t, const DriveCoord&) override {
    return 0;
  }
  void queue_damage_call(std::uint8_t, const sim_combat_commit::DamageCall&) override {}
  util::Result<void> spawn_dig_anim(Simulation&, intern::InternedId, std::int16_t, std::int16_t, std::int32_t,
                                    std::int32_t, std::uint8_t) override {
    return {};
  }
  void reveal_uncached_object_sight(Simulation&, std::uint64_t) override {}
  void retire_attached_damage_smoke(Simulation&, std::uint64_t) override {}
  void update_discovery_from_shroud(Simulation&, FrameInputs&, std::uint64_t) override {}
};

}  // namespace sim::world::movement_wiring
