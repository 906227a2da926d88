#pragma once

// The open answers of the frame's late stages, the bridges and the cliffs.

#include <optional>
#include <span>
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
#include "sim/command/stop_neighbours.h"
#include "sim/game_entity/sinking.h"
#include "sim/house/world_houses.h"
#include "sim/lifecycle/fatal_lifecycle_stage.h"
#include "sim/lifecycle/lifecycle_roles.h"
#include "sim/match/path_answers.h"
#include "sim/match/world_aircraft_attack.h"
#include "sim/match/world_attach_effects.h"
#include "sim/match/world_crush.h"
#include "sim/match/world_overlays.h"
#include "sim/match/world_trigger_explosion.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/movement/infantry_jumpjet_destination.h"
#include "sim/object_pass/infantry_turn.h"
#include "sim/pathfinding/core.h"
#include "sim/roles/crates_and_overlays.h"
#include "sim/roles/houses.h"
#include "sim/roles/sight_and_discovery.h"
#include "sim/roles/tiberium_and_ice.h"
#include "sim/roles/transports_and_docks.h"
#include "sim/roles/triggers.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/strikes/follow_ups/world_follow_ups.h"
#include "sim/strikes/sim_combat_commit.h"
#include "sim/strikes/voxel_anim_visit.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/load_animations.h"
#include "sim/world/world_spawn/vehicle_deploy.h"
#include "sim/world/world_spawn/wall_unlimbo.h"
#include "sim/world_movers/cliff_collapse.h"
#include "sim/world_movers/object_falling.h"
#include "sim/world_movers/track_marks.h"
#include "sim/world_movers/world_scatter.h"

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
  void issue_generated_frame_commands(Simulation&, std::vector<world::frame_completion::EncodedCommand>) override {}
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

}  // namespace sim::match::open_questions
