#pragma once

// The answers of the questions that the world's movement, object pass and
// logic steps put to subsystems not built yet, each with its neutral
// answer, in one place: the composition root hands these to the world until
// the owner of a question lands, implements its role and its lines here go.
// Sections are headed by the owner that will answer them. What the world
// already knows (its rules, map and stores) is answered by world reads, never
// here. Every answer runs on the simulation thread; the read-only ones may
// also be asked from the movement batch's workers.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/combat/damage_incoming.h"
#include "sim/combat/destruction_effects.h"
#include "sim/combat/detonation_anim.h"
#include "sim/combat/emp_recovery.h"
#include "sim/combat/emp_undeploy.h"
#include "sim/combat/fire_reach.h"
#include "sim/combat/garrison_damage.h"
#include "sim/combat/limbo_launch.h"
#include "sim/combat/onyx_cell_spread.h"
#include "sim/combat/onyx_emp.h"
#include "sim/combat/onyx_warhead_effects.h"
#include "sim/combat/smudge_dispatch.h"
#include "sim/command/command_effects.h"
#include "sim/command/order_neighbours.h"
#include "sim/command/stop_neighbours.h"
#include "sim/game_entity/attach_effect.h"
#include "sim/game_entity/type_conversion.h"
#include "sim/house/build_site.h"
#include "sim/house/world_houses.h"
#include "sim/match/iron_curtain_world.h"
#include "sim/match/path_answers.h"
#include "sim/match/world_aircraft_attack.h"
#include "sim/match/world_attach_effects.h"
#include "sim/match/world_crush.h"
#include "sim/match/world_overlays.h"
#include "sim/match/world_trigger_explosion.h"
#include "sim/mission/retasking.h"
#include "sim/movement/factory_exit.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/movement/foot_path.h"
#include "sim/movement/foot_range_stop.h"
#include "sim/movement/foot_speed.h"
#include "sim/movement/infantry_jumpjet_destination.h"
#include "sim/movement/nav_list.h"
#include "sim/movement/post_move_plan.h"
#include "sim/movement/track_host.h"
#include "sim/movement/track_speed.h"
#include "sim/movement/turret.h"
#include "sim/native_identity.h"
#include "sim/pathfinding/core.h"
#include "sim/roles/commands.h"
#include "sim/roles/crates_and_overlays.h"
#include "sim/roles/extension_modules.h"
#include "sim/roles/frame_events.h"
#include "sim/roles/houses.h"
#include "sim/roles/missions.h"
#include "sim/roles/movement_batch.h"
#include "sim/roles/object_lifecycle.h"
#include "sim/roles/onyx.h"
#include "sim/roles/production.h"
#include "sim/roles/projectile_impacts.h"
#include "sim/roles/radio.h"
#include "sim/roles/sight_and_discovery.h"
#include "sim/roles/sounds_and_animations.h"
#include "sim/roles/special_abilities.h"
#include "sim/roles/superweapons.h"
#include "sim/roles/tiberium_and_ice.h"
#include "sim/roles/transports_and_docks.h"
#include "sim/roles/triggers.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/shield_receive.h"
#include "sim/unit_ai/neighbours.h"
#include "sim/world/building_infiltration.h"
#include "sim/world/cliff_collapse.h"
#include "sim/world/dropped_objects.h"
#include "sim/world/fatal_lifecycle_stage.h"
#include "sim/world/follow_ups/world_follow_ups.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_wiring.h"
#include "sim/world/idle_mode.h"
#include "sim/world/infantry_arrival.h"
#include "sim/world/infantry_turn.h"
#include "sim/world/lifecycle/lifecycle_roles.h"
#include "sim/world/load_animations.h"
#include "sim/world/locomotor_lift_world.h"
#include "sim/world/movement_wiring.h"
#include "sim/world/object_falling.h"
#include "sim/world/object_pass_wiring.h"
#include "sim/world/sim_combat_commit.h"
#include "sim/world/sim_frame_upkeep.h"
#include "sim/world/sinking.h"
#include "sim/world/track_marks.h"
#include "sim/world/trigger_chrono.h"
#include "sim/world/voxel_anim_visit.h"
#include "sim/world/world_scatter.h"
#include "sim/world/world_spawn/vehicle_deploy.h"
#include "sim/world/world_spawn/wall_unlimbo.h"
#include "sim/world/world_spawn/wall_world_host.h"

namespace sim::match::open_questions {

// Open answers of the frame's late stages, the bridges and the cliffs that
// no built subsystem gives yet; included from open_questions.h. Each class
// names the owner that will answer it.

using components::DriveCoord;
using world::Simulation;
using world::frame_hosts::StepResult;
using world::frame_inputs::FrameInputs;

// --- map substrate (the bridges' runtime state) ---
// No bridge runtime state is kept: every deck that is not structural
// reads as broken, as the path grid has it without a state.
class OpenBridgeStates final : public pathfinding::core::BridgeRenderStateHost {
 public:
  std::uint32_t cell_render_state(std::uint16_t, std::uint16_t, std::uint32_t) const override {
    return pathfinding::core::kBrokenDeckRenderState;
  }
};

// --- the airborne, teleport, rocket and tunnel processes (ground pose) ---
// Navigation puts nothing on a bridge deck, as the locomotor processes'
// open answer has it.
class OpenBridgeVerdict final : public movement::foot_coordinate::BridgeVerdictHost {
 public:
  util::Result<bool> navigation_should_be_on_bridge(const DriveCoord&, const DriveCoord&, bool, bool) override {
    return false;
  }
};

// --- player commands and the command queue (the late schedule) ---
// The do-list holds nothing, nothing is dispatched or published, the match
// never ends by the session's flags and no deletion waits on the schedule.
class OpenCommandSchedule final : public world::frame_hosts::CommandScheduleHost {
 public:
  void transfer_local_commands(Simulation&, bool) override {}
  std::vector<world::frame_hosts::QueuedCommandFacts> queued_command_facts(const Simulation&) const override {
    return {};
  }
  std::optional<world::frame_hosts::CommandAdmission> carried_admission(const Simulation&) const override {
    return std::nullopt;
  }
  world::frame_hosts::DispatchResult dispatch_due_commands(Simulation&, FrameInputs&, std::uint8_t) override {
    return {};
  }
  std::vector<std::vector<std::uint8_t>> take_pending_publications(Simulation&) override { return {}; }
  std::optional<std::uint32_t> frame_send_rate(const Simulation&) const override { return std::nullopt; }
  void admit_queued_command(Simulation&, std::span<const std::uint8_t>, std::uint32_t, std::uint64_t) override {}
  void issue_generated_frame_commands(Simulation&, std::vector<world::frame_completion::CommandEnvelope>) override {}
  void prune_invalid_planning_nodes(Simulation&) override {}
  bool match_ended(const Simulation&) const override { return false; }
  StepResult<bool> drain_pending_deletes(Simulation&, FrameInputs&) override { return false; }
};

// --- extension modules and the computer players (orders for later frames) ---
// No module is loaded and no house thinks: nothing is ordered or spawned.
class OpenComputerPlayers final : public world::frame_hosts::ComputerPlayerHost {
 public:
  bool has_extension_modules(const Simulation&) const override { return false; }
  StepResult<bool> apply_due_module_orders(Simulation&, FrameInputs&, std::uint32_t, std::uint64_t) override {
    return false;
  }
  std::vector<std::size_t> thinking_houses(const Simulation&) const override { return {}; }
  StepResult<std::int32_t> think(Simulation&, FrameInputs&, std::size_t, std::uint32_t) override { return 0; }
  world::frame_hosts::CommanderSchedule schedule(const Simulation&, std::size_t) const override { return {}; }
  void set_schedule(Simulation&, std::size_t, world::frame_hosts::CommanderSchedule) override {}
  bool base_building(const Simulation&, std::size_t) const override { return false; }
  void forgive_failed_sites(Simulation&, std::size_t) override {}
  StepResult<bool> finish_think(Simulation&, FrameInputs&, std::size_t) override { return false; }
  void return_profiles(Simulation&) override {}
};

// --- projectiles, animations and particles (destruction explosions) ---
// The animation store is not built: an admitted explosion shows nothing.
class OpenExplosionAdmission final : public combat::destruction_effects::ExplosionAdmission {
 public:
  void admit(const combat::destruction_effects::ExplosionRequest&) override {}
};

// The animation store is not built: a map load's overlay and tile
// animations take their native ids and show nothing; an overlay's cell
// animation answers the handle of its native id.
class OpenLoadAnimations final : public world::authored_load_host::LoadAnimations {
 public:
  util::Result<map::authored_overlay::CellAnimHandle> construct_overlay_cell_anim(
      Simulation& world, std::int32_t native_id, const map::authored_overlay::CellAnimRequest& request,
      const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain) override;
  void tint_overlay_cell_anim(Simulation& world, map::authored_overlay::CellAnimHandle anim,
                              rules::tiberium_type::TiberiumTypeId type) override;
  util::Result<void> spawn_terrain_anim(Simulation& world, std::int32_t native_id, intern::InternedId type,
                                        const map::resolved_terrain::terrain_cell::TerrainTileAnimation& tile) override;
  std::uint32_t delete_load_terrain_anims(Simulation&) override { return 0; }
};

// --- team scripts and triggers (a new match's map triggers) ---
// The world holds no trigger runtime: the map's triggers, cell tags and
// cell trigger lines are not set up, and the post-map step does nothing.
class OpenMapTriggers final : public roles::MapTriggers {
 public:
  util::Result<void> prepare_trigger_definitions(Simulation&, const map::map_file::MapFile&) override { return {}; }
  void install_cell_trigger_tags(Simulation&, const map::map_file::MapFile&) override {}
  void classify_map_triggers(Simulation&, const rules::ruleset::RuleSet&) override {}
  void initialize_cell_trigger_lines(Simulation&, const map::resolved_terrain::grid::ResolvedTerrainGrid&) override {}
  util::Result<void> finalize_scenario_post_map(Simulation&, const map::map_file::MapFile&,
                                                const rules::ruleset::RuleSet&) override {
    return {};
  }
};

// --- map substrate (a new match's bridges and terrain objects) ---
// The world holds no bridge state and constructs no terrain objects: none
// is built, seeded or given an id.
class OpenMapSubstrateSetup final : public roles::MapSubstrateSetup {
 public:
  void install_bridges(Simulation&, const map::map_file::MapFile&, const rules::ruleset::RuleSet&) override {}
  util::Result<std::uint32_t> construct_terrain_objects(Simulation&, const map::map_file::MapFile&,
                                                        const rules::ruleset::RuleSet&) override {
    return 0;
  }
  std::uint32_t seed_terrain_spawners(Simulation&, const rules::ruleset::RuleSet&) override { return 0; }
};

// --- ore growth (a new match's native ore queues) ---
// The native queues are not rebuilt: the ore growth state stays as the
// map's size left it and no count is reported.
class OpenOreQueues final : public roles::OreQueues {
 public:
  util::Result<std::optional<Counts>> rebuild_native_tiberium_queues(Simulation&, const map::map_file::MapFile&,
                                                                     const rules::ruleset::RuleSet&) override {
    return std::nullopt;
  }
};

// --- vision and fog (a new match's fog of war) ---
// No fog of war is laid.
class OpenFogOfWar final : public roles::FogOfWar {
 public:
  void initialize_fog_of_war(Simulation&, const rules::ruleset::RuleSet&) override {}
};

// --- tunnels and tubes (an authored map's tube binding) ---
// The world keeps no tube state: no tube is bound to the pending terrain.
class OpenMapTubeBinding final : public roles::MapTubes {
 public:
  util::Result<void> bind_map_tubes(Simulation&, map::resolved_terrain::grid::ResolvedTerrainGrid&) override {
    return {};
  }
};

// --- map substrate (cliff collapses) ---
// The terrain never collapses, so nothing is lit, rebuilt, untargeted or
// spawned for it.
class OpenCliffCollapse final : public world::cliff_collapse::CliffCollapseHost {
 public:
  std::optional<world::cliff_collapse::CollapsedCliff> collapse_terrain(Simulation&, std::uint16_t,
                                                                        std::uint16_t) override {
    return std::nullopt;
  }
  void queue_lighting_event(std::uint8_t,
                            std::span<const std::pair<world::cliff_collapse::Cell, std::uint8_t>>) override {}
  void rebuild_dynamic_navigation(Simulation&) override {}
  void stop_all_targeting_cell(Simulation&, world::cliff_collapse::Cell) override {}
  void spawn_debris_anim(Simulation&, intern::InternedId, const world::cliff_collapse::Coord&, std::uint32_t,
                         std::int32_t) override {}
};

// The open answers of modules no production step asks yet: each answers as
// the world stands without its owner (nothing found, done or drawn), under
// the owner that will answer it. None draws from the world's generators.

// --- object entry rules (track speeds) ---
// As the object entry's fresh track target answers: a fresh track runs at
// full speed; no terrain, bridge deck or land multiplier is read.
class OpenFreshTrack final : public movement::track_speed::FreshTrackHost {
 public:
  util::native_x87::NativeF64Bits speed_damage_ratio() const override { return {}; }
  std::optional<util::native_x87::NativeF64Bits> land_type_multiplier(movement::track_speed::SpeedType) const override {
    return {};
  }
  std::optional<movement::track_speed::LayerCell> layer_cell(std::int32_t, std::int32_t) const override { return {}; }
  std::optional<std::int32_t> corrected_deck_level(std::int32_t, std::int32_t) const override { return {}; }
  util::native_x87::NativeF64Bits fresh_fraction(movement::track_speed::SpeedType, std::int32_t, std::int32_t,
                                                 std::uint16_t, std::uint16_t, std::uint32_t,
                                                 std::optional<util::native_x87::NativeF64Bits>, bool) const override {
    return movement::foot_speed::kF64One;
  }
};

// --- object entry rules (the object-entry facts of a search pass) ---
// No cell's plain word is known (the fast path never applies) and no chain
// answer is kept: each is computed where it is asked, as without facts.
class OpenSearchEntryFacts final : public movement::foot_path::SearchEntryFacts {
 public:
  std::uint32_t plain(std::uint32_t) const override { return 0; }
  util::Result<movement::foot_path::Code2Chain> code2_chain(
      std::uint32_t, std::uint8_t,
      const std::function<util::Result<movement::foot_path::Code2Chain>()>& compute) const override {
    return compute();
  }
};

// --- houses (spy satellite, anger and AI activation of the house upkeep) ---
// No house has a satellite building, a grudge or an AI to switch on; no map
// is revealed and no sound is named.
class OpenHouseUpkeep final : public world::sim_frame_upkeep::HouseUpkeepHost {
 public:
  void clear_radar_dirty(intern::InternedId) override {}
  bool power_matters(intern::InternedId) const override { return false; }
  std::vector<world::sim_frame_upkeep::SpyBuilding> buildings(intern::InternedId) const override { return {}; }
  bool extension_mode() const override { return false; }
  bool spy_sat_active(intern::InternedId) const override { return false; }
  void set_spy_sat_active(intern::InternedId, bool) override {}
  void transition_house_map(intern::InternedId, bool) override {}
  bool is_local_player(intern::InternedId) const override { return false; }
  std::optional<std::string> spy_sat_sound(bool) const override { return {}; }
  std::span<std::int32_t> grudge_scores(intern::InternedId) override { return {}; }
  bool counts_as_human(intern::InternedId) const override { return false; }
  bool auto_base_building(intern::InternedId) const override { return false; }
  bool iq_reached_activation(intern::InternedId) const override { return false; }
  void activate_ai(intern::InternedId) override {}
};

// --- superweapons ---
// A finished building has no superweapon to announce.
class OpenSuperWeaponSource final : public world::sim_frame_upkeep::SuperWeaponSource {
 public:
  std::optional<intern::InternedId> super_weapon_of(const game_entity::GameEntity&) const override { return {}; }
};

// --- infantry cell spots (occupancy) ---
// An infantry arrives at the cell's centre, as without a spot host.
class OpenInfantrySpot final : public world::trigger_chrono::InfantrySpotHost {
 public:
  std::expected<world::trigger_chrono::Coord, util::Error> place_infantry_spot_in_cell(
      const world::trigger_chrono::Coord& centre) const override {
    return centre;
  }
};

// --- locomotor owner, zones and the movement pass (jumpjet infantry) ---
// Nothing moves and no target resolves (the decision reports it); no zone
// context is held and no piggyback ends.
class OpenJumpjetInfantry final : public movement::infantry_jumpjet_destination::JumpjetInfantryHost {
 public:
  using DecisionCell = movement::infantry_jumpjet_destination::DecisionCell;
  bool is_moving(std::uint64_t) override { return false; }
  void prepend_nav_list(std::uint64_t, const components::NavTargetRef&) override {}
  util::Result<components::DriveCoord> foot_navigation_coordinate(std::uint64_t) override {
    return util::fail("no navigation coordinate");
  }
  std::optional<components::DriveCoord> target_coordinates(const components::NavTargetRef&) override { return {}; }
  std::int32_t current_fly_height(std::uint64_t) override { return 0; }
  bool owner_is_human(std::uint64_t) override { return false; }
  bool has_playfield_bounds() override { return false; }
  bool has_map_size() override { return false; }
  bool has_zone_grid() override { return false; }
  std::optional<bool> infantry_can_reach(const DecisionCell&, const DecisionCell&, bool) override { return {}; }
  bool cell_in_playfield(const DecisionCell&) override { return false; }
  util::Result<std::int32_t> estimate_zone_cost(const DecisionCell&, const DecisionCell&, bool) override {
    return util::fail("no movement zones");
  }
  bool try_end_piggyback(std::uint64_t) override { return false; }
};

// --- object lifecycle, smoke, lighting, rubble and crates (fatal stages) ---
// No smoke, occupant, light, rubble or crate is kept; the removal leaves
// the object to its caller and no rubble cell is walked.
class OpenLifecycleStage final : public world::fatal_lifecycle_stage::LifecycleStageHost {
 public:
  using CellRef = world::fatal_lifecycle_stage::CellRef;
  void maintain_damage_smoke_after_receive(world::Simulation&, std::uint64_t, std::uint8_t) override {}
  void sell_building_occupants(world::Simulation&, std::uint64_t, bool) override {}
  void switch_off_light(world::Simulation&, std::uint64_t) override {}
  void uninit_with_context(world::Simulation&, std::uint64_t, const world::fatal_lifecycle_stage::RemovalContext&,
                           world::frame_effects::FrameEffects) override {}
  void begin_rubble(world::Simulation&, const rules::rubble_catalogs::RubbleArt&, const rules::object_type::ObjectType&,
                    CellRef) override {}
  world::fatal_lifecycle_stage::RubbleStep rubble_cell(world::Simulation&) override { return {}; }
  void stop_all_targeting_cell(world::Simulation&, CellRef) override {}
  void set_rubble_building_type(world::Simulation&, intern::InternedId, CellRef) override {}
  void place_crate_beneath(world::Simulation&, CellRef) override {}
};

// --- tunnels and tubes (the map load of tubes) ---
// The world keeps no tube state: the map's tube section reads as empty, so
// its construction admits nothing and its receipt is handed over once.
class OpenMapTubes final : public native_identity::MapTubesHost {
 public:
  bool tubes_unconstructed() const override { return !constructed_; }
  std::expected<void, native_identity::TubeConstructionError> construct_tubes(
      const std::function<std::int32_t()>&) override {
    constructed_ = true;
    return {};
  }
  Take take_receipt() override {
    if (!constructed_) return Take::NotConstructed;
    if (taken_) return Take::AlreadyTaken;
    taken_ = true;
    return Take::Taken;
  }

