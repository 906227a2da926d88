#pragma once

// Neighbours of the world's movement that answer every question neutrally
// (nothing found, nothing refused, no crate, the gate open) and do
// nothing: the roles that need no world hosts answer as the match's open
// questions do; the cell-arrival, path-search and scatter fakes stand in for
// the hosts they hand out. Tests derive from it and override what they watch.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "cell_arrival_fake.h"
#include "ground_wiring_fakes.h"
#include "neutral_missions.h"
#include "neutral_overlays.h"
#include "path_search_world.h"
#include "sim/match/open_questions/movement_roles.h"
#include "sim/world_movers/movement_wiring.h"
#include "turn_neighbours_fake.h"
#include "world_scatter_support.h"

namespace sim::world::movement_wiring {

// Speeds of one fixed answer, heights of flat ground.
class FixedSpeeds final : public TrackSpeedNeighbours, public FootSpeedNeighbours {
 public:
  // One number answers both adjusted_speed and veterancy_speed. A test sets it before the step; at
  // the default of 0 both report no speed.
  std::int32_t speed = 0;
  std::int32_t adjusted_speed(const game_entity::GameEntity&) const override { return speed; }
  std::int32_t world_z_leptons(const game_entity::GameEntity&) const override { return 0; }
  bool cell_has_bridge(movement::ground_pose::WorldXy) const override { return false; }
  // A filled 0, not an empty optional: ground exists at height zero for any position and for
  // either value of the flag.
  std::optional<std::int32_t> ground_surface_z(movement::ground_pose::WorldXy, bool) const override { return 0; }
  // Empty means that no multipliers are known for the country, which differs from three
  // multipliers of zero.
  std::optional<std::array<util::native_x87::NativeF32Bits, 3>> country_speed_mults(intern::InternedId) const override {
    return std::nullopt;
  }
  std::int32_t veterancy_speed(const movement::foot_speed::VeterancySpeedInputs&,
                               const game_entity::GameEntity&) const override {
    return speed;
  }
  // No type is found for any object, so code using this host must cope with a null type.
  const rules::object_type::ObjectType* object_type(const game_entity::GameEntity&) const override { return nullptr; }
};

// Knows no building, whichever entity is asked about. Its center is the zero coordinate, which is
// a placeholder and not a position to steer to.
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
  // An empty util::Result<void> is a success, so commencing a mission reports that it worked
  // although nothing was started.
  util::Result<void> commence_mission(std::uint64_t) override { return {}; }
  std::optional<std::uint8_t> place_infantry_in_native_cell(occupancy::RawCell, movement::locomotor::MovementLayer,
                                                            const DriveCoord&, bool) override {
    return std::nullopt;
  }
  // The two entry questions have different answer types: this one is a code, 0 here, while
  // mover_can_enter is a plain yes. Neither stands in a mover's way, unlike the latches above,
  // which all read false.
  util::Result<std::int32_t> infantry_can_enter(std::uint64_t, map::cell_grid::NativeCellIdentity) override {
    return 0;
  }
  util::Result<bool> mover_can_enter(std::uint64_t, std::int32_t, std::int32_t) override { return true; }
  // Without type movement facts a process has nothing to pass on to nearby_passable_cell, which
  // would find no cell anyway. A test that wants a teleporter to search for a cell has to override
  // both.
  std::optional<locomotion::teleport_process::TypeMovement> type_movement(std::uint64_t) override {
    return std::nullopt;
  }
  locomotion::teleport_movement::FoundationSize foundation_size(std::uint64_t) override { return {}; }
  std::optional<std::pair<std::int32_t, std::int32_t>> nearby_passable_cell(std::int32_t, std::int32_t, std::uint32_t,
                                                                            locomotion::teleport_process::TypeMovement,
                                                                            bool) override {
    return std::nullopt;
  }
  // A success holding the zero coordinate, not an error. A test that reads the target's position
  // from here gets the map's origin unless it overrides this.
  util::Result<DriveCoord> nav_target_coordinate(std::uint64_t) override { return DriveCoord{}; }
  util::Result<DriveCoord> foot_navigation_coordinate(std::uint64_t) override { return DriveCoord{}; }
  util::Result<bool> foot_should_be_on_bridge(std::uint64_t) override { return false; }
  util::Result<void> spawn_anim(std::string_view, std::int16_t, std::int16_t, std::int32_t, std::int32_t,
                                std::uint8_t) override {
    return {};
  }
};

