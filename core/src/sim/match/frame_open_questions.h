#pragma once

// The open questions of the object pass, the logic steps and the strike
// steps: for each role whose owner is not built yet, its neutral answer,
// under the owner that will answer it. Each answer draws nothing from the
// world's generators and changes nothing, so a world built over them plays
// as one where those owners have nothing to do. Tests derive from an answer
// to override the questions they watch.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sim/roles/animations.h"
#include "sim/roles/commands.h"
#include "sim/roles/extension_modules.h"
#include "sim/roles/frame_events.h"
#include "sim/roles/houses.h"
#include "sim/roles/lifecycle.h"
#include "sim/roles/map_substrate.h"
#include "sim/roles/missions.h"
#include "sim/roles/movement_batch.h"
#include "sim/roles/onyx.h"
#include "sim/roles/production.h"
#include "sim/roles/radio.h"
#include "sim/roles/special_abilities.h"
#include "sim/roles/superweapons.h"
#include "sim/roles/triggers.h"
#include "sim/roles/vision.h"
#include "sim/roles/weapons_damage.h"

namespace sim::world::turn_helpers {
class TurnHelpersHost;
}

namespace sim::match::open_questions {

using roles::Coord;
using roles::FrameCompletion;
using roles::FrameInputs;
using roles::SessionCommandArgs;
using roles::Simulation;
using roles::StepResult;

// --- missions and unit AI ---
// Every object is awake, never steady, and its AI changes nothing.
class NeutralMissions : public roles::Missions {
 public:
  world::object_turn::SleeperAnswer visit_sleeper(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void finish_sleep_check(Simulation& world, std::uint64_t id, const world::object_turn::SavedSleepCheck& check,
                          std::optional<std::uint64_t> owner_hash) override;
  std::uint64_t owner_state_hash(const Simulation& world, const FrameInputs& inputs) const override;
  void sleep_after_turn(Simulation& world, std::uint64_t id) override;
  StepResult<world::object_turn::ChangeFlags> ai_visit(Simulation& world, FrameInputs& inputs,
                                                       std::uint64_t id) override;
  bool steady_unchanged(const Simulation& world, std::uint64_t id) const override;
  void count_steady(Simulation& world, world::object_turn::SteadyCount count) override;
  std::uint64_t steady_check(Simulation& world, std::uint64_t id) override;
  std::optional<world::object_turn::SavedSleepCheck> sleep_check(Simulation& world, std::uint64_t id,
                                                                 std::uint64_t steady) override;
  void stage_step(Simulation& world, std::uint64_t id) override;
  void clear_foot_idle_entry_latch(Simulation& world, std::uint64_t id) override;
  void foot_idle_scatter(Simulation& world, std::uint64_t id) override;
  void unit_ai_clear_harvesting(Simulation& world, std::uint64_t id) override;
  void unit_update_visceroid(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void wrap_drone_stage(Simulation& world, std::uint64_t id) override;
  void object_ai_post_movement_promote(Simulation& world, std::uint64_t id) override;
  void unit_ai_seek_repair(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void unit_ai_nudge_off_refinery_pad(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
};

// --- weapon fire and delivery, damage, death and targeting ---
// Nothing fires, reloads, sinks or is damaged, and no target is anywhere.
class NeutralWeaponsDamage : public roles::WeaponsDamage {
 public:
  world::object_turn::CommitFlags commit_no_fire(Simulation& world, FrameInputs& inputs) override;
  StepResult<world::object_turn::CommitFlags> commit_fire_visit(Simulation& world, FrameInputs& inputs,
                                                                std::uint64_t id) override;
  void reload_techno_ammo(Simulation& world, std::uint64_t id) override;
  StepResult<> reload_unit_ammo(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  bool second_sinking_flag(const Simulation& world, std::uint64_t id) const override;
  StepResult<> sink_to_death(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  std::optional<Coord> target_coords(const Simulation& world, const FrameInputs& inputs,
                                     const combat::attack_target::TargetKind& target) override;
  std::optional<Coord> effect_target_coordinate(const Simulation& world, const FrameInputs& inputs,
                                                const combat::attack_target::TargetKind& target) override;
  Coord fire_coordinate(const Simulation& world, const FrameInputs& inputs, std::uint64_t source) override;
  bool apply_area_damage(Simulation& world, FrameInputs& inputs, const Coord& at, std::int32_t damage,
                         intern::InternedId warhead, std::optional<std::uint64_t> attacker) override;
  std::optional<rules::sound_ini::SoundReference> per_shot_report(const Simulation& world, const FrameInputs& inputs,
                                                                  std::uint64_t source) override;
};

// --- projectiles, animations and particles ---
// Nothing is drawn, spawned or sounded, and no logic member is a projectile or an animation.
class NeutralAnimations : public roles::Animations {
 public:
  void steady_gattling_sound(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  std::optional<std::string> spawn_sinking_anim(Simulation& world, FrameInputs& inputs, std::int32_t x, std::int32_t y,
                                                std::int32_t z) override;
  StepResult<> emit_aircraft_trailer(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void aircraft_crash_smoke(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  world::frame_hosts::NonEntityKind non_entity_kind(const Simulation& world, std::uint64_t id) const override;
  void construct_laser(Simulation& world, FrameInputs& inputs, const world::strike_services::LaserBeam& beam) override;
  util::Result<void> spawn_detonation_anim(Simulation& world, FrameInputs& inputs, intern::InternedId warhead,
                                           std::int32_t damage, const Coord& at) override;
  void spawn_anim(Simulation& world, FrameInputs& inputs, std::string_view name, const Coord& at) override;
  void prune_alpha_shapes(Simulation& world) override;
  StepResult<> local_anims(Simulation& world, FrameInputs& inputs) override;
  world::sim_frame_upkeep::WakeHost& wake_host(Simulation& world, FrameInputs& inputs) override;
};

// --- vision, shroud, fog, radiation and ore growth ---
// No house discovers anything, no radiation is laid, nothing grows.
class NeutralVision : public roles::Vision {
 public:
  void refresh_high_flying_sight(Simulation& world, std::uint64_t id) override;
  world::object_turn::CommitFlags apply_foot_radiation(Simulation& world, FrameInputs& inputs,
                                                       std::uint64_t id) override;
  bool discovery_is_noop(const Simulation& world, std::uint64_t id, std::uint16_t x, std::uint16_t y) const override;
  StepResult<> shroud(Simulation& world, FrameInputs& inputs) override;
  StepResult<> ore_growth(Simulation& world, FrameInputs& inputs) override;
  StepResult<> radiation(Simulation& world, FrameInputs& inputs) override;
  world::sim_frame_upkeep::FogHost& fog_host(Simulation& world, FrameInputs& inputs) override;
};

// --- team scripts and triggers ---
// No tag, trigger or team acts.
class NeutralTriggers : public roles::Triggers {
 public:
  StepResult<> dispatch_airborne_cell_tag_event(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  StepResult<> trigger_poll(Simulation& world, FrameInputs& inputs) override;
  StepResult<> team_pass(Simulation& world, FrameInputs& inputs) override;
};

// --- extension modules ---
// No module is loaded.
class NeutralExtensionModules : public roles::ExtensionModules {
 public:
  bool modules_steer_projectiles(const Simulation& world) const override;
  bool modules_hold_movers(const Simulation& world) const override;
  bool modules_block_route_peek(const Simulation& world) const override;
};

// --- map substrate, terrain objects, walls, bridges and crates ---
// No crate, overlay change, ice or bridge deck.
class NeutralMapSubstrate : public roles::MapSubstrate {
 public:
  bool crate_marked(const Simulation& world, std::int16_t x, std::int16_t y) const override;
  bool track_cell_recalc_clean(const Simulation& world, std::uint16_t x, std::uint16_t y) const override;
  std::int32_t land_at(const Simulation& world, const Coord& at) const override;
  std::optional<std::int32_t> bridge_deck_z(const Simulation& world, const Coord& at) const override;
  StepResult<> lighting(Simulation& world, FrameInputs& inputs) override;
  StepResult<> ice_growth(Simulation& world, FrameInputs& inputs) override;
  StepResult<> ice_solidify(Simulation& world, FrameInputs& inputs) override;
  StepResult<> terrain_navigation(Simulation& world, FrameInputs& inputs) override;
  StepResult<> crate_regen(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) override;
};

// --- object lifecycle, spawning and pointer expiry ---
// The pass has no bookkeeping around its turns, nothing spawns and nothing is queued for deletion.
class NeutralLifecycle : public roles::Lifecycle {
 public:
  StepResult<> begin_pass(Simulation& world, FrameInputs& inputs) override;
  void end_pass(Simulation& world, FrameInputs& inputs) override;
  void mark_resting_after_pass(Simulation& world) override;
  world::frame_hosts::PassCounters pass_counters(const Simulation& world) const override;
  void commit_pending_consequences(Simulation& world, FrameInputs& inputs,
                                   world::frame_hosts::LiveObjectPassOutcome& outcome) override;
  bool take_spawned_during_pass(Simulation& world) override;
  void promote_balloon_playfield_membership(Simulation& world, std::uint64_t id) override;
  void foot_set_location_marked(Simulation& world, std::uint64_t id, std::int32_t x, std::int32_t y,
                                std::int32_t z) override;
  void queue_deletion(Simulation& world, std::uint8_t kind, std::uint64_t id) override;
};

// --- radio, docking, transports, harvesters and aircraft ---
// No cargo is carried and no aircraft leaves the map.
class NeutralRadio : public roles::Radio {
 public:
  void carryall_carry_cargo(Simulation& world, std::uint64_t id) override;
  bool remove_aircraft_off_map(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
};

// --- special unit abilities ---
// No entry, parasite, disguise, bomb or kamikaze acts.
class NeutralSpecialAbilities : public roles::SpecialAbilities {
 public:
  void foot_pending_entry_and_parasite(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                       bool row_flag) override;
  StepResult<> update_unit_disguise(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  StepResult<> bomb_list(Simulation& world, FrameInputs& inputs) override;
  StepResult<> kamikaze(Simulation& world, FrameInputs& inputs) override;
};

// --- Onyx extension features ---
// No firestorm burns and no tiberium heals.
class NeutralOnyx : public roles::Onyx {
 public:
  void onyx_foot_firestorm(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void onyx_foot_tiberium_heal(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
};

// --- player commands and the command queue ---
// No command is applied or admitted.
class NeutralCommands : public roles::Commands {
 public:
  StepResult<> session_commands(Simulation& world, FrameInputs& inputs, const SessionCommandArgs& session,
                                FrameCompletion& completion) override;
  StepResult<> admit_commands(Simulation& world, FrameInputs& inputs, const SessionCommandArgs& session,
                              FrameCompletion& completion) override;
};

// --- production and factories ---
// No factory works.
class NeutralProduction : public roles::Production {
 public:
  StepResult<> factories(Simulation& world, FrameInputs& inputs) override;
};

// --- superweapons ---
// No lightning storm, and ion blasts find no terrain to push.
class NeutralSuperweapons : public roles::Superweapons {
 public:
  StepResult<> lightning_storm(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) override;
  world::ion_blast::IonForceHost& ion_force_host(Simulation& world, FrameInputs& inputs) override;
};

// --- houses ---
// Every house draws in black.
class NeutralHouses : public roles::Houses {
 public:
  rules::ini_value::Rgb house_colour(const Simulation& world, const FrameInputs& inputs,
                                     intern::InternedId house) const override;
};

// --- world draw-instance building ---
// Nobody reads the strike and event lists, so nothing is kept.
class NeutralFrameEvents : public roles::FrameEvents {
 public:
  void append_strike(Simulation& world, const world::strike_services::Strike& strike) override;
  void append_event(Simulation& world, std::uint8_t kind, std::uint32_t value) override;
};

// --- movement pass ---
// Foot entry codes are not answered ahead (every admission runs serially), no batched approach is answered, and the
// ground lies at height 0.
class NeutralMovementBatch : public roles::MovementBatch {
 public:
  std::optional<std::uint8_t> foot_entry_code(const Simulation& world, std::uint64_t id, std::int32_t x, std::int32_t y,
                                              std::uint8_t direction, std::int32_t height) const override;
  void answer_batched_approaches(Simulation& world, std::span<const std::uint64_t> refused) override;
  std::int32_t ground_surface_z_at(const Simulation& world, std::int32_t x, std::int32_t y) const override;
};

// --- movement pass (turn helpers) ---
// The turn helpers' world: no terrain grid, every cell off the map, no
// occupant, building, mission, master or sound.
world::turn_helpers::TurnHelpersHost& neutral_turn_helpers();

}  // namespace sim::match::open_questions