 private:
  bool constructed_ = false;
  bool taken_ = false;
};

// --- kills, lift and sinking (the locomotor owner's track occupation) ---
// A track occupies no cells: no occupation coordinate is given, and a
// coordinate's raw plane is its ground cell.
class OpenTrackOccupation final : public movement::track_host::TrackOccupationHost {
 public:
  std::array<std::optional<components::DriveCoord>, 2> track_occupation_coords(
      const game_entity::GameEntity&, const components::DriveCoord&) const override {
    return {};
  }
  movement::track_host::OccupiedCell raw_occupation_plane(const components::DriveCoord& at) const override {
    return {.x = at.x >> 8, .y = at.y >> 8};
  }
};

// --- parachutes, display layers, damage and weapon delivery (falls) ---
// Default fall rules, no parachute type, no display layer; nothing is
// marked, damaged, detonated or removed and nothing lands.
class OpenObjectFalling final : public world::object_falling::ObjectFallingServices {
 public:
  world::object_falling::FallRules fall_rules(const world::frame_inputs::FrameInputs&) const override { return {}; }
  world::object_falling::FallingDamageRules falling_damage_rules(
      const world::frame_inputs::FrameInputs&) const override {
    return {};
  }
  std::optional<movement::parachute_descent::ParachuteType> parachute_type(const world::Simulation&,
                                                                           std::uint64_t) const override {
    return {};
  }
  void mark(world::Simulation&, std::uint64_t, bool) override {}
  world::frame_hosts::StepResult<std::uint8_t> per_cell_process(world::Simulation&, world::frame_inputs::FrameInputs&,
                                                                std::uint64_t) override {
    return std::uint8_t{0};
  }
  void clear_parachute_flag(world::Simulation&, std::uint64_t) override {}
  std::optional<std::uint8_t> entity_display_layer(const world::Simulation&, std::uint64_t) const override {
    return {};
  }
  void remove_from_display(world::Simulation&, std::uint64_t) override {}
  void submit_to_display(world::Simulation&, std::uint64_t, std::uint8_t) override {}
  void commit_direct_damage_receiver(world::Simulation&, const rules::ruleset::RuleSet&,
                                     const world::track_marks::DirectDamage&) override {}
  std::pair<std::int32_t, std::int32_t> foundation(const world::Simulation&, std::uint64_t) const override {
    return {1, 1};
  }
  void record_manipulated_kill(world::Simulation&, world::frame_inputs::FrameInputs&, std::uint64_t) override {}
  world::frame_hosts::StepResult<bool> detonate(world::Simulation&, world::frame_inputs::FrameInputs&,
                                                const world::object_falling::FallDetonation&) override {
    return false;
  }
  void uninit(world::Simulation&, world::frame_inputs::FrameInputs&, std::uint64_t) override {}
};

// --- animations and sounds (the movement's post-move batch) ---
// No body frame falls due and the move sound stays as it is.
class OpenPostMove final : public movement::post_move_plan::PostMoveHost {
 public:
  bool foot_body_frame_due(const game_entity::GameEntity&, bool, std::uint32_t, std::uint32_t) const override {
    return false;
  }
  movement::post_move_plan::SoundAnswer plan_move_sound(const game_entity::GameEntity&,
                                                        const entity_store::MoveSoundState& sound, std::uint32_t,
                                                        std::uint32_t,
                                                        const movement::ready_producer::LocomotorReadyState&,
                                                        bool) const override {
    return {.plan = {}, .active = static_cast<std::uint8_t>(sound.active ? 1 : 0)};
  }
};

// --- animations (the attached effects' animations) ---
// No effect animation is spawned, so none is held or destroyed; the rest is
// the world's.
class OpenAttachEffectAnims final : public world_attach_effects::WorldAttachEffects {
 public:
  using WorldAttachEffects::WorldAttachEffects;
  std::optional<std::uint64_t> spawn_effect_anim(const game_entity::GameEntity&, std::string_view,
                                                 const game_entity::attach_effect::WorldSpot&,
                                                 std::optional<intern::InternedId>) override {
    return std::nullopt;
  }
  void destroy_anim(std::uint64_t) override {}
};

// --- shields (the shield rules of warheads and types) ---
// No warhead or type carries shield settings, so no hit meets a shield.
class OpenShieldReceive final : public shield_receive::ShieldReceiveHost {
 public:
  std::optional<shield_receive::ShieldWarhead> warhead(intern::InternedId) const override { return {}; }
  std::optional<shield_receive::ShieldTechno> techno_type(const game_entity::GameEntity&) const override { return {}; }
  const rules::helios_shields::ShieldType* shield_type(std::string_view) const override { return nullptr; }
  bool general_apply_armor_mult() const override { return false; }
  bool invulnerable_with_time_left(const game_entity::GameEntity&) const override { return false; }
  bool passive_house(intern::InternedId) const override { return false; }
  bool allied(intern::InternedId, intern::InternedId) const override { return false; }
  util::native_x87::NativeF64Bits verses(intern::InternedId, std::int32_t) const override {
    return movement::foot_speed::kF64One;
  }
  std::int32_t armor_index(std::string_view) const override { return 0; }
  std::int32_t warhead_damage(intern::InternedId, std::int32_t damage, util::native_x87::NativeF64Bits,
                              std::int32_t) const override {
    return damage;
  }
};

// --- kills, follow-ups and sounds (sinking) ---
// No stun is queued, no loss announced and no tied sound kept.
class OpenSinking final : public world::sinking::SinkingServices {
 public:
  void queue_stun(world::Simulation&, std::uint64_t) override {}
  void dispatch_unit_lost_events(world::Simulation&, std::optional<std::string>, intern::InternedId, intern::InternedId,
                                 world::sinking::Cell) override {}
  void emit_tied_sound(world::Simulation&, std::uint64_t, const rules::sound_ini::SoundReference&,
                       const world::sinking::WorldCoord&) override {}
  void end_tied_sound(world::Simulation&, std::uint64_t) override {}
};

// --- map substrate (the cell facts of a building placement) ---
// No cell is read: every cell answers as the dummy cell off the map, so
// nothing is placed through the site check.
class OpenBuildSite final : public house::build_site::SiteView {
 public:
  house::build_site::SiteCell cell(std::int32_t, std::int32_t) const override { return {.dummy = true}; }
};

// --- animations, particles, damage and the map substrate (voxel pieces) ---
// A piece takes its id from the world's object counter and is listed among
// the logic objects; its removal takes it out of both. Nothing else is
// drawn, sounded, damaged or grown: no wall or overlay stands anywhere, no
// place is water and the deck lies at height 0.
class OpenVoxelAnims final : public world::voxel_anim_visit::VoxelAnimServices {
 public:
  std::uint64_t next_voxel_anim_id(world::Simulation& world) override {
    return world.substrate.take_stable_object_id();
  }
  void reveal_voxel_anim(world::Simulation& world, std::uint64_t id) override { world.logic.join(id); }
  util::Result<void> uninit_voxel_anim(world::Simulation& world, std::uint64_t id) override {
    world.logic.leave(id);
    world.substrate.voxel_anims.remove(id);
    return {};
  }
  const world::bounce_terrain::BounceSurfaceServices& bounce_surfaces() const override { return surfaces_; }
  bool is_water(const world::Simulation&, const world::voxel_anim_visit::Coord&) const override { return false; }
  std::int32_t bounce_landing_deck_z(const world::Simulation&, const world::voxel_anim_visit::Coord&) const override {
    return 0;
  }
  void spawn_anim(world::Simulation&, std::string_view, const world::voxel_anim_visit::Coord&, std::uint32_t,
                  std::int32_t) override {}
  std::optional<std::string> general_water_anim() const override { return {}; }
  void play_sound(world::Simulation&, std::string_view, const world::voxel_anim_visit::Coord&) override {}
  bool apply_bounce_contact_damage(world::Simulation&, const world::sim_combat_commit::BounceContact&,
                                   const rules::ruleset::RuleSet&, const world::frame_effects::FrameEffects&) override {
    return false;
  }
  bool apply_area_damage(world::Simulation&, const rules::ruleset::RuleSet&, const world::voxel_anim_visit::Coord&,
                         std::int32_t, intern::InternedId, const world::frame_effects::FrameEffects&) override {
    return false;
  }
  void queue_combat_light(world::Simulation&, intern::InternedId, std::int32_t,
                          const world::voxel_anim_visit::Coord&) override {}
  void dig_meteor_craters(world::Simulation&, const world::voxel_anim_visit::Coord&) override {}
  bool admit_new_tiberium_target(const world::Simulation&, world::voxel_anim_visit::Cell) const override {
    return false;
  }
  util::Result<std::optional<std::uint32_t>> tiberium_type_for_overlay(const world::Simulation&,
                                                                       std::uint8_t) const override {
    return std::optional<std::uint32_t>{};
  }
  util::Result<bool> place_new_tiberium(world::Simulation&, world::voxel_anim_visit::Cell, std::uint32_t) override {
    return false;
  }
  void publish_tiberium_cells(world::Simulation&, std::span<const world::voxel_anim_visit::Cell>) override {}

 private:
  struct NoBounceSurfaces final : world::bounce_terrain::BounceSurfaceServices {
    bool has_bounce_surface(std::int32_t, std::int32_t, bool) const override { return false; }
  };
  NoBounceSurfaces surfaces_;
};

// --- animations (sprite debris) ---
// The animation store is not built: a sprite debris piece shows nothing.
class OpenSpriteDebris final : public world::voxel_anim_visit::SpriteDebrisBuilder {
 public:
  util::Result<void> construct_anim(world::Simulation&, std::uint8_t, std::int32_t,
                                    const world::voxel_anim_visit::Coord&) override {
    return {};
  }
};

// --- rules (the standard foundation table's outlines) ---
// The rules hold no outline of a standard foundation; each answers as the
// rules pad a custom foundation that lists none: ten slots of the end
// marker, then the end marker. Its exit entry is the end marker, far off any
// map, and an exit asked of it does not stop the program.
class OpenStandardOutlines final : public movement::factory_exit::StandardOutlineHost {
 public:
  std::span<const movement::factory_exit::FoundationPoint> standard_outline(std::uint8_t) const override {
    return kPadded;
  }

