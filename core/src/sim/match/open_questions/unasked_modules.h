#pragma once

// The open answers of modules no production step asks yet.

#include <array>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/combat/damage_incoming.h"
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
#include "sim/components/components.h"
#include "sim/components/shield_receive.h"
#include "sim/game_entity/sinking.h"
#include "sim/house/build_site.h"
#include "sim/house/world_houses.h"
#include "sim/lifecycle/fatal_lifecycle_stage.h"
#include "sim/lifecycle/lifecycle_roles.h"
#include "sim/locomotion/foot_speed.h"
#include "sim/match/path_answers.h"
#include "sim/match/world_aircraft_attack.h"
#include "sim/match/world_attach_effects.h"
#include "sim/match/world_crush.h"
#include "sim/match/world_overlays.h"
#include "sim/match/world_trigger_explosion.h"
#include "sim/movement/factory_exit.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/movement/foot_path.h"
#include "sim/movement/infantry_jumpjet_destination.h"
#include "sim/movement/nav_list.h"
#include "sim/movement/post_move_plan.h"
#include "sim/movement/track_host.h"
#include "sim/movement/track_speed.h"
#include "sim/movement/turret.h"
#include "sim/object_pass/infantry_turn.h"
#include "sim/pathfinding/find_nearby_cell.h"
#include "sim/roles/crates_and_overlays.h"
#include "sim/roles/forward.h"
#include "sim/roles/houses.h"
#include "sim/roles/sight_and_discovery.h"
#include "sim/roles/sounds_and_animations.h"
#include "sim/roles/tiberium_and_ice.h"
#include "sim/roles/transports_and_docks.h"
#include "sim/roles/triggers.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/session/native_identity.h"
#include "sim/strikes/follow_ups/world_follow_ups.h"
#include "sim/strikes/sim_combat_commit.h"
#include "sim/strikes/trigger_chrono.h"
#include "sim/strikes/voxel_anim_visit.h"
#include "sim/terrain/ore_growth_drivers.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/load_animations.h"
#include "sim/world/sim_frame_upkeep.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/vehicle_deploy.h"
#include "sim/world/world_spawn/wall_unlimbo.h"
#include "sim/world_movers/cliff_collapse.h"
#include "sim/world_movers/object_falling.h"
#include "sim/world_movers/track_marks.h"
#include "sim/world_movers/world_scatter.h"

namespace sim::match::open_questions {

using components::DriveCoord;
using components::NavTargetRef;
using roles::Coord;
using world::Simulation;
using world::frame_hosts::StepResult;
using world::frame_inputs::FrameInputs;
namespace frame_hosts = world::frame_hosts;
namespace sim_combat_commit = world::sim_combat_commit;
namespace sim_frame_upkeep = world::sim_frame_upkeep;
namespace track_marks = world::track_marks;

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
// Nothing is drawn, sounded, damaged or grown: no wall or overlay stands
// anywhere, no place is water and the deck lies at height 0. A piece's id,
// its place among the logic objects and its removal are the world's
// (world_voxel_anims).
class OpenVoxelAnims : public world::voxel_anim_visit::VoxelAnimServices {
 public:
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

// --- cell searches (the nearby-cell searches' candidate tests) ---
// The searches are built, but the cell searches still answer nothing, so no
// production step runs them: no cell is accepted.
class OpenFootEntry final : public pathfinding::find_nearby_cell::FootEntry {
 public:
  bool accepts(pathfinding::find_nearby_cell::Cell, std::uint8_t) const override { return false; }
};
class OpenPassableCandidates final : public pathfinding::find_nearby_cell::PassableCandidates {
 public:
  bool passes(pathfinding::find_nearby_cell::Cell, std::int32_t) const override { return false; }
};

// --- map substrate (the tiberium operations of the ore-growth drivers) ---
// The tiberium operations are not built: nothing grows or spreads, and no
// cell admits new ore.
class OpenOreOperations final : public ore_growth::OreOperations {
 public:
  util::Result<void> place_tiberium(std::uint16_t, std::uint16_t, std::uint8_t) override { return {}; }
  util::Result<void> offer_spread_cell(std::uint8_t, std::uint16_t, std::uint16_t, std::int32_t) override { return {}; }
  util::Result<void> rebuild_spread_queue(std::uint8_t) override { return {}; }
  bool admit_new_tiberium_target(std::int32_t, std::int32_t) const override { return false; }
  util::Result<void> spread_tiberium(std::uint16_t, std::uint16_t) override { return {}; }
};

}  // namespace sim::match::open_questions