// Tests use it as it stands or override single answers. Many methods return {}, whose meaning
// depends on the type: an empty optional, false, 0, or for a result type a success holding such a
// value. It doesn't signal a failure.
class QuietNeighbours : public MovementNeighbours,
                        public match::open_questions::OpenMovementRadio,
                        public match::open_questions::OpenMovementMissions,
                        public neutral_missions::NeutralMovementMissions,
                        public match::open_questions::OpenMovementTriggers,
                        public neutral_overlays::NeutralCratesAndOverlays,
                        public match::open_questions::OpenMovementExtensionModules,
                        public match::open_questions::OpenSightAndDiscovery,
                        public match::open_questions::OpenCellSearches,
                        public match::open_questions::OpenFollowUps,
                        public match::open_questions::OpenDisplayLayers,
                        public match::open_questions::OpenTiberiumAndIce {
 public:
  // The world is needed only by the path services; the other members start the same for any
  // simulation.
  explicit QuietNeighbours(const Simulation& world) : paths(world) {}

  // Stands behind five getters: path_grid, foot_path_host, core_search_world, foot_path_actions
  // and stop_world. What a search or a stop does through one of them is therefore seen through the
  // others.
  path_search_world::Services paths;
  // Serves as the cell entry host, the crush host and the crush sound host at once. A test can
  // thus follow arrival and crushing on one object.
  arrival_fake::Fake arrival;
  bool infantry_flag = false;
  // Built from arrival, its log and infantry_flag, so these must be declared before it: members
  // are initialised in declaration order. Infantry arrivals share the log of the other arrivals,
  // which keeps their order visible in one list.
  arrival_fake::QuietInfantryArrival infantry{arrival, arrival.log, infantry_flag};
  scatter_world::FakeServices scatter_services;
  NoDocks docks;
  FixedSpeeds speeds;
  QuietTeleportHost teleports;

  // True lets the mover go on at once. A test of waiting at a gate has to override this with
  // false.
  bool request_gate_open_for_cell(Simulation&, FrameInputs&, std::uint64_t, track_arming::TrackCell) override {
    return true;
  }
  const pathfinding::passability::TerrainObjectCellIndex* terrain_objects(const Simulation&) override {
    return nullptr;
  }
  // Returns entry code 0 whatever the cell holds. The facts given by the caller are ignored, so a
  // blocked cell has to be staged by an override.
  std::uint8_t foot_can_enter_with_facts(const Simulation&, std::uint64_t, ::map::cell_grid::NativeCellIdentity,
                                         const locomotion::track_fresh::EntryMoverFacts&) const override {
    return {};
  }
  std::optional<util::native_x87::NativeF64Bits> fresh_track_target(const Simulation&, std::uint64_t, std::int32_t,
                                                                    track_arming::TrackCell) const override {
    return {};
  }
  // Does nothing, although scatter() below hands out working fake services. An override is needed
  // to see that this call was made.
  void scatter_cell_objects(Simulation&, FrameInputs&, track_arming::TrackCell, movement::locomotor::MovementLayer,
                            std::optional<DriveCoord>, bool, bool) override {}
  // False for any pair, even for a house and itself. Tests in which friends must not be treated as
  // enemies need their own answer.
  bool allied(const Simulation&, intern::InternedId, intern::InternedId) override { return false; }
  void mission_override_movement_blocker(Simulation&, std::uint64_t,
                                         const locomotion::track_fresh::MovementBlocker&) override {}
  void publish_fresh_track_target(Simulation&, std::uint64_t, std::int32_t, track_arming::TrackCell) override {}
  void clear_ion_blast_lift(Simulation&, std::uint64_t) override {}
  bool spawn_manager_has_launched(const Simulation&, std::uint64_t) override { return false; }
  // A success carrying code 0. The level and the direction passed in have no effect.
  util::Result<std::uint8_t> foot_can_enter_ahead(Simulation&, std::uint64_t, track_arming::TrackCell, std::uint8_t,
                                                  std::int32_t) override {
    return {};
  }
  std::uint8_t can_fire_at_target(const Simulation&, std::uint64_t) override { return {}; }
  std::vector<track_marks::CellObject> cell_objects(const Simulation&, std::uint16_t, std::uint16_t,
                                                    bool) const override {
    return {};
  }
  void commit_noncombat_aoe_receiver(Simulation&, const rules::ruleset::RuleSet&, std::uint64_t, std::int32_t,
                                     intern::InternedId, std::uint16_t, std::uint16_t) override {}
  void commit_direct_damage_receiver(Simulation&, const rules::ruleset::RuleSet&,
                                     const track_marks::DirectDamage&) override {}
  // No bridge grid, while path_grid() below does return one. Code that takes both must treat this
  // null as a case of its own and not as a missing map.
  const pathfinding::core::PathGrid* bridges() const override { return nullptr; }
  // One of two overloads named foot_can_enter, told apart by their arguments: this one takes the
  // cell as two integers with more detail, the later one a Cell. A test that overrides only one
  // still gets code 0 from the other. A derived class that declares one of them also hides the
  // other name for direct calls on that class.
  StepResult<std::uint8_t> foot_can_enter(const Simulation&, std::uint64_t, std::int32_t, std::int32_t, std::uint8_t,
                                          std::int32_t) override {
    return {};
  }
  void scatter_blocked_track_list(Simulation&, std::uint64_t, std::int32_t, std::int32_t) override {}
  bool is_crusher(const Simulation&, std::uint64_t) const override { return false; }
  void set_vehicle_crush(Simulation&, std::uint64_t) override {}
  void clear_at_rest(Simulation&, std::uint64_t) override {}
  void tilt_forward(Simulation&, std::uint64_t) override {}
  bool has_weapon_ability(const Simulation&, std::uint64_t, std::int32_t, std::int32_t) const override { return false; }
  // Reports success but deals no damage, so the target's health stays as the test set it.
  StepResult<> commit_direct_damage(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, intern::InternedId,
                                    const foot_cell_process::WorldCoord&) override {
    return {};
  }
  std::optional<foot_cell_process::Cell> foot_neighbor_position(const Simulation&, std::uint64_t) const override {
    return {};
  }
  // Returns a default Cell whatever was stored, since store_foot_neighbor drops its argument. Code
  // that writes a neighbour and reads it back won't find it here.
  foot_cell_process::Cell stored_foot_neighbor(const Simulation&, std::uint64_t) const override { return {}; }
  void store_foot_neighbor(Simulation&, std::uint64_t, foot_cell_process::Cell) override {}
  void adjust_foot_neighbor_source(Simulation&, foot_cell_process::Cell, std::uint8_t) override {}
  // The same arrival object comes back on each call, whichever simulation is passed in, so its
  // records build up over a test's steps.
  movement::per_cell::CellEntryHost& cell_entry(Simulation&) override { return arrival; }
  std::optional<std::pair<std::int32_t, std::int32_t>> map_local_size(const Simulation&) const override { return {}; }
  bool navigation_should_be_on_bridge(const Simulation&, std::uint64_t,
                                      const foot_cell_process::WorldCoord&) const override {
    return false;
  }
  void drop_as_bomb(Simulation&, FrameInputs&, std::uint64_t) override {}
  void hunter_seeker_parting_strike(Simulation&, FrameInputs&, std::uint64_t) override {}
  // No local player exists, and nothing is selected or human either. Branches that serve only a
  // player at the screen stay off by default.
  std::optional<intern::InternedId> local_player_house(const Simulation&) const override { return {}; }
  bool is_selected(const Simulation&, std::uint64_t) const override { return false; }
  bool house_is_human_player(const Simulation&, intern::InternedId) const override { return false; }
  void deselect(Simulation&, std::uint64_t) override {}
  StepResult<> powered_unit_arrival(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<bool> foot_per_cell_eaten(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  std::optional<std::int32_t> onyx_tunnel_index(const Simulation&, std::uint64_t) const override { return {}; }
  bool onyx_can_enter_tunnel(const Simulation&, std::uint64_t, std::uint64_t) const override { return false; }
  StepResult<bool> onyx_enter_tunnel(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t,
                                     intern::InternedId) override {
    return {};
  }
  void release_dock_contact(Simulation&, FrameInputs&, std::uint64_t) override {}
  StepResult<std::uint8_t> foot_can_enter(const Simulation&, std::uint64_t, foot_cell_process::Cell) const override {
    return {};
  }
  void explosion_effect(Simulation&, FrameInputs&, intern::InternedId, const foot_cell_process::WorldCoord&) override {}
  void record_explosion(Simulation&, intern::InternedId, std::int32_t, const foot_cell_process::WorldCoord&) override {}
  // The crush host is handed out const and the sound host mutable, yet both are the one arrival
  // object.
  const movement::bump_crush::CrushHost& crush_host(const Simulation&) const override { return arrival; }
  movement::bump_crush::CrushSoundHost& crush_sounds(Simulation&) override { return arrival; }
  StepResult<> unit_death_explosion(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void free_all_captures(Simulation&, FrameInputs&, std::uint64_t) override {}
  void uninit(Simulation&, FrameInputs&, std::uint64_t) override {}
  void tilt_after_unit_crush(Simulation&, std::uint64_t) override {}
  infantry_arrival::InfantryArrivalServices& infantry_arrival_services(Simulation&) override { return infantry; }
  bool try_end_piggyback(std::uint64_t) override { return false; }
  void begin_drive_for_teleporter(std::uint64_t) override {}
  bool alternate_scan() const override { return false; }
  std::optional<world_null_destination::Cell> nearby_wheel_cell(std::uint64_t,
                                                                rules::locomotor_type::MovementZone) override {
    return {};
  }
  bool repair_or_bunker_structure_at(world_null_destination::Cell, std::uint64_t) const override { return false; }
  bool is_carryall(std::uint64_t) const override { return false; }
  void clear_unload_anim_for_destination(std::uint64_t) override {}
  bool in_bunker(std::uint64_t) const override { return false; }
  // The empty braces make a success holding false, not an error: the teleport was asked for
  // without trouble, but the answer is no.
  util::Result<bool> teleport_move_to(std::uint64_t, const DriveCoord&, bool) override { return {}; }
  movement::building_coordinate::DockHost& dock_host(Simulation&) override { return docks; }
  world_scatter::ScatterServices& scatter(Simulation&) override { return scatter_services; }
  StepResult<> board_passenger(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t, std::uint8_t) override {
    return {};
  }
  bool fly_power_off(Simulation&, std::uint64_t) override { return false; }
  bool is_weapons_factory(const Simulation&, std::uint64_t) const override { return false; }
  std::optional<unit_cell_entry::OwnerHouse> house(const Simulation&, intern::InternedId) const override { return {}; }
  bool counts_player_control_as_human(const FrameInputs&) const override { return false; }
  const pathfinding::core::PathGrid* path_grid() const override { return &paths.path; }
  // True without any work done. Nothing is rebuilt, so a test that changes the blockers has to
  // update the path services itself.
  bool refresh_blocker_plane() override { return true; }
  const movement::foot_path::Code2ChainWorld* chain_world() const override { return nullptr; }
  const movement::foot_path::FootPathHost& foot_path_host() const override { return paths; }
  const movement::foot_path::FootCoreSearchWorld& core_search_world() const override { return paths; }
  // The value is spelled out on purpose. A bare {} would be an empty optional, meaning no facts
  // for this object, whereas this returns default facts for any id.
  std::optional<path_searches::OwnedKeyFacts> owned_key_facts(std::uint64_t) const override {
    return sim::world::path_searches::OwnedKeyFacts{};
  }
  movement::foot_path::FootPathActions& foot_path_actions() override { return paths; }
  movement::foot_path::FootStopWorld& stop_world() override { return paths; }
  std::optional<DriveCoord> target_get_coords(std::uint64_t) override { return {}; }
  // The one method written out in this header that returns an error. Code heading for a structure
  // takes its failure path here, unlike attack_target_coordinate, which succeeds with the zero
  // coordinate.
  util::Result<DriveCoord> structure_navigation_coordinate(const game_entity::GameEntity&,
                                                           std::optional<std::uint64_t>) override {
    return std::unexpected(util::Error("no structure"));
  }
  // Both speed roles are played by the same FixedSpeeds, so setting speeds.speed once changes what
  // track movers and foot movers are told.
  const TrackSpeedNeighbours& track_speed_host() const override { return speeds; }
  const FootSpeedNeighbours& foot_speed_host() const override { return speeds; }
  std::vector<std::uint64_t> track_followers(std::uint64_t) const override { return {}; }
  bool has_drop_pod(const Simulation&, std::uint64_t) const override { return false; }
  StepResult<> drop_pod_step(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void count_batch_moved(Simulation&) override {}
  void mark_piggyback_walk(Simulation&, std::uint64_t, bool) override {}
  infantry_turn::InfantryTurnServices& infantry_turn_services(Simulation&) override { return infantry_services; }
  bool warp_latched(const Simulation&, std::uint64_t) const override { return false; }
  void detach_all(Simulation&, FrameInputs&, std::uint64_t) override {}
  bool owner_is_dead(const Simulation&, std::uint64_t) const override { return false; }
  void drop_unfireable_target(Simulation&, std::uint64_t) override {}
  bool foot_can_fire_at_target(const Simulation&, std::uint64_t) const override { return false; }
  // Reachable by default, so a walker isn't turned away from its destination. The questions about
  // firing around it answer false.
  util::Result<bool> foot_can_reach_navigation_cell(Simulation&, std::uint64_t, const DriveCoord&) override {
    return true;
  }
  // A success with the zero coordinate. The const overload further down takes the same arguments
  // apart from a const simulation and answers with an empty optional, so the two callers see
  // different things: a target at the origin, or none.
  util::Result<DriveCoord> attack_target_coordinate(Simulation&, std::uint64_t) override { return DriveCoord{}; }
  bool owner_is_warping(const Simulation&, std::uint64_t) const override { return false; }
  // A filled 0 for any cell and layer: the cell is known and its code is 0. An empty optional
  // would be a different answer.
  std::optional<std::int32_t> cell_passability(const Simulation&, std::uint64_t, movement::scatter_cell::CellXy,
                                               std::uint8_t) const override {
    return 0;
  }
  void tilt_mech_forwards(Simulation&, std::uint64_t) override {}
  void clear_pending_head(Simulation&, std::uint64_t) override {}
  void set_admission_wait(Simulation&, std::uint64_t, std::uint32_t) override {}
  void override_walk_blocker(Simulation&, std::uint64_t, const movement::walk_admission::MovementBlocker&) override {}
  // No body frame is ever due, so animation tied to the frame count stands still while the
  // movement goes on.
  bool body_frame_due(const Simulation&, const FrameInputs&, std::uint64_t) const override { return false; }
  void tick_move_sound_after_process(Simulation&, FrameInputs&, std::uint64_t) override {}
  // The air modules' questions.
  void foot_set_location(Simulation&, std::uint64_t, const DriveCoord&) override {}
  bool hunter_seeker_process(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void hunter_seeker_update_target(Simulation&, FrameInputs&, std::uint64_t) override {}
  fly_process::HunterSeekerHeight hunter_seeker_height(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void hunter_seeker_detonate(Simulation&, FrameInputs&, std::uint64_t) override {}
  bool aircraft_strafes(const Simulation&, std::uint64_t, std::int32_t) const override { return {}; }
  std::int32_t weapon_range(const Simulation&, std::uint64_t, std::int32_t) const override { return {}; }
  std::optional<DriveCoord> attack_target_coordinate(const Simulation&, std::uint64_t) const override { return {}; }
  // Gives the zero coordinate and leaves the simulation alone, so it draws nothing from the
  // world's random numbers. A test that compares random state isn't disturbed by this call.
  DriveCoord random_direction_coord(Simulation&, std::int32_t, std::int32_t, std::int32_t) override { return {}; }
  std::optional<DriveCoord> building_dock_coordinate(const Simulation&, std::uint64_t, std::uint64_t) const override {
    return {};
  }
  std::uint8_t landing_direction(const Simulation&, const rules::ruleset::RuleSet&, std::uint64_t) const override {
    return {};
  }
  void queue_flight_step_tail(Simulation&, std::uint64_t) override {}
  std::optional<NavTargetRef> nearest_friendly_airfield_cell(Simulation&, FrameInputs&, std::uint64_t) override {
    return {};
  }
  std::optional<std::uint8_t> house_waypoint_edge(const Simulation&, intern::InternedId) const override { return {}; }
  void acquire_hunter_seeker_target(Simulation&, FrameInputs&, std::uint64_t) override {}
  std::uint32_t scenario_init(const Simulation&) const override { return {}; }
  std::optional<std::uint64_t> find_docking_bay(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  bool clear_attack_target(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  bool owner_is_human(const Simulation&, const FrameInputs&, std::uint64_t) const override { return {}; }
  std::uint32_t airstrike_word(const Simulation&, std::uint64_t) const override { return {}; }
  // False and no damage for any blast. The combat light and the explosion calls nearby are dropped
  // too, so a rocket's end leaves no trace unless a test overrides them.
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
  // Entry code 0, as for the aircraft and tunnel questions below. The three are separate methods,
  // so blocking a cell for one kind of mover doesn't block it for the others.
  util::Result<std::int32_t> jumpjet_mover_can_enter(Simulation&, std::uint64_t,
                                                     locomotion::jumpjet_flight::CellXy) override {
    return 0;
  }

  util::Result<void> record_crash_kill(Simulation&, FrameInputs&, std::uint64_t,
                                       std::optional<std::uint64_t>) override {
    return {};
  }
  void crash_stun(Simulation&, FrameInputs&, std::uint64_t) override {}
  void queue_kill_cargo_passengers(Simulation&, const crash::KillCargoPassengers&) override {}
  void queue_death_weapon_detonation(Simulation&, FrameInputs&, std::uint64_t, bool) override {}
  void admit_crash_smoke(Simulation&, FrameInputs&, std::string_view, const crash::WorldCoord&) override {}
  // A success holding false. The crash sequence goes on without an error, and the name passed in
  // is not looked at.
  util::Result<bool> crash_falling_damage(Simulation&, FrameInputs&, std::uint64_t,
                                          const std::optional<std::string>&) override {
    return false;
  }
  // Reports success but removes nothing, as uninit above does nothing. The crashed object is still
  // in the store afterwards, which lets a test read its final state.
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
  void chrono_force_track(Simulation&, FrameInputs&, std::uint64_t, const DriveCoord&) override {}
  // Hands out the QuietTeleportHost member. It is declared by its concrete type, so replacing its
  // answers means overriding this getter and returning another host.
  locomotion::teleport_process::TeleportHost& teleport_host(Simulation&, FrameInputs&) override { return teleports; }
  void chrono_set_location_marked(Simulation&, std::uint64_t, std::int32_t, std::int32_t) override {}
  // The damage is dropped here and not queued, so a test that expects damage from a chrono arrival
  // has to record the call itself.
  void queue_chrono_damage(Simulation&, std::uint64_t, std::int32_t, intern::InternedId) override {}
  void queue_chrono_walk(Simulation&, const locomotion::teleport_chrono::ChronoOccupantWalk&) override {}
  void shorten_passive_scan_timer(Simulation&, std::uint64_t) override {}
  bool passive_target_acquire(Simulation&, FrameInputs&, std::uint64_t) override { return false; }
  bool has_powered_center(const Simulation&, intern::InternedId) const override { return false; }
  void begin_chrono_sinking(Simulation&, FrameInputs&, std::uint64_t, bool) override {}
  // Succeeds without freeing a slave. Neither optional is looked at, so empty and filled ones act
  // the same.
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
  // Returned by infantry_turn_services above. It isn't the infantry member, which answers
  // arrivals.
  object_pass_wiring::QuietInfantryTurn infantry_services;
  // Keeps what building entry asks for, as dropped does for dropped objects. Both are public, so a
  // test reads them directly after the step.
  ground_wiring_fakes::RecordingEntry entry;
  dropped_objects::DroppedObjectsServices& dropped_objects_services(Simulation&) override { return dropped; }
  building_infiltration::BuildingInfiltrationServices& building_infiltration_services(Simulation&) override {
    return entry;
  }
  // The ids whose unload was completed, in call order. Repeats are kept, so a test can tell one
  // completion from two.
  std::vector<std::uint64_t> unloads_completed;
  void complete_unload_by_jumpjet_move(Simulation&, FrameInputs&, std::uint64_t id) override {
    unloads_completed.push_back(id);
  }
  // Tube and underground travel.
  bool tunnel_zone_context_covers(const Simulation&, std::uint32_t) const override { return false; }
  // Answers for the tunnel movers. The teleport host has its own question of this name, so an
  // override here doesn't change what a teleporter is told.
  bool foot_should_be_on_bridge(const Simulation&, std::uint64_t) const override { return false; }
  util::Result<std::int32_t> tunnel_mover_can_enter(Simulation&, std::uint64_t, const DriveCoord&) override {
    return 0;
  }
  // The call is dropped, so damage asked for while underground isn't applied later either.
  void queue_damage_call(std::uint8_t, const sim_combat_commit::DamageCall&) override {}
  util::Result<void> spawn_dig_anim(Simulation&, intern::InternedId, std::int16_t, std::int16_t, std::int32_t,
                                    std::int32_t, std::uint8_t) override {
    return {};
  }
  void retire_attached_damage_smoke(Simulation&, std::uint64_t) override {}
};

}  // namespace sim::world::movement_wiring