 private:
  static constexpr std::array<movement::factory_exit::FoundationPoint, movement::factory_exit::kExitEntry + 1> kPadded =
      [] {
        std::array<movement::factory_exit::FoundationPoint, movement::factory_exit::kExitEntry + 1> outline{};
        outline.fill(rules::foundation::kOutlineEnd);
        return outline;
      }();
};

using components::DriveCoord;
using components::NavTargetRef;
using roles::Coord;
using world::Simulation;
using world::frame_completion::FrameCompletion;
using world::frame_hosts::StepResult;
using world::frame_inputs::FrameInputs;
using world::frame_inputs::SessionCommandArgs;
namespace aircraft_destination = world::aircraft_destination;
namespace aircraft_fire_location = world::aircraft_fire_location;
namespace active_locomotor = world::active_locomotor;
namespace building_infiltration = world::building_infiltration;
namespace crash = world::crash;
namespace dropped_objects = world::dropped_objects;
namespace fly_process = world::fly_process;
namespace foot_cell_process = world::foot_cell_process;
namespace frame_hosts = world::frame_hosts;
namespace infantry_arrival = world::infantry_arrival;
namespace idle_mode = world::idle_mode;
namespace infantry_destination = world::infantry_destination;
namespace infantry_turn = world::infantry_turn;
namespace ion_blast = world::ion_blast;
namespace locomotor_lift_world = world::locomotor_lift_world;
namespace movement_wiring = world::movement_wiring;
namespace object_pass_wiring = world::object_pass_wiring;
namespace object_turn = world::object_turn;
namespace path_searches = world::path_searches;
namespace rocket_flight = world::rocket_flight;
namespace sim_combat_commit = world::sim_combat_commit;
namespace sim_frame_upkeep = world::sim_frame_upkeep;
namespace strike_services = world::strike_services;
namespace track_arming = world::track_arming;
namespace track_marks = world::track_marks;
namespace turn_helpers = world::turn_helpers;
namespace underground_travel = world::underground_travel;
namespace unit_cell_entry = world::unit_cell_entry;
namespace world_null_destination = world::world_null_destination;
namespace world_scatter = world::world_scatter;

// --- weapons and damage, crates and overlays, houses (cell entry) ---
// The cell-entry questions of the movement's arrival rules: no follow-up is
// queued, no object is crushed, no house discovers anything. The overlay
// crush is the world's (sim::match::world_crush). Names are interned in the
// world's interner.
class OpenCellEntry final : public world_crush::WorldCrush,
                            public movement::bump_crush::CrushHost,
                            public movement::bump_crush::CrushSoundHost {
 public:
  OpenCellEntry(Simulation& world, const rules::ruleset::RuleSet& rules) : WorldCrush(world, rules), world_(world) {}

  void append_damage(std::uint64_t, std::int32_t, intern::InternedId) override {}
  void append_scatter(std::uint64_t, std::uint32_t, std::uint32_t) override {}
  void append_idle(std::uint64_t) override {}
  void append_commence(std::uint64_t) override {}
  void append_archive_target(std::uint64_t, movement::per_cell::Cell) override {}
  void append_queue_mission(std::uint64_t, std::int32_t) override {}
  void append_destination(std::uint64_t, movement::per_cell::Cell, bool) override {}
  std::string default_warhead() const override { return "Special"; }
  std::optional<std::int32_t> type_passengers(const game_entity::GameEntity&) const override { return {}; }
  bool has_c4(const game_entity::GameEntity&) const override { return false; }
  bool is_train(const game_entity::GameEntity&) const override { return false; }
  std::optional<movement::per_cell::CrushDamage> crush_damage(const game_entity::GameEntity&,
                                                              std::int32_t) const override {
    return {};
  }
  void emit_positional_sound(intern::InternedId, std::int32_t, std::int32_t, std::int32_t) override {}
  bool is_moving(std::uint64_t) const override { return false; }
  void scatter_cell_objects(movement::per_cell::Cell, movement::locomotor::MovementLayer, std::uint32_t) override {}
  void clear_commence_pending(std::uint64_t) override {}
  bool foot_per_cell_range_stop(std::uint64_t) override { return false; }
  void set_unit_null_destination(std::uint64_t) override {}
  void set_infantry_null_destination(std::uint64_t) override {}
  std::optional<movement::per_cell::Cell> house_return_cell(std::uint64_t) override { return {}; }
  void queue_mission(std::uint64_t, std::int32_t) override {}
  std::int32_t discovery_mode() const override { return {}; }
  std::vector<intern::InternedId> all_houses() const override { return {}; }
  std::optional<intern::InternedId> viewing_house() const override { return {}; }
  bool discovered_by(std::uint64_t, intern::InternedId) const override { return false; }
  bool sees_cell(intern::InternedId, movement::per_cell::Cell) const override { return false; }
  void discover(std::uint64_t, intern::InternedId) override {}
  std::optional<bool> team_moving_outside(const game_entity::GameEntity&) const override { return {}; }
  bool navigation_target_outside(const game_entity::GameEntity&) const override { return true; }
  bool is_allied(intern::InternedId, intern::InternedId) const override { return false; }
  bool invulnerable(const game_entity::GameEntity& object, std::int32_t frame) const override {
    return superweapon::invulnerability::is_invulnerable(object.invulnerability, frame);
  }
  bool is_open_gate(std::uint64_t) const override { return false; }
  std::optional<std::string> crush_sound(const game_entity::GameEntity&) const override { return {}; }
  intern::InternedId intern_upper(const std::string& name) override;
  void append_sound(intern::InternedId, std::int32_t, std::int32_t, std::int32_t) override {}

 private:
  Simulation& world_;
};

// The lifecycle's uninit, for the services that remove objects. The
// movement answers point it at themselves: they own the foot marks the
// uninit takes off. Unpointed, the uninit runs without foot marks.
struct UninitThrough {
  roles::ObjectLifecycle* removal = nullptr;
  void operator()(Simulation& world, FrameInputs& inputs, std::uint64_t id) const;
};

// The movement's idle entry, for the services that send an infantryman
// idle. The movement answers point it at themselves; unpointed, the object
// is left as it is.
struct IdleThrough {
  roles::MovementMissions* missions = nullptr;
  void operator()(Simulation& world, FrameInputs& inputs, std::uint64_t id) const {
    if (missions != nullptr) (void)missions->enter_idle_mode(world, inputs, id);
  }
};

// --- transports, missions, radio, tunnels (infantry arrival) ---
// The infantry arrival beyond the world: nothing captures, garrisons,
// tunnels or boards; a sabotage finds nothing to do. The foot cell services
// are the world's own and never asked of this answer; the idle entry is the
// movement's.
class OpenInfantryArrival final : public infantry_arrival::InfantryArrivalServices {
 public:
  foot_cell_process::FootCellServices& foot_cell(Simulation&) override;
  bool is_1x1_with_undeploy(const Simulation&, const FrameInputs&, std::uint64_t) const override { return false; }
  StepResult<infantry_arrival::VehicleCapture> onyx_capture_vehicle(Simulation&, FrameInputs&, std::uint64_t,
                                                                    std::uint64_t) override {
    return {};
  }
  void uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) override { uninit_through(world, inputs, id); }
  bool building_can_be_occupied_by(const Simulation&, std::uint64_t, std::uint64_t) const override { return false; }
  StepResult<> add_garrison_occupant(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override { return {}; }
  StepResult<> turn_away_from_building(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override { return {}; }
  StepResult<bool> foot_per_cell_eaten(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  infantry_arrival::AdmissionAnswer infantry_per_cell_building_admission(const Simulation&, std::uint64_t) override {
    return {};
  }
  StepResult<infantry_arrival::EntryOutcome> infantry_per_cell_building_entry(Simulation&, FrameInputs&, std::uint64_t,
                                                                              std::uint64_t) override {
    return {};
  }
  void infantry_enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    idle_through(world, inputs, id);
  }
  std::expected<void, util::Error> scatter(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  std::int32_t transmit_to_contact(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override { return {}; }
  std::int32_t transmit(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t, std::int32_t) override { return {}; }
  void transmit_object_message_to_contact(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override {}
  std::optional<std::int32_t> onyx_tunnel_index(const Simulation&, std::uint64_t) const override { return {}; }
  bool onyx_can_enter_tunnel(const Simulation&, std::uint64_t, std::uint64_t) const override { return false; }
  StepResult<bool> onyx_enter_tunnel(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t,
                                     intern::InternedId) override {
    return {};
  }
  StepResult<> board_passenger(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t, bool) override { return {}; }
  StepResult<infantry_arrival::EntryOutcome> c4_sabotage(Simulation&, FrameInputs&, std::uint64_t) override {
    return {};
  }
  StepResult<> refresh_object_sight(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<> refresh_object_sight_border_on(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  UninitThrough uninit_through;
  IdleThrough idle_through;
};

// --- missions, radio, houses (scatter and infantry destinations) ---
// The scatter's and the infantry destination's questions: no owner is
// human, no structure answers, every action and destination is refused or
// does nothing, every cell may be entered. Given the rules, the overlay
// questions are the world's, as the movement answers them (the world's
// overlay grid, the rules' overlay types as the registry); without them no
// cell holds an overlay.
// One set of answers, shared through the virtual scatter services base by
// every services interface that extends the scatter's.
class OpenScatterAnswers : public virtual world_scatter::ScatterServices {
 public:
  OpenScatterAnswers() = default;
  explicit OpenScatterAnswers(const rules::ruleset::RuleSet& rules) : overlay_rules_(&rules) {}

  bool owner_human(const Simulation&, const FrameInputs&, std::uint64_t) const override { return false; }
  bool owner_is_warping(const Simulation&, std::uint64_t) const override { return false; }
  std::optional<std::int32_t> cell_overlay(const Simulation& world, world_scatter::CellXy cell) const override {
    if (overlay_rules_ == nullptr) return {};
    return world_overlays::overlay_at(world, cell.x, cell.y);
  }
  bool has_overlay_registry(const Simulation&) const override { return overlay_rules_ != nullptr; }
  std::uint32_t overlay_flags(const Simulation&, std::int32_t overlay) const override {
    return overlay_rules_ != nullptr ? world_overlays::overlay_type_flags(*overlay_rules_, overlay) : 0u;
  }
  std::optional<std::int32_t> cell_passability(const Simulation&, std::uint64_t, world_scatter::CellXy,
                                               std::uint8_t) const override {
    return {};
  }
  std::optional<DriveCoord> target_get_coords(const Simulation&, std::uint64_t) const override { return {}; }
  util::Result<DriveCoord> structure_navigation_coordinate(const Simulation&, const game_entity::GameEntity&,
                                                           std::optional<std::uint64_t>) const override {
    return util::fail("no structure coordinate");
  }
  util::Result<void> stop_driver(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  util::Result<bool> do_action(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, bool, bool) override {
    return {};
  }
  bool foot_null_destination(Simulation&, FrameInputs&, std::uint64_t) override { return false; }
  util::Result<std::optional<NavTargetRef>> prepare_jumpjet_destination(Simulation&, FrameInputs&, std::uint64_t,
                                                                        const NavTargetRef&, bool) override {
    return {};
  }
  bool begin_foot_destination(Simulation&, FrameInputs&, std::uint64_t, const NavTargetRef&) override { return false; }
  util::Result<bool> teleport_move_to(Simulation&, FrameInputs&, std::uint64_t, const DriveCoord&) override {
    return {};
  }
  bool jumpjet_foot_destination(Simulation&, FrameInputs&, std::uint64_t, const NavTargetRef&) override {
    return false;
  }
  std::uint8_t hover_move_to(Simulation&, std::uint64_t, const DriveCoord&) override { return {}; }
  util::Result<void> hover_move_to_path_step(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  std::uint32_t transmit_radio(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t, std::uint32_t) override {
    return {};
  }
  std::uint32_t receive_radio(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t, std::uint32_t) override {
    return {};
  }
  std::vector<std::uint64_t> cell_occupants(const Simulation&, world_scatter::CellXy, std::int32_t) const override {
    return {};
  }
  std::int32_t owner_current_iq(const Simulation&, std::uint64_t) const override { return {}; }
  bool team_member(const Simulation&, std::uint64_t) const override { return false; }
  void queue_scatter(Simulation&, const world_scatter::ScatterRequest&) override {}
  void queue_move_mission(Simulation&, std::uint64_t) override {}
  void queue_cell_destination(Simulation&, std::uint64_t, world_scatter::CellXy) override {}
  bool has_entry_facts(const Simulation&) const override { return false; }
  util::Result<std::int32_t> foot_can_enter(const Simulation&, std::uint64_t, world_scatter::CellXy,
                                            std::int32_t) const override {
    return {};
  }
  world_scatter::CellXy terrain_projection_cell(const Simulation&,
                                                const world_scatter::ScatterSource& point) const override {
    return movement::scatter_cell::cell_of(point);
  }
  std::optional<world_scatter::CellXy> nearby_passable_cell(const Simulation&, std::uint64_t,
                                                            world_scatter::CellXy) const override {
    return {};
  }
  bool scatter_immune(const Simulation&, std::uint64_t) const override { return false; }
  bool rotating(const Simulation&, std::uint64_t) const override { return false; }
  std::optional<movement::scatter::IdleScatterFacts> idle_scatter_facts(const Simulation&,
                                                                        std::uint64_t) const override {
    return {};
  }
  void queue_mission_deferred(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override {}
  void aircraft_enter_idle_mode(Simulation&, FrameInputs&, std::uint64_t) override {}
  frame_hosts::StepResult<bool> process_active_locomotor(Simulation&, FrameInputs&, std::uint64_t) override {
    return {};
  }

 private:
  const rules::ruleset::RuleSet* overlay_rules_ = nullptr;
};

class OpenScatter final : public OpenScatterAnswers {
 public:
  using OpenScatterAnswers::OpenScatterAnswers;
};

// --- docks and factories (building coordinates) ---
class OpenDocks final : public movement::building_coordinate::DockHost {
 public:
  std::optional<movement::building_coordinate::Building> building(const game_entity::GameEntity&) override {
    return {};
  }
  DriveCoord center(const game_entity::GameEntity&) override { return {}; }
};

// --- teleport and chrono (the teleport process beyond the world) ---
// Nothing warps, no mission commences, no infantry is placed; every mover
// may enter.
class OpenTeleport final : public locomotion::teleport_process::TeleportHost {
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
    return {};
  }
  util::Result<std::int32_t> infantry_can_enter(std::uint64_t, map::cell_grid::NativeCellIdentity) override {
    return {};
  }
  util::Result<bool> mover_can_enter(std::uint64_t, std::int32_t, std::int32_t) override { return true; }
  std::optional<locomotion::teleport_process::TypeMovement> type_movement(std::uint64_t) override { return {}; }
  locomotion::teleport_movement::FoundationSize foundation_size(std::uint64_t) override { return {}; }
  std::optional<std::pair<std::int32_t, std::int32_t>> nearby_passable_cell(std::int32_t, std::int32_t, std::uint32_t,
                                                                            locomotion::teleport_process::TypeMovement,
                                                                            bool) override {
    return {};
  }
  util::Result<DriveCoord> nav_target_coordinate(std::uint64_t) override { return {}; }
  util::Result<DriveCoord> foot_navigation_coordinate(std::uint64_t) override { return {}; }
  util::Result<bool> foot_should_be_on_bridge(std::uint64_t) override { return {}; }
  util::Result<void> spawn_anim(std::string_view, std::int16_t, std::int16_t, std::int32_t, std::int32_t,
                                std::uint8_t) override {
    return {};
  }
};

// --- infantry turn: missions, houses, sounds and animations ---
// The idle entry is the movement's.
class OpenInfantryTurn : public infantry_turn::InfantryTurnServices, public OpenScatterAnswers {
 public:
  OpenInfantryTurn() = default;
  explicit OpenInfantryTurn(const rules::ruleset::RuleSet& rules) : OpenScatterAnswers(rules) {}
  bool mark_member_team_leaving_map(Simulation&, std::uint64_t) override { return false; }
  bool owner_found(const Simulation&, std::uint64_t) const override { return false; }
  bool is_armed(const Simulation&, std::uint64_t) const override { return false; }
  bool is_allied(const Simulation&, intern::InternedId, intern::InternedId) const override { return false; }
  util::Result<bool> onyx_capture_vehicle(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override {
    return {};
  }
  void dispatch_object_tag_input(Simulation&, FrameInputs&, std::uint64_t) override {}
  void transmit_to_contact(Simulation&, FrameInputs&, std::uint64_t, std::uint32_t) override {}
  void detach_all(Simulation&, FrameInputs&, std::uint64_t) override {}
  void transfer_object_tag(Simulation&, std::uint64_t, std::uint64_t) override {}
  void change_owner(Simulation&, FrameInputs&, std::uint64_t, intern::InternedId) override {}
  void raise_module_event(Simulation&, FrameInputs&, std::int32_t, std::uint64_t) override {}
  void raise_deployed_event(Simulation&, FrameInputs&, std::uint64_t) override {}
  void uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) override { uninit_through(world, inputs, id); }
  util::Result<void> assign_destination_represented(Simulation&, FrameInputs&, std::uint64_t,
                                                    const NavTargetRef&) override {
    return {};
  }
  void post_movement_promote(Simulation&, FrameInputs&, std::uint64_t) override {}
  util::Result<infantry_turn::CommitFlags> commit_fire_visit(Simulation&, FrameInputs&, std::uint64_t) override {
    return {};
  }
  void leave_dead_body(Simulation&, FrameInputs&, std::uint64_t) override {}
  util::Result<bool> infantry_deploy_completion(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void infantry_enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    idle_through(world, inputs, id);
  }
  std::int32_t owner_current_speed(const Simulation&, const game_entity::GameEntity&) const override { return {}; }
  std::optional<bool> slave_load_full(const Simulation&, std::uint64_t) const override { return {}; }
  bool high_flying(const Simulation&, std::uint64_t) const override { return false; }
  bool water_prone(const Simulation&) const override { return false; }
  std::int32_t game_speed(const Simulation&) const override { return 1; }
  void play_water_sound(Simulation&, std::uint64_t, bool) override {}
  util::Result<void> emit_deploy_action_sound(Simulation&, std::uint64_t, std::int32_t) override { return {}; }
  void play_sound(Simulation&, std::uint64_t, const std::string&) override {}
  bool airstrike_designation(const Simulation&, std::uint64_t) const override { return false; }
  util::Result<std::int32_t> infantry_can_enter(const Simulation&, std::uint64_t,
                                                std::pair<std::int16_t, std::int16_t>) const override {
    return {};
  }
  util::Result<bool> can_reach_navigation_cell(const Simulation&, std::uint64_t) const override { return true; }
  void queue_null_destination(Simulation&, std::uint64_t) override {}
  UninitThrough uninit_through;
  IdleThrough idle_through;
};

// --- kills, sinking, teams (the lift's neighbours) ---
class OpenLocomotorOwner final : public movement::locomotor_owner::LocomotorOwnerHost {
 public:
  bool is_moving(std::uint64_t) override { return false; }
  std::optional<bool> owner_is_human(std::uint64_t) override { return {}; }
  bool type_is_resource_gatherer(std::uint64_t) override { return false; }
  void queue_mission(std::uint64_t, std::int32_t, std::int32_t) override {}
  void track_apply_occupation(std::uint64_t, bool, bool) override {}
  void clear_raw_receiver_at(std::uint64_t, const DriveCoord&) override {}
  void release_walk_occupation(std::uint64_t) override {}
  void release_teleport_occupation(std::uint64_t) override {}
  void release_jumpjet_occupation(std::uint64_t) override {}
  std::vector<movement::locomotor_owner::CellXy> track_occupation_cleared(std::uint64_t, bool) override { return {}; }
};

class OpenTrackMarks final : public track_marks::TrackMarksServices {
 public:
  explicit OpenTrackMarks(const OpenCellEntry& crush) : crush_(crush) {}
  std::vector<track_marks::CellObject> cell_objects(const Simulation&, std::uint16_t, std::uint16_t,
                                                    bool) const override {
    return {};
  }
  const movement::bump_crush::CrushHost& crush_host() const override { return crush_; }
  void commit_noncombat_aoe_receiver(Simulation&, const rules::ruleset::RuleSet&, std::uint64_t, std::int32_t,
                                     intern::InternedId, std::uint16_t, std::uint16_t) override {}
  void commit_direct_damage_receiver(Simulation&, const rules::ruleset::RuleSet&,
                                     const track_marks::DirectDamage&) override {}

 private:
  const OpenCellEntry& crush_;
};

class OpenLocomotorLift final : public locomotor_lift_world::LocomotorLiftServices {
 public:
  explicit OpenLocomotorLift(const OpenCellEntry& crush) : marks_(crush) {}
  movement::locomotor_owner::LocomotorOwnerHost& owner_host(Simulation&) override { return owner_; }
  track_marks::TrackMarksServices& track_marks(Simulation&) override { return marks_; }
  const pathfinding::core::PathGrid* bridges(const Simulation&) const override { return nullptr; }
  bool unit_war_factory_contact(const Simulation&, std::uint64_t) const override { return false; }
  std::uint8_t entity_layer(const Simulation&, std::uint64_t) const override { return {}; }
  bool is_invulnerable(const Simulation& world, std::uint64_t id) const override {
    return iron_curtain_world::invulnerable_now(world, id);
  }
  bool owner_is_active_computer(const Simulation&, std::uint64_t) const override { return false; }
  StepResult<> kill_all_spawns(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<> parasite_exit_if_asked(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  util::Result<void> stop_moving(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void cancel_drive_track(Simulation&, FrameInputs&, std::uint64_t) override {}
  void set_mission(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override {}
  void queue_mission(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override {}
  void reset_orders_to_guard(Simulation&, FrameInputs&, std::uint64_t) override {}
  util::Result<void> assign_object_destination(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override {
    return {};
  }
  void assign_null_destination(Simulation&, FrameInputs&, std::uint64_t) override {}
  util::Result<void> assign_target_none(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void deselect_and_leave_team(Simulation&, FrameInputs&, std::uint64_t) override {}
  void broadcast_radio(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override {}
  void foot_stun(Simulation&, FrameInputs&, std::uint64_t) override {}
  StepResult<> module_fatal_without_damage(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<> record_kill(Simulation&, FrameInputs&, std::uint64_t,
                           const std::optional<locomotor_lift_world::Killer>&) override {
    return {};
  }

 private:
  OpenLocomotorOwner owner_;
  OpenTrackMarks marks_;
};

// --- kills, sinking, slaves, teams (dropped objects) ---
class OpenDroppedObjects final : public dropped_objects::DroppedObjectsServices {
 public:
  explicit OpenDroppedObjects(OpenCellEntry& crush) : crush_(crush), lift_(crush) {}
  locomotor_lift_world::LocomotorLiftServices& lift(Simulation&) override { return lift_; }
  movement::bump_crush::CrushSoundHost& crush_sounds(Simulation&) override { return crush_; }
  std::vector<track_marks::CellObject> cell_objects(const Simulation&, std::int16_t, std::int16_t) const override {
    return {};
  }
  std::optional<std::int32_t> terrain_object_strength(const Simulation&, std::uint64_t) const override { return {}; }
  void queue_crush_damage(Simulation&, const dropped_objects::CrushDamage&) override {}
  StepResult<> raise_crushed_event(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override { return {}; }
  // True when the object was stored.
  StepResult<bool> uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  StepResult<> begin_living_ship_sinking(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<> free_slaves_retaining_storage(Simulation&, FrameInputs&, std::uint64_t,
                                             std::optional<std::uint64_t>) override {
    return {};
  }
  void leave_team(Simulation&, FrameInputs&, std::uint64_t) override {}
  UninitThrough uninit_through;

 private:
  OpenCellEntry& crush_;
  OpenLocomotorLift lift_;
};

// --- houses, triggers, engineers, C4 (building entry) ---
class OpenBuildingEntry final : public building_infiltration::BuildingInfiltrationServices {
 public:
  explicit OpenBuildingEntry(movement::foot_path::FootStopWorld& stops) : stops_(stops) {}
  void raise_tag_event(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, std::uint64_t) override {}
  void transfer_object_tag(Simulation&, std::uint64_t, std::uint64_t) override {}
  StepResult<bool> infantry_per_cell_infiltrator_entry(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t,
                                                       bool) override {
    return {};
  }
  void announce_bridge_repair(Simulation&, intern::InternedId, foot_cell_process::Cell,
                              foot_cell_process::Cell) override {}
  StepResult<bool> repair_bridge_from_engineer(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<> expire_infantry_bridge_hut_targets(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<bool> scatter_building_infantry(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  bool is_allied(const Simulation&, intern::InternedId, intern::InternedId) const override { return false; }
  std::optional<bool> multiplay_passive(const Simulation&, intern::InternedId) const override { return {}; }
  void set_building_capture_notified(Simulation&, intern::InternedId) override {}
  std::int32_t network_kind(const Simulation&) const override { return {}; }
  bool multi_engineer(const Simulation&) const override { return false; }
  bool uses_multiplayer_rules(const Simulation&) const override { return false; }
  std::int32_t onyx_engineer_enemy_building_action(const Simulation&, std::uint64_t) const override { return {}; }
  std::optional<std::int32_t> multi_engineer_damage(std::int32_t, std::int32_t,
                                                    util::native_x87::NativeF32Bits) const override {
    return {};
  }
  void announce_building_capture(Simulation&, intern::InternedId, std::uint64_t) override {}
  StepResult<bool> commit_direct_damage(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t,
                                        std::int32_t) override {
    return {};
  }
  void change_owner(Simulation&, FrameInputs&, std::uint64_t, intern::InternedId) override {}
  bool onyx_engineer_rebuilds_rubble(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override { return false; }
  bool set_building_online(Simulation&, std::uint64_t) override { return false; }
  bool engineer_repair(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override { return false; }
  void uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) override { uninit_through(world, inputs, id); }
  StepResult<> turn_away_from_building(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override { return {}; }
  StepResult<> scatter_from_building(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void assign_null_destination(Simulation&, FrameInputs&, std::uint64_t) override {}
  void mission_queue_exact(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override {}
  void rearm_c4_planter(Simulation&, FrameInputs&, std::uint64_t) override {}
  void c4_cell_blast(Simulation&, FrameInputs&, movement::ground_pose::WorldCoord,
                     std::optional<std::uint64_t>) override {}
  bool nav_com_cell_is_water(const Simulation&, std::uint64_t) const override { return false; }
  bool invulnerable(const Simulation& world, std::uint64_t id, std::uint32_t frame) const override {
    return iron_curtain_world::invulnerable_at(world, id, static_cast<std::int32_t>(frame));
  }
  void flash_building(Simulation&, std::uint64_t, std::int32_t, std::uint32_t) override {}
  void start_uncloaking_to_fire(Simulation&, std::uint64_t) override {}
  StepResult<> infantry_scatter_from(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, std::int32_t) override {
    return {};
  }
  StepResult<> scatter_from(Simulation&, FrameInputs&, std::uint64_t, movement::ground_pose::WorldCoord) override {
    return {};
  }
  movement::foot_path::FootStopWorld& stop_world(Simulation&) override { return stops_; }
  void foot_mark_put(Simulation&, std::uint64_t) override {}
  UninitThrough uninit_through;

 private:
  movement::foot_path::FootStopWorld& stops_;
};

// --- weapons and damage, missions (the range stop on a cell) ---
// No target, no weapon, no map: the range stop never stops a mover.
class OpenRangeStop final : public movement::foot_range_stop::RangeStopHost {
 public:
  std::optional<std::uint64_t> target_object(std::uint64_t) const override { return std::nullopt; }
  std::optional<movement::foot_range_stop::SelectedWeapon> selected_weapon(std::uint64_t,
                                                                           std::uint64_t) const override {
    return std::nullopt;
  }
  std::optional<movement::foot_range_stop::RangePoint> place(std::uint64_t) const override { return std::nullopt; }
  bool is_structure(std::uint64_t) const override { return false; }
  bool open_topped(std::uint64_t) const override { return false; }
  bool has_map_cells() const override { return false; }
  std::int32_t cell_target_in_range(std::uint64_t, std::int16_t, std::int16_t) const override { return 0; }
  // No mission (-1).
  std::int32_t mission(std::uint64_t) const override { return -1; }
  bool nav_queue_empty(std::uint64_t) const override { return true; }
};

// --- missions, production, houses (the navigation list) ---
// No weapons factory, no house; the mission authority refuses every
// represented setter and no follow-up is queued.
class OpenNavList final : public movement::nav_list::NavListHost {
 public:
  bool in_contact_with_weapons_factory(const game_entity::GameEntity&) override { return false; }
  util::Result<void> preflight_represented(std::uint64_t, std::uint8_t, const components::NavTargetRef&) override {
    return util::fail("the mission authority is not built yet");
  }
  std::optional<bool> owner_is_human(const game_entity::GameEntity&) override { return std::nullopt; }
  void queue_idle(std::uint64_t) override {}
  void queue_assign_head(std::uint64_t, std::uint8_t, const components::NavTargetRef&) override {}
  void queue_pop_head(std::uint64_t, std::uint8_t, const components::NavTargetRef&) override {}
};

// --- missions, unit AI, extension modules, teams (idle mode) ---
// Nothing armed, carrying, teamed or chosen; every mission refused and no
// follow-up queued. Its piggyback, navigation-list and infantry-destination
// neighbours are the open answers of a match.
class OpenIdleMode final : public idle_mode::IdleModeServices {
 public:
  OpenIdleMode(movement::nav_list::NavListHost& nav_list,
               infantry_destination::InfantryDestinationServices& destinations)
      : nav_list_(nav_list), destinations_(destinations) {}

  movement::locomotor_owner::LocomotorOwnerHost& owner_host(Simulation&) override { return owner_; }
  movement::nav_list::NavListHost& nav_list(Simulation&) override { return nav_list_; }
  infantry_destination::InfantryDestinationServices& infantry_destination(Simulation&) override {
    return destinations_;
  }
  void temporal_release_if_warping(Simulation&, FrameInputs&, std::uint64_t, bool) override {}
  bool foot_refresh_mega_mission(Simulation&, FrameInputs&, std::uint64_t) override { return false; }
  void planning_enter_idle(Simulation&, FrameInputs&, std::uint64_t, bool) override {}
  util::Result<void> preflight_represented(Simulation&, FrameInputs&, std::uint64_t, const NavTargetRef&) override {
    return util::fail("the mission authority is not built yet");
  }
  StepResult<> apply_destination(Simulation&, FrameInputs&, std::uint64_t, const NavTargetRef&) override { return {}; }
  void mission_queue_exact(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, std::uint8_t) override {}
  StepResult<> assign_target_none(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void assign_null_destination(Simulation&, FrameInputs&, std::uint64_t) override {}
  void set_assigned_navigation(Simulation&, std::uint64_t) override {}
  StepResult<> release_locomotor(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void transmit_to_contact(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override {}
  bool is_armed(const Simulation&, const FrameInputs&, std::uint64_t) const override { return false; }
  bool carries_passengers(const Simulation&, std::uint64_t) const override { return false; }
  bool team_member(const Simulation&, std::uint64_t) const override { return false; }
  movement::track_host::IdleGuardFacts idle_guard_facts(const Simulation&, const FrameInputs&,
                                                        std::uint64_t) const override {
    return {};
  }
  movement::track_host::HarvesterIdleFacts harvester_idle_facts(const Simulation&, const FrameInputs&, std::uint64_t,
                                                                bool) const override {
    return {};
  }
  // 256: no idle selection.
  std::int32_t idle_mode_selection(const Simulation&, std::uint64_t, std::int32_t, std::int32_t,
                                   std::int32_t) const override {
    return 256;
  }
  StepResult<std::optional<std::int32_t>> idle_mission_answer(Simulation&, FrameInputs&, std::uint64_t,
                                                              std::int32_t) override {
    return std::optional<std::int32_t>{};
  }

 private:
  OpenLocomotorOwner owner_;
  movement::nav_list::NavListHost& nav_list_;
  infantry_destination::InfantryDestinationServices& destinations_;
};

// --- the movement pass's neighbours ---
// The hosts the movement's answers hand out, one set per match: the path
// searches, speeds and code-2 chain members over the world's reads, and the
// neutral services above.
struct OpenHosts {
  OpenHosts(Simulation& world, const rules::ruleset::RuleSet& rules)
      : rules(rules),
        paths(world, rules),
        speeds(world, rules),
        chain_members(world),
        cell_entry(world, rules),
        scatter(rules),
        infantry_turn(rules),
        dropped(cell_entry),
        entry(paths) {}

  // A cell the terrain blocks refuses entry (7); every other cell may be
  // entered (0) until the object entry rules land.
  std::uint8_t entry_code(std::int32_t x, std::int32_t y) const { return paths.blocked(x, y) ? 7 : 0; }

  const rules::ruleset::RuleSet& rules;
  path_answers::WorldPathAnswers paths;
  path_answers::WorldSpeeds speeds;
  path_answers::WorldChainMembers chain_members;
  OpenCellEntry cell_entry;
  OpenInfantryArrival infantry_arrival;
  OpenScatter scatter;
  OpenDocks docks;
  OpenTeleport teleport;
  OpenInfantryTurn infantry_turn;
  OpenDroppedObjects dropped;
  OpenBuildingEntry entry;
  OpenRangeStop range_stop;
  OpenNavList nav_list;
  OpenIdleMode idle_mode{nav_list, scatter};
};

// Each role of the movement's neighbours answered by its owner or, until the
// owner lands, by its open questions: the neutral answer of each (nothing
// found, nothing refused, no crate, the gate open). One class per role; the
// world's own movement hosts last.

// --- radio ---
class OpenMovementRadio : public virtual roles::MovementRadio {
 public:
  void stop_receiving_animation(std::uint64_t) override {}
  std::uint8_t transmit(std::uint64_t, std::uint64_t, std::uint8_t) override { return 0; }
  std::uint32_t receive_radio(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t, std::uint32_t) override {
    return 0;
  }
  void broadcast_radio_message(std::uint64_t, std::uint8_t) override {}
};

// --- missions and unit AI ---
// The mission authority's questions (override on a blocker, setter and
// destination tests, preflights, setter follow-ups, queue, commence,
// assignment and promotion) are answered by sim::mission::world_missions,
// and the idle entry by sim::match::match_idle_mode, wired in match.cpp.
class OpenMovementMissions : public virtual roles::MovementMissions {
 public:
  bool steady(const Simulation&, std::uint64_t) override { return false; }
  void team_scan_limit(Simulation&, std::uint64_t) override {}
  bool aircraft_may_leave_map(const Simulation&, std::uint64_t) const override { return false; }
  std::expected<bool, util::Error> infantry_scatter_null(Simulation&, FrameInputs&, std::uint64_t) override {
    return {};
  }
  void mcv_deploy_per_cell(Simulation&, std::uint64_t) override {}
  void set_assigned_navigation(Simulation&, std::uint64_t) override {}
  void mission_queue_exact(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, std::uint8_t) override {}
  void begin_slave_hunt(Simulation&, FrameInputs&, std::uint64_t) override {}
  bool trim_path_for_object_navcom(Simulation&, std::uint64_t, const DriveCoord&) override { return false; }
  bool walk_priority(const Simulation&, std::uint64_t) override { return false; }
  util::Result<bool> infantry_do_action(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, bool, bool) override {
    return false;
  }
  util::Result<void> leave_target_represented(Simulation&, std::uint64_t) override { return {}; }
  util::Result<std::optional<NavTargetRef>> prepare_jumpjet_destination(Simulation&, FrameInputs&, std::uint64_t,
                                                                        const NavTargetRef& target, bool) override {
    return std::optional<NavTargetRef>{target};
  }
  void override_walk_blocker(Simulation&, std::uint64_t, const movement::walk_admission::MovementBlocker&) override {}
  util::Result<movement::walk_admission::RepresentedRequest> preflight_represented(
      Simulation&, std::uint64_t, const movement::walk_admission::RepresentedRequest& request) override {
    return request;
  }
  void append_represented_request(std::uint64_t, const movement::walk_admission::RepresentedRequest&) override {}
  void commence_mission_if_ready(Simulation&, FrameInputs&, std::uint64_t) override {}
  bool aircraft_may_leave_map(const Simulation&, const FrameInputs&, std::uint64_t) const override { return {}; }
  bool planning_start_actor(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  bool team_moving_outside_playfield(const Simulation&, std::uint64_t) const override { return {}; }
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
  bool in_team(const Simulation&, std::uint64_t) const override { return {}; }
  bool preflight_represented(Simulation&, std::uint64_t) override { return true; }
  bool preflight_destination(Simulation&, std::uint64_t) override { return true; }
  void apply_destination(Simulation&, FrameInputs&, std::uint64_t, const NavTargetRef&) override {}
  util::Result<void> infantry_do_action(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override { return {}; }
  util::Result<void> chrono_destination_cell(Simulation&, FrameInputs&, std::uint64_t, std::int16_t,
                                             std::int16_t) override {
    return {};
  }
  util::Result<void> chrono_immediate_destination(Simulation&, FrameInputs&, std::uint64_t,
                                                  const DriveCoord&) override {
    return {};
  }
};

// --- houses and players ---
// Answered by sim::house::WorldMovementHouses.

// --- triggers ---
class OpenMovementTriggers : public virtual roles::MovementTriggers {
 public:
  void append_trigger_trace(Simulation&, std::uint8_t, std::uint64_t, track_arming::TrackCell) override {}
  std::optional<std::uint32_t> cell_tag(const Simulation&, foot_cell_process::Cell) const override { return {}; }
  bool tag_has_event(const Simulation&, std::uint32_t, std::int32_t) const override { return false; }
  void dispatch_live_tag_event(Simulation&, FrameInputs&, std::uint32_t,
                               const foot_cell_process::TagEventRecord&) override {}
  void append_collected_trigger_effects(Simulation&) override {}
  std::vector<foot_cell_process::ZoneWatch> zone_entry_watch(const Simulation&) const override { return {}; }
  void dispatch_object_tag_input(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, std::optional<std::uint64_t>,
                                 foot_cell_process::Cell) override {}
};

// --- crates and overlays ---
// The overlay reads are the world's: world_overlays::WorldOverlays.
class OpenCratesAndOverlays : public world_overlays::WorldOverlays {
 public:
  using WorldOverlays::WorldOverlays;
  bool pickup_crate(Simulation&, FrameInputs&, std::uint64_t, track_arming::TrackCell) override { return true; }
  bool crate_mark_at(const Simulation&, track_arming::TrackCell) override { return false; }
  bool has_overlay_grid(const Simulation&) const override { return true; }
  void crate_follow_up(std::uint64_t, std::uint16_t, std::uint16_t) override {}
  void pickup_crate(Simulation&, FrameInputs&, std::uint64_t) override {}
};

// --- weapons and damage ---
// The reach answers (can_fire_at_target, weapon_range) are the world's:
// combat::fire_reach::WorldFireReach.
class OpenWeaponsAndDamage : public virtual roles::WeaponsAndDamage {
 public:
  void commit_noncombat_aoe_receiver(Simulation&, const rules::ruleset::RuleSet&, std::uint64_t, std::int32_t,
                                     intern::InternedId, std::uint16_t, std::uint16_t) override {}
  void commit_direct_damage_receiver(Simulation&, const rules::ruleset::RuleSet&,
                                     const track_marks::DirectDamage&) override {}
  bool has_weapon_ability(const Simulation&, std::uint64_t, std::int32_t, std::int32_t) const override { return false; }
  StepResult<> commit_direct_damage(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, intern::InternedId,
                                    const foot_cell_process::WorldCoord&) override {
    return {};
  }
  void drop_as_bomb(Simulation&, FrameInputs&, std::uint64_t) override {}
  void hunter_seeker_parting_strike(Simulation&, FrameInputs&, std::uint64_t) override {}
  void explosion_effect(Simulation&, FrameInputs&, intern::InternedId, const foot_cell_process::WorldCoord&) override {}
  void record_explosion(Simulation&, intern::InternedId, std::int32_t, const foot_cell_process::WorldCoord&) override {}
  StepResult<> unit_death_explosion(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  std::optional<DriveCoord> target_get_coords(std::uint64_t) override { return {}; }
  void drop_unfireable_target(Simulation&, std::uint64_t) override {}
  bool foot_can_fire_at_target(const Simulation&, std::uint64_t) const override { return false; }
  util::Result<DriveCoord> attack_target_coordinate(Simulation&, std::uint64_t) override { return DriveCoord{}; }
  void hunter_seeker_update_target(Simulation&, FrameInputs&, std::uint64_t) override {}
  void hunter_seeker_detonate(Simulation&, FrameInputs&, std::uint64_t) override {}
  bool aircraft_strafes(const Simulation&, std::uint64_t, std::int32_t) const override { return {}; }
  std::optional<DriveCoord> attack_target_coordinate(const Simulation&, std::uint64_t) const override { return {}; }
  void acquire_hunter_seeker_target(Simulation&, FrameInputs&, std::uint64_t) override {}
  bool clear_attack_target(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  bool apply_area_damage(Simulation&, FrameInputs&, const movement::ground_pose::WorldCoord&, std::int32_t,
                         intern::InternedId, std::uint64_t) override {
    return false;
  }
  bool detonate_bullet(Simulation&, FrameInputs&, const rocket_flight::RocketBullet&,
                       const movement::ground_pose::WorldCoord&) override {
    return false;
  }
  void combat_explosion(Simulation&, FrameInputs&, intern::InternedId, std::int32_t,
                        const movement::ground_pose::WorldCoord&, std::int8_t) override {}
  util::Result<void> record_crash_kill(Simulation&, FrameInputs&, std::uint64_t,
                                       std::optional<std::uint64_t>) override {
    return {};
  }
  void crash_stun(Simulation&, FrameInputs&, std::uint64_t) override {}
  void queue_death_weapon_detonation(Simulation&, FrameInputs&, std::uint64_t, bool) override {}
  util::Result<bool> crash_falling_damage(Simulation&, FrameInputs&, std::uint64_t,
                                          const std::optional<std::string>&) override {
    return false;
  }
  util::Result<void> destroy_unlandable(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void queue_chrono_damage(Simulation&, std::uint64_t, std::int32_t, intern::InternedId) override {}
  void shorten_passive_scan_timer(Simulation&, std::uint64_t) override {}
  bool passive_target_acquire(Simulation&, FrameInputs&, std::uint64_t) override { return false; }
  void record_manipulated_kill(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override {}
  void drop_as_target(Simulation&, FrameInputs&, std::uint64_t) override {}
  void queue_damage_call(std::uint8_t, const sim_combat_commit::DamageCall&) override {}
};

// --- sounds and animations ---
class OpenSoundsAndAnimations : public virtual roles::SoundsAndAnimations {
 public:
  explicit OpenSoundsAndAnimations(OpenHosts& hosts) : hosts_(hosts) {}

  movement::bump_crush::CrushSoundHost& crush_sounds(Simulation&) override { return hosts_.cell_entry; }
  void clear_unload_anim_for_destination(std::uint64_t) override {}
  bool body_frame_due(const Simulation&, const FrameInputs&, std::uint64_t) const override { return false; }
  void tick_move_sound_after_process(Simulation&, FrameInputs&, std::uint64_t) override {}
  void add_combat_light(Simulation&, const rocket_flight::CombatLight&) override {}
  void spawn_named_anim(Simulation&, FrameInputs&, std::string_view, const movement::ground_pose::WorldCoord&,
                        std::int32_t, std::int32_t) override {}
  void admit_crash_smoke(Simulation&, FrameInputs&, std::string_view, const crash::WorldCoord&) override {}
  void emit_crash_sound(Simulation&, std::uint64_t, const rules::sound_ini::SoundReference&,
                        const crash::WorldCoord&) override {}
  void end_crash_sound(Simulation&, std::uint64_t) override {}
  util::Result<void> spawn_landing_anim(Simulation&, FrameInputs&, std::string_view, const DriveCoord&) override {
    return {};
  }
  util::Result<void> spawn_dig_anim(Simulation&, intern::InternedId, std::int16_t, std::int16_t, std::int32_t,
                                    std::int32_t, std::uint8_t) override {
    return {};
  }
  void retire_attached_damage_smoke(Simulation&, std::uint64_t) override {}

 private:
  OpenHosts& hosts_;
};

// --- extension modules ---
class OpenMovementExtensionModules : public virtual roles::MovementExtensionModules {
 public:
  bool modules_listen_line_events(const Simulation&) const override { return false; }
  void raise_module_line_events(Simulation&, FrameInputs&, std::uint64_t, foot_cell_process::Cell) override {}
  StepResult<bool> crush_vetoed(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override { return {}; }
  std::optional<std::optional<std::vector<std::int32_t>>> path_found(
      std::uint64_t, const movement::foot_path::FootSearchResult&) override {
    return {};
  }
  StepResult<std::optional<active_locomotor::ModuleMotion>> module_motion(Simulation&, FrameInputs&,
                                                                          std::uint64_t) override {
    return {};
  }
  std::int32_t module_scaled_speed(const Simulation&, std::uint64_t, std::int32_t) const override { return {}; }
};

// --- sight, shroud and cloaking ---
class OpenSightAndDiscovery : public virtual roles::SightAndDiscovery {
 public:
  util::Result<void> uncloak_contacts_at_cell(Simulation&, FrameInputs&, std::uint64_t,
                                              track_arming::TrackCell) override {
    return {};
  }
  void discover_at_cell(std::uint64_t, std::uint16_t, std::uint16_t) override {}
  StepResult<> uncloak_contacts_at_cell(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, std::int32_t) override {
    return {};
  }
  void refresh_sensor(Simulation&, FrameInputs&, std::uint64_t) override {}
  void update_spatial_threat(Simulation&, std::uint64_t) override {}
  void uncloak_next_to_sensor(Simulation&, FrameInputs&, std::uint64_t) override {}
  std::expected<bool, util::Error> coordinate_is_shrouded(const Simulation&, intern::InternedId,
                                                          const foot_cell_process::WorldCoord&) const override {
    return {};
  }
  void temporal_release_if_warping(Simulation&, FrameInputs&, std::uint64_t) override {}
  void reevaluate_stock_cloak(Simulation&, FrameInputs&, std::uint64_t) override {}
  StepResult<> refresh_object_sight(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<> refresh_object_sight_border_on(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void refresh_aircraft_sight(Simulation&, FrameInputs&, std::uint64_t) override {}
  bool uses_campaign_discovery() const override { return {}; }
  std::int32_t discovery_mode(const Simulation&) const override { return {}; }
  bool player_sees_cell(const Simulation&, std::int32_t, std::int32_t) const override { return {}; }
  void refresh_airborne_sensor(Simulation&, FrameInputs&, std::uint64_t) override {}
  std::vector<intern::InternedId> discovery_houses(const Simulation&) const override { return {}; }
  bool discovered_by(const Simulation&, std::uint64_t, intern::InternedId) const override { return false; }
  util::Result<bool> coordinate_shrouded(const Simulation&, intern::InternedId, const DriveCoord&) const override {
    return false;
  }
  std::optional<std::int32_t> discover_techno(Simulation&, std::uint64_t, intern::InternedId) override {
    return std::nullopt;
  }
  void queue_discovery_event(Simulation&, std::uint64_t, std::int32_t) override {}
  void reveal_uncached_object_sight(Simulation&, std::uint64_t) override {}
  void update_discovery_from_shroud(Simulation&, FrameInputs&, std::uint64_t) override {}
};

// --- object entry rules ---
class OpenObjectEntry : public virtual roles::ObjectEntry {
 public:
  explicit OpenObjectEntry(OpenHosts& hosts) : hosts_(hosts) {}

  bool request_gate_open_for_cell(Simulation&, FrameInputs&, std::uint64_t, track_arming::TrackCell) override {
    return true;
  }
  // Entry: a cell the terrain blocks refuses entry (7); every other cell
  // may be entered (0) until the object entry rules land.
  std::uint8_t foot_can_enter_with_facts(const Simulation& world, std::uint64_t,
                                         ::map::cell_grid::NativeCellIdentity cell,
                                         const locomotion::track_fresh::EntryMoverFacts&) const override;
  // A fresh track runs at full speed until the terrain speeds land.
  std::optional<util::native_x87::NativeF64Bits> fresh_track_target(const Simulation&, std::uint64_t, std::int32_t,
                                                                    track_arming::TrackCell) const override;
  void scatter_cell_objects(Simulation&, FrameInputs&, track_arming::TrackCell, movement::locomotor::MovementLayer,
                            std::optional<DriveCoord>, bool, bool) override {}
  void publish_fresh_track_target(Simulation& world, std::uint64_t id, std::int32_t, track_arming::TrackCell) override;
  // The world's foot entry over the cell's ground layer and its occupants.
  util::Result<std::uint8_t> foot_can_enter_ahead(Simulation& world, std::uint64_t id, track_arming::TrackCell cell,
                                                  std::uint8_t, std::int32_t) override;
  StepResult<std::uint8_t> foot_can_enter(const Simulation& world, std::uint64_t id, std::int32_t x, std::int32_t y,
                                          std::uint8_t, std::int32_t) override;
  void scatter_blocked_track_list(Simulation&, std::uint64_t, std::int32_t, std::int32_t) override {}
  bool is_crusher(const Simulation&, std::uint64_t) const override { return false; }
  StepResult<std::uint8_t> foot_can_enter(const Simulation&, std::uint64_t, foot_cell_process::Cell) const override {
    return {};
  }
  const movement::bump_crush::CrushHost& crush_host(const Simulation&) const override { return hosts_.cell_entry; }
  util::Result<bool> foot_can_reach_navigation_cell(Simulation&, std::uint64_t, const DriveCoord&) override {
    return true;
  }
  std::optional<std::int32_t> cell_passability(const Simulation&, std::uint64_t, movement::scatter_cell::CellXy,
                                               std::uint8_t) const override {
    return 0;
  }
  util::Result<std::int32_t> jumpjet_mover_can_enter(Simulation&, std::uint64_t,
                                                     locomotion::jumpjet_flight::CellXy) override {
    return 0;
  }
  util::Result<std::int32_t> aircraft_can_enter(Simulation&, std::uint64_t, aircraft_fire_location::CellXy) override {
    return 0;
  }
  util::Result<std::int32_t> tunnel_mover_can_enter(Simulation&, std::uint64_t, const DriveCoord&) override {
    return 0;
  }

 private:
  OpenHosts& hosts_;
};

// --- transports, docks and tunnels ---
class OpenTransportsAndDocks : public virtual roles::TransportsAndDocks {
 public:
  explicit OpenTransportsAndDocks(OpenHosts& hosts) : hosts_(hosts) {}

  StepResult<> powered_unit_arrival(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<bool> foot_per_cell_eaten(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  std::optional<std::int32_t> onyx_tunnel_index(const Simulation&, std::uint64_t) const override { return {}; }
  bool onyx_can_enter_tunnel(const Simulation&, std::uint64_t, std::uint64_t) const override { return false; }
  StepResult<bool> onyx_enter_tunnel(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t,
                                     intern::InternedId) override {
    return {};
  }
  void release_dock_contact(Simulation&, FrameInputs&, std::uint64_t) override {}
  std::optional<world_null_destination::Cell> nearby_wheel_cell(std::uint64_t,
                                                                rules::locomotor_type::MovementZone) override {
    return {};
  }
  bool repair_or_bunker_structure_at(world_null_destination::Cell, std::uint64_t) const override { return false; }
  bool is_carryall(std::uint64_t) const override { return false; }
  bool in_bunker(std::uint64_t) const override { return false; }
  movement::building_coordinate::DockHost& dock_host(Simulation&) override { return hosts_.docks; }
  StepResult<> board_passenger(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t, std::uint8_t) override {
    return {};
  }
  bool is_weapons_factory(const Simulation&, std::uint64_t) const override { return false; }
  std::optional<DriveCoord> building_dock_coordinate(const Simulation&, std::uint64_t, std::uint64_t) const override {
    return {};
  }
  std::uint8_t landing_direction(const Simulation&, const rules::ruleset::RuleSet&, std::uint64_t) const override {
    return {};
  }
  std::optional<NavTargetRef> nearest_friendly_airfield_cell(Simulation&, FrameInputs&, std::uint64_t) override {
    return {};
  }
  std::optional<std::uint64_t> find_docking_bay(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void queue_kill_cargo_passengers(Simulation&, const crash::KillCargoPassengers&) override {}

 private:
  OpenHosts& hosts_;
};

// --- the airborne, teleport, rocket and tunnel processes ---
class OpenLocomotorProcesses : public virtual roles::LocomotorProcesses {
 public:
  explicit OpenLocomotorProcesses(OpenHosts& hosts) : hosts_(hosts) {}

  void clear_ion_blast_lift(Simulation&, std::uint64_t) override {}
  bool navigation_should_be_on_bridge(const Simulation&, std::uint64_t,
                                      const foot_cell_process::WorldCoord&) const override {
    return false;
  }
  bool try_end_piggyback(std::uint64_t) override { return false; }
  void begin_drive_for_teleporter(std::uint64_t) override {}
  util::Result<bool> teleport_move_to(std::uint64_t, const DriveCoord&, bool) override { return {}; }
  bool fly_power_off(Simulation&, std::uint64_t) override { return false; }
  bool has_drop_pod(const Simulation&, std::uint64_t) const override { return false; }
  StepResult<> drop_pod_step(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void mark_piggyback_walk(Simulation&, std::uint64_t, bool) override {}
  bool warp_latched(const Simulation&, std::uint64_t) const override { return false; }
  // The air modules' questions.
  void foot_set_location(Simulation&, std::uint64_t, const DriveCoord&) override {}
  bool hunter_seeker_process(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  fly_process::HunterSeekerHeight hunter_seeker_height(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  DriveCoord random_direction_coord(Simulation&, std::int32_t, std::int32_t, std::int32_t) override { return {}; }
  void queue_flight_step_tail(Simulation&, std::uint64_t) override {}
  void set_location_marked(Simulation&, std::uint64_t, const movement::ground_pose::WorldCoord&) override {}
  void foot_neighbors_after_fly_landing(Simulation&, FrameInputs&, std::uint64_t) override {}
  void chrono_mark_occupation(Simulation&, std::uint64_t, bool) override {}
  void chrono_force_track(Simulation&, FrameInputs&, std::uint64_t, const DriveCoord&) override {}
  locomotion::teleport_process::TeleportHost& teleport_host(Simulation&, FrameInputs&) override {
    return hosts_.teleport;
  }
  void chrono_set_location_marked(Simulation&, std::uint64_t, std::int32_t, std::int32_t) override {}
  void queue_chrono_walk(Simulation&, const locomotion::teleport_chrono::ChronoOccupantWalk&) override {}
  void begin_chrono_sinking(Simulation&, FrameInputs&, std::uint64_t, bool) override {}
  // Tube and underground travel.
  bool tunnel_zone_context_covers(const Simulation&, std::uint32_t) const override { return false; }
  bool foot_should_be_on_bridge(const Simulation&, std::uint64_t) const override { return false; }

 private:
  OpenHosts& hosts_;
};

// --- cell searches and zones ---
class OpenCellSearches : public virtual roles::CellSearches {
 public:
  std::optional<occupancy::SpotCandidate> nearest_candidate(const Simulation&, std::uint64_t) override { return {}; }
  std::optional<std::uint64_t> first_ground_object(world_null_destination::Cell) const override { return {}; }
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
  std::optional<locomotion::jumpjet_flight::CellXy> jumpjet_nearby_passable_cell(const Simulation&, std::uint64_t,
                                                                                 locomotion::jumpjet_flight::CellXy,
                                                                                 std::optional<bool>) const override {
    return std::nullopt;
  }
  std::optional<locomotion::jumpjet_flight::CellXy> jumpjet_stop_search_cell(
      const Simulation&, std::uint64_t, locomotion::jumpjet_flight::CellXy) const override {
    return std::nullopt;
  }
  std::optional<aircraft_fire_location::CellXy> nearby_passable_cell(const Simulation&, std::uint64_t,
                                                                     aircraft_fire_location::CellXy) const override {
    return {};
  }
  std::optional<std::pair<std::int32_t, std::int32_t>> chrono_nearby_passable_cell(
      const Simulation&, std::int32_t, std::int32_t, std::uint32_t, locomotion::teleport_process::TypeMovement,
      bool) const override {
    return std::nullopt;
  }
  bool normal_reachable(const Simulation&, movement::tunnel_process::Cell,
                        movement::tunnel_process::Cell) const override {
    return false;
  }
  std::optional<std::int32_t> estimate_normal_zone_cost(const Simulation&, movement::tunnel_process::Cell,
                                                        movement::tunnel_process::Cell) const override {
    return {};
  }
  std::optional<movement::tunnel_process::Cell> nearby_surfacing_cell(const Simulation&, movement::tunnel_process::Cell,
                                                                      bool) override {
    return {};
  }
  std::optional<underground_travel::Cell> nearby_arrival_cell(const Simulation&, std::uint64_t, const DriveCoord&,
                                                              bool) override {
    return {};
  }
};

// --- the call follow-ups ---
class OpenFollowUps : public virtual roles::FollowUps {
 public:
  void queue_teardown(Simulation&, std::uint64_t, std::int32_t) override {}
  void queue_idle(std::uint64_t) override {}
  void queue_zone_drop(std::uint64_t) override {}
  void queue_null_destination_finish(std::uint64_t) override {}
  std::size_t follow_up_count() const override { return {}; }
  void set_infantry_null_destination(std::uint64_t) override {}
  void set_building_destination_none(std::uint64_t) override {}
  void queue_lift_release(std::uint64_t) override {}
  void queue_navigation_list(std::uint64_t, const NavTargetRef&) override {}
  void track_move_to(Simulation&, std::uint64_t, const DriveCoord&) override {}
  void append_failed_walk_tail(std::uint64_t, locomotion::walk_world::FailedWalkStage) override {}
  void queue_walk_null_destination(std::uint64_t) override {}
  void queue_fly_stop(std::uint64_t) override {}
  void queue_aircraft_destination(std::uint64_t, const std::optional<NavTargetRef>&) override {}
  void queue_power_off_completion(std::uint64_t) override {}
  void queue_fly_null_destination(std::uint64_t) override {}
  void queue_crash_detach_all(Simulation&, std::uint64_t) override {}
};

// --- display layers and trackers ---
class OpenDisplayLayers : public virtual roles::DisplayLayers {
 public:
  bool on_ground_display_layer(const game_entity::GameEntity&) const override { return true; }
  void recalc_track_cell(std::uint64_t) override {}
  void promote_playfield_membership(Simulation&, std::uint64_t) override {}
  std::optional<std::uint8_t> entity_display_layer(const Simulation&, std::uint64_t) const override { return {}; }
  std::uint8_t entity_layer(const Simulation&, std::uint64_t) const override { return {}; }
  void submit_entity_display(Simulation&, std::uint64_t) override {}
  void aircraft_tracker_remove(Simulation&, std::uint64_t) override {}
  void air_display_remove(Simulation&, std::uint64_t) override {}
  void crash_unmark_placement(Simulation&, std::uint64_t) override {}
};

// --- tiberium, visceroids and ice ---
class OpenTiberiumAndIce : public virtual roles::TiberiumAndIce {
 public:
  bool onyx_tiberium_damage_on(const FrameInputs&) const override { return false; }
  bool at_tiberium_height(const Simulation&, std::uint64_t) const override { return false; }
  std::optional<bool> tiberium_proof(const Simulation&, std::uint64_t, bool) const override { return {}; }
  std::optional<foot_cell_process::TiberiumDamage> tiberium_damage_under(const Simulation&, const FrameInputs&,
                                                                         std::uint64_t) const override {
    return {};
  }
  util::native_x87::NativeF64Bits transmogrify_chance(const Simulation&, const FrameInputs&,
                                                      std::uint64_t) const override {
    return {};
  }
  std::optional<std::string> visceroid_type(const FrameInputs&) const override { return {}; }
  StepResult<> spawn_visceroid(Simulation&, FrameInputs&, const foot_cell_process::WorldCoord&, const std::string&,
                               util::native_x87::NativeF64Bits) override {
    return {};
  }
  StepResult<bool> onyx_visceroid_merge(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  std::optional<bool> unit_arrival_ice_start(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void begin_ice_sinking(Simulation&, std::uint64_t) override {}
  void finish_explosion_ice(Simulation&, FrameInputs&, std::uint64_t) override {}
};

// --- object lifecycle ---
class OpenObjectLifecycle : public virtual roles::ObjectLifecycle {
 public:
  bool spawn_manager_has_launched(const Simulation&, std::uint64_t) override { return false; }
  void set_vehicle_crush(Simulation&, std::uint64_t) override {}
  void clear_at_rest(Simulation&, std::uint64_t) override {}
  void tilt_forward(Simulation&, std::uint64_t) override {}
  void free_all_captures(Simulation&, FrameInputs&, std::uint64_t) override {}
  void tilt_after_unit_crush(Simulation&, std::uint64_t) override {}
  void tilt_mech_forwards(Simulation&, std::uint64_t) override {}
  void clear_pending_head(Simulation&, std::uint64_t) override {}
  void set_admission_wait(Simulation&, std::uint64_t, std::uint32_t) override {}
  util::Result<void> free_slaves_retaining_storage(Simulation&, FrameInputs&, std::uint64_t,
                                                   std::optional<std::uint64_t>,
                                                   std::optional<intern::InternedId>) override {
    return {};
  }
};

// --- the world's movement wiring ---
class WorldMovementHosts : public virtual roles::MovementHosts {
 public:
  explicit WorldMovementHosts(OpenHosts& hosts) : hosts_(hosts) {}

  const pathfinding::passability::TerrainObjectCellIndex* terrain_objects(const Simulation&) override {
    return nullptr;
  }
  std::vector<track_marks::CellObject> cell_objects(const Simulation&, std::uint16_t, std::uint16_t,
                                                    bool) const override {
    return {};
  }
  const pathfinding::core::PathGrid* bridges() const override { return nullptr; }
  std::optional<foot_cell_process::Cell> foot_neighbor_position(const Simulation&, std::uint64_t) const override {
    return {};
  }
  foot_cell_process::Cell stored_foot_neighbor(const Simulation&, std::uint64_t) const override { return {}; }
  void store_foot_neighbor(Simulation&, std::uint64_t, foot_cell_process::Cell) override {}
  void adjust_foot_neighbor_source(Simulation&, foot_cell_process::Cell, std::uint8_t) override {}
  movement::per_cell::CellEntryHost& cell_entry(Simulation&) override { return hosts_.cell_entry; }
  std::optional<std::pair<std::int32_t, std::int32_t>> map_local_size(const Simulation&) const override { return {}; }
  infantry_arrival::InfantryArrivalServices& infantry_arrival_services(Simulation&) override {
    return hosts_.infantry_arrival;
  }
  bool alternate_scan() const override { return false; }
  world_scatter::ScatterServices& scatter(Simulation&) override { return hosts_.scatter; }
  const pathfinding::core::PathGrid* path_grid() const override { return hosts_.paths.grid(); }
  bool refresh_blocker_plane() override { return true; }
  const movement::foot_path::Code2ChainWorld* chain_world() const override { return &hosts_.chain_members; }
  const movement::foot_path::FootPathHost& foot_path_host() const override { return hosts_.paths; }
  const movement::foot_path::FootCoreSearchWorld& core_search_world() const override { return hosts_.paths; }
  std::optional<path_searches::OwnedKeyFacts> owned_key_facts(std::uint64_t) const override {
    return path_searches::OwnedKeyFacts{};
  }
  movement::foot_path::FootPathActions& foot_path_actions() override { return hosts_.paths; }
  movement::foot_path::FootStopWorld& stop_world() override { return hosts_.paths; }
  const movement_wiring::TrackSpeedNeighbours& track_speed_host() const override { return hosts_.speeds; }
  const movement_wiring::FootSpeedNeighbours& foot_speed_host() const override { return hosts_.speeds; }
  std::vector<std::uint64_t> track_followers(std::uint64_t) const override { return {}; }
  void count_batch_moved(Simulation&) override {}
  infantry_turn::InfantryTurnServices& infantry_turn_services(Simulation&) override { return hosts_.infantry_turn; }
  std::uint32_t scenario_init(const Simulation&) const override { return {}; }
  // Lift, drop and building entry.
  dropped_objects::DroppedObjectsServices& dropped_objects_services(Simulation&) override { return hosts_.dropped; }
  building_infiltration::BuildingInfiltrationServices& building_infiltration_services(Simulation&) override {
    return hosts_.entry;
  }

 private:
  OpenHosts& hosts_;
};

// Holds the hosts ahead of the roles that hand them out.
struct OpenHostsHolder {
  OpenHosts hosts;
};

// The movement's neighbours of a match: every role above; the follow-ups
// go to the match's call follow-up container.
class OpenMovementAnswers : private OpenHostsHolder,
                            public movement_wiring::MovementNeighbours,
                            public OpenMovementRadio,
                            public OpenMovementMissions,
                            public house::WorldMovementHouses,
                            public OpenMovementTriggers,
                            public OpenCratesAndOverlays,
                            public OpenWeaponsAndDamage,
                            public combat::fire_reach::WorldFireReach,
                            public OpenSoundsAndAnimations,
                            public OpenMovementExtensionModules,
                            public OpenSightAndDiscovery,
                            public OpenObjectEntry,
                            public OpenTransportsAndDocks,
                            public OpenLocomotorProcesses,
                            public OpenCellSearches,
                            public world::follow_ups::WorldFollowUps,
                            public OpenDisplayLayers,
                            public OpenTiberiumAndIce,
                            public OpenObjectLifecycle,
                            public world::lifecycle::WorldObjectRemoval,
                            public WorldMovementHosts {
 public:
  OpenMovementAnswers(Simulation& world, const rules::ruleset::RuleSet& rules,
                      world::follow_ups::CallFollowUps& follow_ups)
      : OpenHostsHolder{OpenHosts(world, rules)},
        OpenCratesAndOverlays(world, rules),
        WorldFireReach(rules),
        OpenSoundsAndAnimations(hosts),
        OpenObjectEntry(hosts),
        OpenTransportsAndDocks(hosts),
        OpenLocomotorProcesses(hosts),
        WorldFollowUps(follow_ups),
        WorldMovementHosts(hosts) {
    for (UninitThrough* through : {&hosts.infantry_arrival.uninit_through, &hosts.infantry_turn.uninit_through,
                                   &hosts.dropped.uninit_through, &hosts.entry.uninit_through}) {
      through->removal = this;
    }
    hosts.infantry_arrival.idle_through.missions = this;
    hosts.infantry_turn.idle_through.missions = this;
  }
  // The services point at this object.
  OpenMovementAnswers(const OpenMovementAnswers&) = delete;
  OpenMovementAnswers& operator=(const OpenMovementAnswers&) = delete;

 protected:
  movement_wiring::MovementNeighbours& removal_neighbours() override { return *this; }
};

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
  // Vision, shroud, fog, radiation and ore growth: the world holds no
  // radiation sites yet, so every deploy site is at level 0.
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

// --- weapon fire and delivery, damage, death and targeting ---
// Nothing reloads or sinks, and no target is anywhere. The fire visit is
// weapon fire's own (sim::combat::world_fire) and area damage the damage
// module's, both wired in match.cpp.
class OpenWeaponsDamage : public roles::WeaponsDamage {
 public:
  world::object_turn::CommitFlags commit_no_fire(Simulation& world, FrameInputs& inputs) override;
  void reload_techno_ammo(Simulation& world, std::uint64_t id) override;
  StepResult<> reload_unit_ammo(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  bool second_sinking_flag(const Simulation& world, std::uint64_t id) const override;
  StepResult<> sink_to_death(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  std::optional<Coord> target_coords(const Simulation& world, const FrameInputs& inputs,
                                     const combat::attack_target::TargetKind& target) override;
  std::optional<Coord> effect_target_coordinate(const Simulation& world, const FrameInputs& inputs,
                                                const combat::attack_target::TargetKind& target) override;
  Coord fire_coordinate(const Simulation& world, const FrameInputs& inputs, std::uint64_t source) override;
  std::optional<rules::sound_ini::SoundReference> per_shot_report(const Simulation& world, const FrameInputs& inputs,
                                                                  std::uint64_t source) override;
  std::vector<std::uint64_t> objects_targeting_in_logic_order(const Simulation& world, std::uint64_t id) const override;
  void assign_no_target(Simulation& world, std::uint64_t id) override;
  void record_loss(Simulation& world, std::uint64_t id) override;
  void stop_all_targeting_target(Simulation& world, std::uint64_t id) override;
  std::optional<std::uint32_t> spatial_threat_before_owner_change(Simulation& world, std::uint64_t id,
                                                                  intern::InternedId old_owner) override;
  void add_spatial_threat_at(Simulation& world, std::uint64_t id, intern::InternedId new_owner,
                             std::uint32_t cell) override;
};

// The combat commit's fire host: weapon fire runs through its own visit
// (world_fire, with its shot sink and emit lists), not through a receiver
// run, so the commit's fire visit finds no target and fires nothing.
// Answered by weapon fire once its visit commits through the receiver run.
class OpenWeaponFire final : public sim_combat_commit::WeaponFireHost {
 public:
  bool visit_without_target(const Simulation&, const sim_combat_commit::FireRequest&) const override { return true; }
  void visit_fire(Simulation&, combat::receiver_run::ReceiverRun&, sim_combat_commit::FireRequest,
                  const rules::ruleset::RuleSet&, const rules::overlay_types::OverlayTypeRegistry&,
                  sim_combat_commit::VisitEffects&, sim_combat_commit::UnderAttackList&) override {}
};

// The aircraft attack mission's attack-target queries are not built: no
// attack target is present, so the mission never asks for its distance or
// its coordinate, and those answer that it has no place. The rest is the
// world's (world_aircraft_attack). Answered by the attack-target queries.
class OpenAircraftAttack final : public world_aircraft_attack::WorldAircraftAttackAnswers {
 public:
  using WorldAircraftAttackAnswers::WorldAircraftAttackAnswers;
  bool target_present(const Simulation&, const combat::attack_target::TargetKind&) override { return false; }
  std::optional<std::int32_t> object_distance_to(const Simulation&, std::uint64_t,
                                                 const combat::attack_target::TargetKind&) override {
    return std::nullopt;
  }
  std::optional<DriveCoord> resolve_target_coords(const Simulation&,
                                                  const combat::attack_target::TargetKind&) override {
    return std::nullopt;
  }
};

// --- projectiles, animations and particles ---
// Nothing is drawn, spawned or sounded, and no logic member is an animation
// (projectiles answer for themselves: their store and flight are built). A
// detonation animation is weapon delivery's choice, handed to the explosion
// effects (wired in match.cpp).
class OpenAnimations : public roles::Animations {
 public:
  void steady_gattling_sound(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  std::optional<std::string> spawn_sinking_anim(Simulation& world, FrameInputs& inputs, std::int32_t x, std::int32_t y,
                                                std::int32_t z) override;
  StepResult<> emit_aircraft_trailer(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void aircraft_crash_smoke(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  world::frame_hosts::NonEntityKind non_entity_kind(const Simulation& world, std::uint64_t id) const override;
  void construct_laser(Simulation& world, FrameInputs& inputs, const world::strike_services::LaserBeam& beam) override;
  void spawn_anim(Simulation& world, FrameInputs& inputs, std::string_view name, const Coord& at) override;
  void prune_alpha_shapes(Simulation& world) override;
  StepResult<> local_anims(Simulation& world, FrameInputs& inputs) override;
  world::sim_frame_upkeep::WakeHost& wake_host(Simulation& world, FrameInputs& inputs) override;
};

// No nuke strikes until the superweapons take it over. The detonation is
// the detonation commit's (wired in match.cpp).
class OpenProjectileImpacts : public roles::ProjectileImpacts {
 public:
  void nuke_impact(Simulation& world, FrameInputs& inputs, const projectile::ProjectileNukeImpact& impact) override;
};

// --- vision, shroud, fog, radiation and ore growth ---
// No house discovers anything, no radiation is laid, nothing grows.
class OpenVision : public roles::Vision {
 public:
  void refresh_high_flying_sight(Simulation& world, std::uint64_t id) override;
  world::object_turn::CommitFlags apply_foot_radiation(Simulation& world, FrameInputs& inputs,
                                                       std::uint64_t id) override;
  bool discovery_is_noop(const Simulation& world, std::uint64_t id, std::uint16_t x, std::uint16_t y) const override;
  StepResult<> shroud(Simulation& world, FrameInputs& inputs) override;
  StepResult<> ore_growth(Simulation& world, FrameInputs& inputs) override;
  StepResult<> radiation(Simulation& world, FrameInputs& inputs) override;
  world::sim_frame_upkeep::FogHost& fog_host(Simulation& world, FrameInputs& inputs) override;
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

// --- deploys, production, super weapons, transports, special abilities,
// archive events, building power, control groups, extension modules,
// animations and lifecycle outputs (command effects) ---
// A command whose change one of them makes is refused and changes nothing.
class OpenCommandEffects final : public command::command_effects::PendingEffects {
 public:
  command::command_effects::Outcome apply(Simulation&, std::uint32_t, const command::Command&,
                                          command::command_effects::EffectOwner) override {
    return std::unexpected(command::command_effects::kRefused);
  }
};

// --- extension modules ---
// No module is loaded.
class OpenExtensionModules : public roles::ExtensionModules {
 public:
  bool modules_steer_projectiles(const Simulation& world) const override;
  bool modules_hold_movers(const Simulation& world) const override;
  bool modules_block_route_peek(const Simulation& world) const override;
  bool module_triggers_listen(const Simulation& world, std::uint32_t event) const override;
  bool listed_in_array_order(const Simulation& world, intern::InternedId house) const override;
  void raise_owner_change_event(Simulation& world, std::uint64_t id, bool old_owner_listed, bool mind_control) override;
};

// No module registers a decision: an incoming hit is never put to one.
class OpenIncomingDamageDecisions final : public combat::damage_incoming::IncomingDamageDecisions {
 public:
  bool decision_registered(const Simulation&, std::uint32_t) const override { return false; }
  std::optional<std::int64_t> decide(Simulation&, const combat::damage_incoming::IncomingQuestion&) override {
    return std::nullopt;
  }
};

// --- map substrate, terrain objects, walls, bridges and crates ---
// No crate, overlay change, ice or bridge deck. The land under a point is
// weapon delivery's (detonation_anim::land_at) and the terrain navigation
// step the navigation caches' (both wired in match.cpp).
class OpenMapSubstrate : public roles::MapSubstrate {
 public:
  bool crate_marked(const Simulation& world, std::int16_t x, std::int16_t y) const override;
  bool track_cell_recalc_clean(const Simulation& world, std::uint16_t x, std::uint16_t y) const override;
  std::optional<std::int32_t> bridge_deck_z(const Simulation& world, const Coord& at) const override;
  StepResult<> lighting(Simulation& world, FrameInputs& inputs) override;
  StepResult<> ice_growth(Simulation& world, FrameInputs& inputs) override;
  StepResult<> ice_solidify(Simulation& world, FrameInputs& inputs) override;
  StepResult<> crate_regen(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) override;
};

// The wall steps answered by the world's overlay grid, terrain objects and
// live overlay mark, with what the world does not hold yet: a building may
// enter any cell (as the placement check answers for buildings); the
// transient overlay objects of the load-object lifecycle are not kept (no
// overlay id is taken, nothing is constructed or finished); no wall is
// sold, no radio message or sight reveal is made. A wall outside
// ScenarioInit counts its cell clear to build, as the placement check does.
// The mark of an overlay that needs passability, a bridge stamp or a cell
// animation fails with an error (no wall does). None of it draws from the
// world's generators. The zones and paths of a cell a wall changes are
// repaired by the world's walls.
class OpenWalls final : public world::world_spawn::wall_world_host::WorldWalls {
 public:
  using Cell = world::world_spawn::wall_unlimbo::Cell;
  using WorldWalls::WorldWalls;
  util::Result<std::uint8_t> classify_entry(const Simulation&, std::uint64_t, Cell, std::uint32_t) const override {
    return std::uint8_t{0};
  }
  std::optional<std::uint64_t> take_overlay_id(Simulation&) override { return std::nullopt; }
  void construct_overlay(Simulation&, std::optional<std::uint64_t>, Cell) override {}
  void finish_unrevealed_survivor(Simulation&, std::optional<std::uint64_t>) override {}
  void finish_marked_overlay(Simulation&, std::optional<std::uint64_t>,
                             world::world_spawn::wall_unlimbo::MarkAnswer) override {}
  bool begin_wall_sale(Simulation&, Cell, intern::InternedId) override { return false; }
  void finish_wall_sale(Simulation&, Cell) override {}
  void transmit_to_contact(Simulation&, std::uint64_t, std::uint8_t) override {}
  void reveal_sight(Simulation&, std::uint64_t, Cell, std::uint16_t, bool) override {}

  bool wall_clear_to_build(const Simulation&, std::int32_t, std::int32_t) const override { return true; }
  util::Result<bool> passable(const Simulation&, map::cell_grid::NativeCellIdentity, std::uint8_t, bool) const override;
  util::Result<void> set_bridge_direction(Simulation&, map::cell_grid::NativeCellIdentity,
                                          map::bridge_facts::BridgeStampFamily, std::uint8_t) override;
  util::Result<std::uint64_t> spawn_cell_anim(Simulation&, map::cell_grid::NativeCellIdentity, std::string_view,
                                              map::overlay_mark::MarkCoord, map::overlay_mark::MarkCoord) override;
  void tint_cell_anim(Simulation&, std::uint64_t, rules::tiberium_type::TiberiumTypeId) override {}
};

// The missions' mind control does not take objects over for good yet: a
// permanent mind-control warhead takes nothing and its area damage runs.
// Answered by the mind control of the missions and controller managers.
class OpenPermanentMindControl final : public combat::onyx_warhead_effects::PermanentMindControl {
 public:
  bool apply(Simulation&, const rules::ruleset::RuleSet&, std::uint64_t, intern::InternedId) override { return false; }
};

// An abductor weapon takes no target yet: its shot deals its damage and its
// other effects as any shot does. Answered by the Onyx features' abduction,
// once the target's departure (its orders, team, captures, warp, spawns and
// slaves, plans, owner and limbo) and the transports' hold it enters are
// kept; `abduction::onyx_abduction_admits` already says whom it may take.
class OpenAbductions final : public combat::onyx_warhead_effects::Abductions {
 public:
  bool conduct(Simulation&, const rules::ruleset::RuleSet&, std::uint64_t, std::uint64_t,
               const rules::weapon_type::WeaponType&) override {
    return false;
  }
};

// A limbo launch's visuals: the particle systems are not kept, so a launched
// object has none to conceal and its launch goes on; the alpha light shapes
// belong to drawing, which places none. Neither draws from the generators.
class OpenLaunchVisuals final : public combat::limbo_launch::LaunchVisuals {
 public:
  bool conceal_particle_system(Simulation&, std::uint64_t) override { return true; }
  void unlimbo_alpha_shape(Simulation&, std::uint64_t) override {}
};

// No building holds occupants yet: nothing fills a building's occupant list
// before the garrisons of transports and docks enter occupants, and the
// occupants' leaving (module events, removal without exit, spatial threat,
// raid status) is theirs too. So no shot reaches an occupant.
class OpenGarrisonOccupants final : public combat::garrison_damage::GarrisonOccupants {
 public:
  std::vector<std::uint64_t> ids(const Simulation&, std::uint64_t) const override { return {}; }
  std::int32_t fire_index(const Simulation&, std::uint64_t) const override { return 0; }
  void set_fire_index(Simulation&, std::uint64_t, std::int32_t) override {}
  void remove_expired(Simulation&, std::uint64_t, std::uint64_t) override {}
  void garrison_left(Simulation&, std::uint64_t, std::uint64_t) override {}
  void remove_without_exit(Simulation&, std::uint64_t) override {}
  void refresh_spatial_threat(Simulation&, std::uint64_t) override {}
  void eval_raid_status(Simulation&, std::uint64_t) override {}
};

// The curtain's records and its search, both from the world: the objects'
// invulnerability records and the Onyx cell spread.
class OpenIronCurtainWorld final : public iron_curtain_world::WorldIronCurtain {
 public:
  std::vector<std::uint64_t> cell_spread_items(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                               const combat::combat_aoe::DetonationPoint& point,
                                               util::native_x87::NativeF64Bits spread) override {
    return combat::onyx_cell_spread::onyx_cell_spread_items(world, rules, point, spread);
  }
};

// What the EMP warhead asks beyond the entity store, the rules and the
// houses. Each answer names the subsystem that will give it:
// - docking: no object sits in a tank bunker;
// - extension modules: no immunity override;
// - production: no vehicle touches its weapons factory;
// - triggers: no event is raised;
// - Onyx features (techno destroy, deactivation, reactivation, spawn
//   managers): nothing is destroyed, deactivated or reactivated (a
//   reactivation queues nothing), no spawn manager is updated;
// - animations: no sparkle is spawned or released;
// - vision and power: every building is operational (state 1), a house's
//   power is not invalidated and its radar not marked;
// - building art: a building's special functions stay as they are;
// - special abilities: no temporal warp is released;
// - locomotion: no lifted target is released;
// - teams: no object leaves a team;
// - unit systems: no captures freed, no slaves suspended or resumed;
// - houses' under-attack warnings: none is given;
// - missions: no mission is queued;
// - the follow-up queue: nothing is run now (pending follow-ups wait for
//   the frame's next application; the EMP's own three are queued on the
//   world's list by the base).
// The neutral answers above over any base, which still has the follow-up
// queue to give; no object is invulnerable there.
template <class Base>
class NeutralEmp : public Base {
 public:
  using Base::Base;
  bool in_tank_bunker(const Simulation&, std::uint64_t) override { return false; }
  bool invulnerable(const Simulation&, std::uint64_t) override { return false; }
  std::optional<std::int32_t> module_immunity(const Simulation&, std::uint64_t) override { return std::nullopt; }
  bool war_factory_contact(const Simulation&, std::uint64_t) override { return false; }
  void raise_event(Simulation&, std::uint64_t, std::int32_t, std::optional<std::uint64_t>) override {}
  void destroy(Simulation&, const rules::ruleset::RuleSet&, std::uint64_t) override {}
  std::optional<std::uint64_t> spawn_sparkle(Simulation&, std::uint64_t, intern::InternedId,
                                             combat::onyx_emp::SparklePlace) override {
    return std::nullopt;
  }
  void release_sparkle(Simulation&, std::uint64_t) override {}
  std::int32_t building_operational_state(const Simulation&, std::uint64_t) override { return 1; }
  void run_follow_ups(Simulation&) override {}
  void invalidate_house_power(Simulation&, intern::InternedId) override {}
  void mark_radar_dirty(Simulation&, intern::InternedId) override {}
  void set_building_stuff_enabled(Simulation&, std::uint64_t, bool) override {}
  void temporal_release_if_warping(Simulation&, std::uint64_t) override {}
  void release_lifted_target(Simulation&, std::uint64_t) override {}
  void leave_team(Simulation&, std::uint64_t) override {}
  void deactivate_with_reselection(Simulation&, std::uint64_t) override {}
  void techno_deactivate(Simulation&, std::uint64_t) override {}
  bool techno_reactivate(Simulation&, std::uint64_t) override { return false; }
  void free_all_captures(Simulation&, std::uint64_t) override {}
  void update_spawn_manager(Simulation&, std::uint64_t, std::optional<std::uint64_t>) override {}
  void suspend_slaves(Simulation&, std::uint64_t) override {}
  void resume_slaves(Simulation&, std::uint64_t) override {}
  void submit_under_attack_warning(Simulation&, intern::InternedId, std::uint16_t, std::uint16_t,
                                   std::int32_t) override {}
  void notify_house_under_attack(Simulation&, std::uint64_t, intern::InternedId, std::int32_t) override {}
  void mission_queue_exact(Simulation&, std::uint64_t, std::optional<std::int32_t>, bool) override {}
};

// The match queues the EMP's own follow-ups on the world's list and asks
// the curtain for invulnerability.
class OpenOnyxEmp final : public NeutralEmp<combat::emp_recovery::QueuedEmpFollowUps> {
 public:
  using NeutralEmp::NeutralEmp;
  bool invulnerable(const Simulation& world, std::uint64_t id) override {
    return iron_curtain_world::invulnerable_now(world, id);
  }
};

// The animation store is not built: a placed explosion (its choice and
// draws made) shows nothing and draws nothing more. Answered by the
// animations' combat explosion spawn.
class OpenExplosionEffects final : public combat::detonation_anim::ExplosionEffects {
 public:
  void spawn(Simulation&, const combat::detonation_anim::PlacedEffect&) override {}
};

// --- animations (the sparkle an undeployed unit takes over) ---
// No animation store is kept, so no held sparkle has a type: the unit gets
// no sparkle name from the building.
class OpenSparkleTypes final : public combat::emp_undeploy::SparkleTypes {
 public:
  std::optional<std::string> type_name(const Simulation&, std::uint64_t) const override { return std::nullopt; }
};

// --- special abilities, base planning, houses' notices, extension modules,
// cloaking, production, lighting, the AI's repairs, slaves, Onyx features
// (vehicle deploys) ---
// What a deploy and an undeploy ask beyond the world's modules, as
// match::world_deploy forwards it. Each answer names its owner:
// - special abilities: every vehicle may deploy now;
// - map substrate (the cell facts of a building placement): the site check
//   reads the open cells of OpenBuildSite; nothing is flushed off a site;
// - base planning: no computer house keeps a base plan, so none is empty,
//   none can be recalculated and a deployed base is not recorded;
// - houses' notices: the refused-deploy notice is not given;
// - extension modules: no module vetoes a deploy or hears the conversion;
// - slaves, sounds and Onyx features: no slave manager, voice, bomb,
//   factory country or pulse state passes to the new object;
// - cloaking: a placed object's cloak is not set up;
// - production: the grand opening is not flagged, a sale refunds nothing
//   and no undeploy sale starts;
// - the AI's repairs: no building is marked;
// - lighting: no building light is kept to switch off;
// - buildings: no building carries the no-redeploy mark.
class OpenDeploy final {
 public:
  static bool can_deploy(const Simulation&, std::uint64_t) { return true; }
  static void flush_for_placement(Simulation&, const rules::object_type::ObjectType&, intern::InternedId,
                                  world::world_spawn::vehicle_deploy::Cell) {}
  static bool base_plan_empty(const Simulation&, intern::InternedId) { return false; }
  static bool preflight_recalc(const Simulation&, intern::InternedId) { return false; }
  static void base_deployed(Simulation&, intern::InternedId, world::world_spawn::vehicle_deploy::Cell, bool) {}
  static void refused_deploy_notice(Simulation&, intern::InternedId) {}
  static bool deploy_allowed(Simulation&, std::uint64_t) { return true; }
  static void raise_conversion_events(Simulation&, std::uint64_t, std::uint64_t) {}
  static void transfer_standing(Simulation&, std::uint64_t, std::uint64_t, bool) {}
  static void initialize_cloak(Simulation&, std::uint64_t) {}
  static void set_grand_opening(Simulation&) {}
  static void mark_ai_repairable(Simulation&, std::uint64_t) {}
  static std::int32_t techno_refund(const Simulation&, std::uint64_t) { return 0; }
  static bool leave_sell_back(Simulation&, std::uint64_t, std::uint8_t) { return false; }
  static void light_off(Simulation&, std::uint64_t) {}
  static bool no_redeploy(const Simulation&, std::uint64_t) { return false; }
};

// --- special abilities, the follow-up queue, Onyx features, harvesters,
// attach effects, lighting, locomotion (type conversions) ---
// What a live object's type change asks beyond the world's modules, as
// match::world_conversion forwards it. Each answer names its owner:
// - special abilities: no temporal link is cleared;
// - the follow-up queue: nothing is run now (pending follow-ups wait for
//   the frame's next application);
// - Onyx features: no auto-death list is kept to leave;
// - harvesters: the miner kind stays as it is;
// - attach effects: the self effect and the attached statistics stay;
// - lighting: no spotlight is kept to rebuild;
// - locomotion: a new jumpjet does not move to its own coordinate.
class OpenTypeConversion final {
 public:
  static void temporal_clear_linked_list(std::uint64_t) {}
  static void run_follow_ups() {}
  static void remove_from_auto_death(std::uint64_t) {}
  static void change_miner_type(std::uint64_t, const game_entity::type_conversion::ConversionTarget&) {}
  static void reset_attach_effects_for_type_change(std::uint64_t, intern::InternedId) {}
  static void rebuild_spotlight(std::uint64_t) {}
  static void jumpjet_move_to_own_coords(std::uint64_t) {}
};

// A crater reduces no tiberium (so it never asks for the follow-up that a
// reduction may ask for), and a follow-up would be recorded without fields.
// Answered by the tiberium placement and harvesting of the map substrate.
class OpenSmudgeNeighbours final : public combat::smudge_dispatch::SmudgeNeighbours {
 public:
  explicit OpenSmudgeNeighbours(world::follow_ups::CallFollowUps& follow_ups) : follow_ups_(follow_ups) {}
  std::optional<std::int32_t> reduce_tiberium(std::uint16_t, std::uint16_t, std::int32_t) override {
    return std::nullopt;
  }
  void queue_follow_up(std::int32_t) override {
    follow_ups_.push({world::follow_ups::CallFollowUpKind::CellChainReaction, world::follow_ups::payload::None{}});
  }

 private:
  world::follow_ups::CallFollowUps& follow_ups_;
};

// --- object lifecycle, spawning and pointer expiry ---
// The pass has no bookkeeping around its turns.
class OpenLifecycle : public virtual roles::Lifecycle {
 public:
  StepResult<> begin_pass(Simulation& world, FrameInputs& inputs) override;
  void end_pass(Simulation& world, FrameInputs& inputs) override;
  void mark_resting_after_pass(Simulation& world) override;
  void commit_pending_consequences(Simulation& world, FrameInputs& inputs,
                                   world::frame_hosts::LiveObjectPassOutcome& outcome) override;
  void promote_balloon_playfield_membership(Simulation& world, std::uint64_t id) override;
  void foot_set_location_marked(Simulation& world, std::uint64_t id, std::int32_t x, std::int32_t y,
                                std::int32_t z) override;
  void diagnostic_trace(Simulation& world, std::uint64_t id, intern::InternedId old_owner, intern::InternedId new_owner,
                        world::owner_change::Trace when) override;
  void lifecycle_output(Simulation& world, std::uint8_t kind, std::uint64_t value) override;
  void raise_ownership_changed(Simulation& world) override;
  void mark_captured(Simulation& world, std::uint64_t id) override;
  bool is_high_flying(const Simulation& world, std::uint64_t id) const override;
  void settle_foot_neighbor_cell(Simulation& world, std::uint64_t id) override;
};

// The lifecycle role of a match: the object lifecycle's own answers (the
// spawn latch, deferred deletion, the pass counters, a building's placement
// marks) with the open ones above.
class LifecycleAnswers : public OpenLifecycle,
                         public world::lifecycle::WorldLifecycle,
                         public world::lifecycle::WorldPlacementMarks {};

// --- radio, docking, transports, harvesters and aircraft ---
// No cargo is carried and no aircraft leaves the map.
class OpenRadio : public roles::Radio {
 public:
  void carryall_carry_cargo(Simulation& world, std::uint64_t id) override;
  bool remove_aircraft_off_map(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  std::size_t radio_slots(const Simulation& world, std::uint64_t id) const override;
  std::optional<std::uint64_t> radio_contact(const Simulation& world, std::uint64_t id,
                                             std::size_t slot) const override;
  void transmit_to_first_contact(Simulation& world, std::uint64_t building, std::uint32_t message) override;
  std::uint32_t transmit(Simulation& world, std::uint64_t from, std::uint64_t to, std::uint32_t message) override;
  void transmit_object_message(Simulation& world, std::uint64_t from, std::uint64_t to, std::uint32_t message) override;
  bool docked_at_dock_coord(const Simulation& world, std::uint64_t building, std::uint64_t contact) const override;
  bool has_tether_partner(const Simulation& world, std::uint64_t id) const override;
  void link_tethers(Simulation& world, std::uint64_t a, std::uint64_t b) override;
};

// --- special unit abilities ---
// No disguise, bomb or kamikaze acts. A parasite's turn is the parasite
// hold's (sim::combat::parasite::WorldParasiteHost, over the match).
class OpenSpecialAbilities : public roles::SpecialAbilities {
 public:
  StepResult<> update_unit_disguise(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  StepResult<> bomb_list(Simulation& world, FrameInputs& inputs) override;
  StepResult<> kamikaze(Simulation& world, FrameInputs& inputs) override;
  void clear_registered_jammers(Simulation& world, std::uint64_t id) override;
  void unjam_all(Simulation& world, std::uint64_t id) override;
  void bomb_defuse(Simulation& world, std::uint64_t id) override;
  void remove_building_gap(Simulation& world, std::uint64_t id) override;
  void reapply_building_gap_after_owner_change(Simulation& world, std::uint64_t id) override;
};

// --- Onyx extension features ---
// No firestorm burns and no tiberium heals.
class OpenOnyx : public roles::Onyx {
 public:
  void onyx_foot_firestorm(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void onyx_foot_tiberium_heal(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void onyx_kick_out_hospital_armory(Simulation& world, std::uint64_t id) override;
  bool onyx_prism_change_owner(Simulation& world, std::uint64_t id, intern::InternedId new_owner) override;
  void onyx_sensor_array_dispatch(Simulation& world, std::uint64_t id) override;
  void update_onyx_academy_membership(Simulation& world, std::uint64_t id, bool joining) override;
  bool is_onyx_prerequisite_alternate(const Simulation& world, std::uint64_t id) const override;
  void check_auto_death_owner_change(Simulation& world, std::uint64_t id, intern::InternedId new_owner) override;
  void helios_tracking_change_owner(Simulation& world, std::uint64_t id, intern::InternedId old_owner,
                                    intern::InternedId new_owner) override;
  void remove_old_owner_self_heal(Simulation& world, std::uint64_t id, intern::InternedId old_owner) override;
};

// --- player commands and the command queue ---
// Built: sim/command/due_commands.h. What its stop orders ask of others,
// each answer under its owner.
class OpenStopNeighbours : public command::StopNeighbours {
 public:
  // Locomotors and drive tracks: no flat-cell event hides an object.
  bool hidden_on_flat_cell_event(const Simulation&, std::uint64_t) const override { return false; }
  // The rule-set model: the switch is off, so a stop keeps a hold.
  bool stop_releases_held_locomotor(const rules::ruleset::RuleSet&) const override { return false; }
  // Missions, controller managers and unit systems: no spawn manager
  // launches children and no slave manager is kept.
  void clear_all_spawn_targets(Simulation&, std::uint64_t) override {}
  void reset_slave_manager(Simulation&, std::uint64_t) override {}
  // Radio, docking and transports: no passenger fires from an open-topped
  // transport on its own target.
  void open_topped_passengers_take_no_target(Simulation&, FrameInputs&, std::uint64_t) override {}
};

// What its orders ask of others, each answer under its owner.
class OpenOrderNeighbours : public command::OrderNeighbours {
 public:
  // Object flashes: a flash follows the local viewer, and the flash count is
  // kept in the hashed record, so no order flashes its object until the
  // viewer's flashes are kept apart from the shared state.
  void flash_object(Simulation&, std::uint64_t, std::int32_t) override {}
  // Radio, docking and transports: no passenger fires from an open-topped
  // transport on its own target.
  void open_topped_passengers_take_target(Simulation&, FrameInputs&, std::uint64_t,
                                          const std::optional<combat::attack_target::TargetKind>&) override {}
  // Navigation: objects keep no follow record, so a follow target is let go.
  void keep_follow_target(Simulation&, std::uint64_t,
                          const std::optional<combat::attack_target::TargetKind>&) override {}
  // Waypoint planning: no object walks a planning path and no path started
  // an order, so nothing is detached or acknowledged, a generated order is
  // not recognised, and a planning record is not taken.
  void planning_detach_actor(Simulation&, std::uint64_t) override {}
  void planning_acknowledge(Simulation&, std::uint64_t) override {}
  bool planning_acknowledge_generated(Simulation&, std::uint64_t) override { return false; }
  bool apply_planning_record(Simulation&, std::uint32_t, std::optional<std::int8_t>,
                             const std::array<std::uint8_t, 111>&) override {
    return false;
  }
};

// --- production and factories ---
// No factory works, and no object's type resolves (TypeFlags all false).
class OpenProduction : public roles::Production {
 public:
  StepResult<> factories(Simulation& world, FrameInputs& inputs) override;
  world::owner_change::TypeFlags type_flags(const Simulation& world, std::uint64_t id) const override;
  void remove_primary_factory(Simulation& world, std::uint64_t id) override;
  void enable_building_after_owner_change(Simulation& world, std::uint64_t id, intern::InternedId new_owner) override;
  void abandon_production(Simulation& world, std::uint64_t id) override;
  std::optional<std::uint8_t> factory_slot(const Simulation& world, std::uint64_t id) const override;
  void initialize_factory_primary(Simulation& world, std::uint64_t id, intern::InternedId new_owner) override;
  void grand_opening(Simulation& world, std::uint64_t id) override;
  std::optional<std::uint32_t> factory_category(const Simulation& world, std::uint64_t id) const override;
  void queue_factory_update(Simulation& world, intern::InternedId house, std::uint32_t category) override;
  void sell_after_owner_change(Simulation& world, std::uint64_t id) override;
};

// --- superweapons ---
// No lightning storm, and ion blasts find no terrain to push.
class OpenSuperweapons : public roles::Superweapons {
 public:
  StepResult<> lightning_storm(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) override;
  world::ion_blast::IonForceHost& ion_force_host(Simulation& world, FrameInputs& inputs) override;
};

// --- houses ---
// Answered by sim::house::WorldHouses.

// --- world draw-instance building ---
// Nobody reads the strike and event lists, so nothing is kept.
class OpenFrameEvents : public roles::FrameEvents {
 public:
  void append_strike(Simulation& world, const world::strike_services::Strike& strike) override;
  void append_event(Simulation& world, std::uint8_t kind, std::uint32_t value) override;
};

// --- movement pass ---
// Foot entry codes are not answered ahead (every admission runs serially), no batched approach is answered, and the
// ground lies at height 0.
class OpenMovementBatch : public roles::MovementBatch {
 public:
  std::optional<std::uint8_t> foot_entry_code(const Simulation& world, std::uint64_t id, std::int32_t x, std::int32_t y,
                                              std::uint8_t direction, std::int32_t height) const override;
  void answer_batched_approaches(Simulation& world, std::span<const std::uint64_t> refused) override;
  std::int32_t ground_surface_z_at(const Simulation& world, std::int32_t x, std::int32_t y) const override;
};

// --- team scripts and triggers (the frame's movie hold) ---
// No trigger movie plays, so nothing waits and no deferred work is kept.
class OpenTriggerMovie final : public world::frame_hosts::TriggerMovieHost {
 public:
  bool trigger_movie_waiting(const Simulation&) const override { return false; }
  void clear_movie_hold(Simulation&) override {}
  StepResult<> replay_deferred_trigger_work(Simulation&, FrameInputs&) override { return {}; }
};

// --- extension modules (the frame's module phase) ---
// No module is loaded: the phase does nothing.
class OpenModulePhase final : public world::frame_hosts::ModulePhaseHost {
 public:
  StepResult<> run_module_phase(Simulation&, FrameInputs&) override { return {}; }
};

// --- object lifecycle (the substrate's follow-up lists) ---
// No subsystem queues follow-ups, so none is ever pending.
class OpenFollowUpHost final : public world::frame_hosts::FollowUpHost {
 public:
  bool follow_ups_pending(const Simulation&) const override { return false; }
  StepResult<> apply_world_follow_ups(Simulation&, FrameInputs&) override { return {}; }
};

// --- projectiles and animations, houses (completion) ---
// No entity animation ticks and no end-of-match score is due. The overlays
// and navigation are finalized by the match.
class OpenCompletion : public world::frame_hosts::CompletionHost {
 public:
  void tick_entity_animations(Simulation&, const rules::ruleset::RuleSet&) override {}
  bool take_terminal_score(Simulation&, const rules::ruleset::RuleSet&) override { return false; }
};

}  // namespace sim::match::open_questions
