/*
 * Supplies inert answers to the questions a simulation frame asks of its neighbouring systems, so
 * that a frame can run with those systems absent. Queries return empty, zero, false or default
 * values, actions do nothing, and no method reads or changes the `Simulation` or `FrameInputs` it
 * is given. Where a caller needs a whole host object, a method hands out a reference to one of the
 * shared instances in the anonymous namespace. A few answers are true instead of false because
 * true is the quiet answer to that question.
 */
#include "sim/match/frame_open_questions.h"

#include "rules/ini_value.h"
#include "rules/sound_ini.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/ion_blast.h"
#include "sim/world/object_turn.h"
#include "sim/world/owner_change.h"
#include "sim/world/sim_frame_upkeep.h"
#include "sim/world/strike_services.h"
#include "sim/world/turn_helpers.h"

namespace sim::match::open_questions {

namespace {

// The wake step's world: every object is excluded from wakes.
class NeutralWakes final : public world::sim_frame_upkeep::WakeHost {
 public:
  // True is the inert answer here, as the question asks about exclusion; false would admit the
  // object to the wake step.
  bool excluded_from_wakes(const game_entity::GameEntity&) const override { return true; }
  std::optional<world::sim_frame_upkeep::WakeAnchor> wake_anchor_for(const game_entity::GameEntity&,
                                                                     std::uint32_t) const override {
    return std::nullopt;
  }
  // Reports success although no wake is created, so a caller sees no error to handle.
  std::expected<void, std::string> spawn_wake(const world::sim_frame_upkeep::WakePlacement&) override { return {}; }
  std::string_view wake_animation_name() const override { return {}; }
};

// The vision step's world: no grid and no owner.
class NeutralFog final : public world::sim_frame_upkeep::FogHost {
 public:
  void begin_sight_frame() override {}
  void mark_untracked_sight() override {}
  void mark_cleared_cells() override {}
  // A grid of 0 by 0 agrees with the empty owner list below: there are neither cells nor owners to
  // count.
  std::pair<std::uint16_t, std::uint16_t> grid_size() const override { return {0, 0}; }
  std::vector<world::sim_frame_upkeep::FogOwnerCounts> owner_counts() const override { return {}; }
};

// The ion blast's world: no terrain, so no cell is pushed or rocked.
class NeutralIonForces final : public world::ion_blast::IonForceHost {
 public:
  bool has_terrain_grid() const override { return false; }
  bool real_cell(std::int32_t, std::int32_t) const override { return false; }
  std::vector<std::uint64_t> occupants(std::int32_t, std::int32_t) const override { return {}; }
  std::int32_t world_z(std::uint64_t) const override { return 0; }
  // The one nonzero number among these answers. It moves nothing by itself, since `push` and
  // `rock` are empty and no cell has occupants.
  std::int32_t projected_radius(const world::ion_blast::IonBlast&, const Coord&) const override { return 256; }
  std::int8_t ripple_value(std::size_t) const override { return 0; }
  void push(std::uint64_t, std::int32_t) override {}
  bool has_loaded_voxel(intern::InternedId) const override { return false; }
  void rock(std::uint64_t, const world::ion_blast::IonBlast&, const Coord&, std::uint16_t) override {}
};

// The turn helpers' world: no terrain, each cell off the map and without occupants, and no
// missions, masters or sounds. Scatter requests and sound updates are dropped.
class NeutralTurnHelpers final : public world::turn_helpers::TurnHelpersHost {
 public:
  bool has_terrain_grid() const override { return false; }
  // Agrees with `has_terrain_grid`: without a grid, no cell can lie on the map, so the answer is
  // true for any coordinate.
  bool out_of_map(std::int32_t, std::int32_t) const override { return true; }
  std::vector<world::turn_helpers::Occupant> occupants(std::int32_t, std::int32_t) const override { return {}; }
  world::turn_helpers::BuildingLookup building(std::uint64_t) const override { return {}; }
  std::optional<std::uint32_t> effective_mission(std::uint64_t) const override { return std::nullopt; }
  bool onyx_plays() const override { return false; }
  std::optional<std::uint64_t> slave_master(std::uint64_t) const override { return std::nullopt; }
  // Refuses each pair of objects, so this host lets no walker into a deposit.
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

// Stateless: one instance serves every world.
NeutralWakes neutral_wakes;
// These instances have static lifetime, so references to them stay valid after the call that
// returned them. Adding a data member would make it shared between simulations.
NeutralFog neutral_fog;
NeutralIonForces neutral_ion_forces;
NeutralTurnHelpers neutral_helpers;

}  // namespace

// Exposes the instance through its interface, since the class itself is not visible outside this
// file. The caller borrows the reference and must not delete it.
world::turn_helpers::TurnHelpersHost& neutral_turn_helpers() { return neutral_helpers; }

// --- missions and unit AI ---

world::object_turn::SleeperAnswer NeutralMissions::visit_sleeper(Simulation&, FrameInputs&, std::uint64_t) {
  return {};
}

// The counterpart of `sleep_check`, which gives no saved check to finish; one that comes from
// elsewhere is ignored.
void NeutralMissions::finish_sleep_check(Simulation&, std::uint64_t, const world::object_turn::SavedSleepCheck&,
                                         std::optional<std::uint64_t>) {}

// A constant hash means two owner states always compare equal through it, whatever changed between
// them.
std::uint64_t NeutralMissions::owner_state_hash(const Simulation&, const FrameInputs&) const { return 0; }

void NeutralMissions::sleep_after_turn(Simulation&, std::uint64_t) {}

// Hands back default change flags without visiting the object, so no AI decision is taken for it
// here.
StepResult<world::object_turn::ChangeFlags> NeutralMissions::ai_visit(Simulation&, FrameInputs&, std::uint64_t) {
  return {};
}

// Answers that nothing is known to be steady, so this method never vouches for an object being
// unchanged.
bool NeutralMissions::steady_unchanged(const Simulation&, std::uint64_t) const { return false; }

void NeutralMissions::count_steady(Simulation&, world::object_turn::SteadyCount) {}

// Returns 0 for each object and records nothing, so the value tells neither objects nor frames
// apart.
std::uint64_t NeutralMissions::steady_check(Simulation&, std::uint64_t) { return 0; }

// An empty optional says that no check was saved, which is distinct from a saved check with
// default contents.
std::optional<world::object_turn::SavedSleepCheck> NeutralMissions::sleep_check(Simulation&, std::uint64_t,
                                                                                std::uint64_t) {
  return std::nullopt;
}

// The stage is not advanced, so anything driven by it stays where it was.
void NeutralMissions::stage_step(Simulation&, std::uint64_t) {}

void NeutralMissions::clear_foot_idle_entry_latch(Simulation&, std::uint64_t) {}

void NeutralMissions::foot_idle_scatter(Simulation&, std::uint64_t) {}

void NeutralMissions::unit_ai_clear_harvesting(Simulation&, std::uint64_t) {}

void NeutralMissions::unit_update_visceroid(Simulation&, FrameInputs&, std::uint64_t) {}

void NeutralMissions::wrap_drone_stage(Simulation&, std::uint64_t) {}

void NeutralMissions::object_ai_post_movement_promote(Simulation&, std::uint64_t) {}

void NeutralMissions::unit_ai_seek_repair(Simulation&, FrameInputs&, std::uint64_t) {}

void NeutralMissions::unit_ai_nudge_off_refinery_pad(Simulation&, FrameInputs&, std::uint64_t) {}

// Names no controller for any object, which fits the empty bodies of `free_unit` and the two
// clearing calls after it.
std::optional<std::uint64_t> NeutralMissions::mind_controller(const Simulation&, std::uint64_t) const {
  return std::nullopt;
}

void NeutralMissions::free_unit(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) {}

void NeutralMissions::clear_original_owner(Simulation&, std::uint64_t) {}

void NeutralMissions::clear_house_controller(Simulation&, std::uint64_t) {}

bool NeutralMissions::unit_deploying(const Simulation&, std::uint64_t) const { return false; }

void NeutralMissions::clear_target_through_authority(Simulation&, std::uint64_t) {}

// The destination stays as it was. Code that calls this and then reads the destination must not
// expect it to be empty.
void NeutralMissions::assign_null_destination(Simulation&, std::uint64_t) {}

void NeutralMissions::mark_target_changed(Simulation&, std::uint64_t) {}

bool NeutralMissions::weapons_factory_unloading(const Simulation&, std::uint64_t) const { return false; }

// The mission is neither queued here nor assigned by the next method, so the object keeps the one
// it has.
void NeutralMissions::mission_queue_exact(Simulation&, std::uint64_t, std::uint32_t, std::uint32_t) {}

void NeutralMissions::mission_assign_exact(Simulation&, std::uint64_t, std::uint32_t) {}

bool NeutralMissions::has_weapons_factory_contact(const Simulation&, std::uint64_t) const { return false; }

void NeutralMissions::enter_idle_mode(Simulation&, std::uint64_t) {}

// With no spawn manager reported, the empty `kill_all_spawns` below leaves no reported spawns
// behind.
bool NeutralMissions::has_spawn_manager(const Simulation&, std::uint64_t) const { return false; }

void NeutralMissions::kill_all_spawns(Simulation&, std::uint64_t) {}

// --- weapon fire and delivery, damage, death and targeting ---

world::object_turn::CommitFlags NeutralWeaponsDamage::commit_no_fire(Simulation&, FrameInputs&) { return {}; }

// Default commit flags come back and no shot is made. `commit_no_fire` gives the same flags, so
// the two paths look alike to a caller.
StepResult<world::object_turn::CommitFlags> NeutralWeaponsDamage::commit_fire_visit(Simulation&, FrameInputs&,
                                                                                    std::uint64_t) {
  return {};
}

void NeutralWeaponsDamage::reload_techno_ammo(Simulation&, std::uint64_t) {}

// The result is a default `StepResult` and the ammunition count is unchanged, so a unit that has
// run out stays out.
StepResult<> NeutralWeaponsDamage::reload_unit_ammo(Simulation&, FrameInputs&, std::uint64_t) { return {}; }

bool NeutralWeaponsDamage::second_sinking_flag(const Simulation&, std::uint64_t) const { return false; }

// Does not kill or remove the object, so a sinking unit remains in the world after this call.
StepResult<> NeutralWeaponsDamage::sink_to_death(Simulation&, FrameInputs&, std::uint64_t) { return {}; }

// An empty optional means that no coordinate is known, which a caller can tell apart from a real
// point on the map.
std::optional<Coord> NeutralWeaponsDamage::target_coords(const Simulation&, const FrameInputs&,
                                                         const combat::attack_target::TargetKind&) {
  return std::nullopt;
}

std::optional<Coord> NeutralWeaponsDamage::effect_target_coordinate(const Simulation&, const FrameInputs&,
                                                                    const combat::attack_target::TargetKind&) {
  return std::nullopt;
}

// The return type has no empty state, so a default `Coord` stands in. A caller cannot tell it from
// a real coordinate with the same values.
Coord NeutralWeaponsDamage::fire_coordinate(const Simulation&, const FrameInputs&, std::uint64_t) { return {}; }

// Returns false and harms nothing, whatever the damage, warhead or source passed in.
bool NeutralWeaponsDamage::apply_area_damage(Simulation&, FrameInputs&, const Coord&, std::int32_t, intern::InternedId,
                                             std::optional<std::uint64_t>) {
  return false;
}

std::optional<rules::sound_ini::SoundReference> NeutralWeaponsDamage::per_shot_report(const Simulation&,
                                                                                      const FrameInputs&,
                                                                                      std::uint64_t) {
  return std::nullopt;
}

// An empty list gives a caller that walks it nothing to retarget, in keeping with the empty
// `stop_all_targeting_target`.
std::vector<std::uint64_t> NeutralWeaponsDamage::objects_targeting_in_logic_order(const Simulation&,
                                                                                  std::uint64_t) const {
  return {};
}

// Leaves any target in place; the call does not clear it.
void NeutralWeaponsDamage::assign_no_target(Simulation&, std::uint64_t) {}

void NeutralWeaponsDamage::record_loss(Simulation&, std::uint64_t) {}

void NeutralWeaponsDamage::stop_all_targeting_target(Simulation&, std::uint64_t) {}

// Half of a pair: this reads the threat before an owner change and `add_spatial_threat_at` takes a
// value to add afterwards. With no value read and nothing added, threat totals stay as they are.
std::optional<std::uint32_t> NeutralWeaponsDamage::spatial_threat_before_owner_change(Simulation&, std::uint64_t,
                                                                                      intern::InternedId) {
  return std::nullopt;
}

void NeutralWeaponsDamage::add_spatial_threat_at(Simulation&, std::uint64_t, intern::InternedId, std::uint32_t) {}

// --- projectiles, animations and particles ---

void NeutralAnimations::steady_gattling_sound(Simulation&, FrameInputs&, std::uint64_t) {}

// The empty optional carries no text and says only that nothing came back; no animation is
// created.
std::optional<std::string> NeutralAnimations::spawn_sinking_anim(Simulation&, FrameInputs&, std::int32_t, std::int32_t,
                                                                 std::int32_t) {
  return std::nullopt;
}

StepResult<> NeutralAnimations::emit_aircraft_trailer(Simulation&, FrameInputs&, std::uint64_t) { return {}; }

void NeutralAnimations::aircraft_crash_smoke(Simulation&, FrameInputs&, std::uint64_t) {}

// Each id is classed as `Other`, so no caller learns of a more specific kind from this answer.
world::frame_hosts::NonEntityKind NeutralAnimations::non_entity_kind(const Simulation&, std::uint64_t) const {
  return world::frame_hosts::NonEntityKind::Other;
}

void NeutralAnimations::construct_laser(Simulation&, FrameInputs&, const world::strike_services::LaserBeam&) {}

// Success without an animation: the error channel of the Result is not used.
util::Result<void> NeutralAnimations::spawn_detonation_anim(Simulation&, FrameInputs&, intern::InternedId, std::int32_t,
                                                            const Coord&) {
  return {};
}

void NeutralAnimations::spawn_anim(Simulation&, FrameInputs&, std::string_view, const Coord&) {}

void NeutralAnimations::prune_alpha_shapes(Simulation&) {}

StepResult<> NeutralAnimations::local_anims(Simulation&, FrameInputs&) { return {}; }

// The same stateless host is returned for each simulation. It excludes all objects from wakes, so
// the wake step has no candidates.
world::sim_frame_upkeep::WakeHost& NeutralAnimations::wake_host(Simulation&, FrameInputs&) { return neutral_wakes; }

// --- vision, shroud, fog, radiation and ore growth ---

void NeutralVision::refresh_high_flying_sight(Simulation&, std::uint64_t) {}

// Default flags report no effect from radiation, and the unit's health is not touched.
world::object_turn::CommitFlags NeutralVision::apply_foot_radiation(Simulation&, FrameInputs&, std::uint64_t) {
  return {};
}

// True says that discovering the cell would change nothing, so a caller may skip it. False would
// claim there is work that the rest of this class does not do.
bool NeutralVision::discovery_is_noop(const Simulation&, std::uint64_t, std::uint16_t, std::uint16_t) const {
  return true;
}

StepResult<> NeutralVision::shroud(Simulation&, FrameInputs&) { return {}; }

StepResult<> NeutralVision::ore_growth(Simulation&, FrameInputs&) { return {}; }

StepResult<> NeutralVision::radiation(Simulation&, FrameInputs&) { return {}; }

// Lends the shared fog host, whose grid is empty and whose sight calls do nothing.
world::sim_frame_upkeep::FogHost& NeutralVision::fog_host(Simulation&, FrameInputs&) { return neutral_fog; }

void NeutralVision::remove_unit_sensors(Simulation&, std::uint64_t) {}

void NeutralVision::refresh_unit_sensors(Simulation&, std::uint64_t) {}

// Releasing and updating sight are both empty, so the pair stays balanced: nothing is added that a
// release would have to take back.
void NeutralVision::release_object_sight(Simulation&, std::uint64_t) {}

void NeutralVision::update_object_sight(Simulation&, std::uint64_t) {}

// --- team scripts and triggers ---

StepResult<> NeutralTriggers::dispatch_airborne_cell_tag_event(Simulation&, FrameInputs&, std::uint64_t) { return {}; }

// No trigger is evaluated, so conditions that have come true are not noticed by this step.
StepResult<> NeutralTriggers::trigger_poll(Simulation&, FrameInputs&) { return {}; }

StepResult<> NeutralTriggers::team_pass(Simulation&, FrameInputs&) { return {}; }

void NeutralTriggers::team_remove_member(Simulation&, std::uint64_t) {}

// --- extension modules ---

bool NeutralExtensionModules::modules_steer_projectiles(const Simulation&) const { return false; }

// Says that no module holds a mover back, so this answer places no extra limit on movement.
bool NeutralExtensionModules::modules_hold_movers(const Simulation&) const { return false; }

bool NeutralExtensionModules::modules_block_route_peek(const Simulation&) const { return false; }

bool NeutralExtensionModules::module_triggers_listen(const Simulation&, std::uint32_t) const { return false; }

bool NeutralExtensionModules::listed_in_array_order(const Simulation&, intern::InternedId) const { return false; }

// The event is dropped, and no listener hears of the owner change through this call.
void NeutralExtensionModules::raise_owner_change_event(Simulation&, std::uint64_t, bool, bool) {}

// --- map substrate, terrain objects, walls, bridges and crates ---

bool NeutralMapSubstrate::crate_marked(const Simulation&, std::int16_t, std::int16_t) const { return false; }

// True marks the track cell as needing no recalculation. It is the opposite value from
// `crate_marked`, yet both mean that there is nothing to do.
bool NeutralMapSubstrate::track_cell_recalc_clean(const Simulation&, std::uint16_t, std::uint16_t) const {
  return true;
}

// Gives the same land value for each coordinate, so callers see uniform ground.
std::int32_t NeutralMapSubstrate::land_at(const Simulation&, const Coord&) const { return 0; }

// An empty optional denies that a deck exists; a height of 0 would instead describe a deck at
// ground level.
std::optional<std::int32_t> NeutralMapSubstrate::bridge_deck_z(const Simulation&, const Coord&) const {
  return std::nullopt;
}

StepResult<> NeutralMapSubstrate::lighting(Simulation&, FrameInputs&) { return {}; }

StepResult<> NeutralMapSubstrate::ice_growth(Simulation&, FrameInputs&) { return {}; }

StepResult<> NeutralMapSubstrate::ice_solidify(Simulation&, FrameInputs&) { return {}; }

StepResult<> NeutralMapSubstrate::terrain_navigation(Simulation&, FrameInputs&) { return {}; }

// The `FrameCompletion` is left as it came in, so nothing is reported from this step.
StepResult<> NeutralMapSubstrate::crate_regen(Simulation&, FrameInputs&, FrameCompletion&) { return {}; }

// --- object lifecycle, spawning and pointer expiry ---

StepResult<> NeutralLifecycle::begin_pass(Simulation&, FrameInputs&) { return {}; }

void NeutralLifecycle::end_pass(Simulation&, FrameInputs&) {}

void NeutralLifecycle::mark_resting_after_pass(Simulation&) {}

// Default counters are returned on each call, so differences between two readings are zero even if
// objects were processed in between.
world::frame_hosts::PassCounters NeutralLifecycle::pass_counters(const Simulation&) const { return {}; }

// The pass outcome is passed by reference and may be filled in by the callee; here it keeps what
// the caller put in it.
void NeutralLifecycle::commit_pending_consequences(Simulation&, FrameInputs&,
                                                   world::frame_hosts::LiveObjectPassOutcome&) {}

// Reports that nothing was spawned during the pass, so a caller that repeats while this is true
// stops at once.
bool NeutralLifecycle::take_spawned_during_pass(Simulation&) { return false; }

void NeutralLifecycle::promote_balloon_playfield_membership(Simulation&, std::uint64_t) {}

void NeutralLifecycle::foot_set_location_marked(Simulation&, std::uint64_t, std::int32_t, std::int32_t, std::int32_t) {}

// The request is discarded, not kept for later, so the object is not deleted as a result of this
// call.
void NeutralLifecycle::queue_deletion(Simulation&, std::uint8_t, std::uint64_t) {}

void NeutralLifecycle::diagnostic_trace(Simulation&, std::uint64_t, intern::InternedId, intern::InternedId,
                                        world::owner_change::Trace) {}

void NeutralLifecycle::lifecycle_output(Simulation&, std::uint8_t, std::uint64_t) {}

void NeutralLifecycle::unmark_entity_remove(Simulation&, std::uint64_t) {}

void NeutralLifecycle::begin_mark_entity_put(Simulation&, std::uint64_t) {}

// With a count of 0, a loop over the cells never reaches `mark_building_cell_put`, and the empty
// put calls on either side have nothing to complete.
std::size_t NeutralLifecycle::building_cells(const Simulation&, std::uint64_t) const { return 0; }

void NeutralLifecycle::mark_building_cell_put(Simulation&, std::uint64_t, std::size_t) {}

void NeutralLifecycle::finish_building_put(Simulation&, std::uint64_t) {}

void NeutralLifecycle::raise_ownership_changed(Simulation&) {}

void NeutralLifecycle::mark_captured(Simulation&, std::uint64_t) {}

bool NeutralLifecycle::is_high_flying(const Simulation&, std::uint64_t) const { return false; }

void NeutralLifecycle::settle_foot_neighbor_cell(Simulation&, std::uint64_t) {}

// --- radio, docking, transports, harvesters and aircraft ---

void NeutralRadio::carryall_carry_cargo(Simulation&, std::uint64_t) {}

// False says that the aircraft was not removed, so the caller may go on using the object.
bool NeutralRadio::remove_aircraft_off_map(Simulation&, FrameInputs&, std::uint64_t) { return false; }

// Zero slots agrees with `radio_contact`, which finds nobody at any index.
std::size_t NeutralRadio::radio_slots(const Simulation&, std::uint64_t) const { return 0; }

std::optional<std::uint64_t> NeutralRadio::radio_contact(const Simulation&, std::uint64_t, std::size_t) const {
  return std::nullopt;
}

void NeutralRadio::transmit_to_first_contact(Simulation&, std::uint64_t, std::uint32_t) {}

// The reply is 0 for each message and receiver. Nothing is delivered, so 0 must not be read as an
// answer from the other object.
std::uint32_t NeutralRadio::transmit(Simulation&, std::uint64_t, std::uint64_t, std::uint32_t) { return 0; }

void NeutralRadio::transmit_object_message(Simulation&, std::uint64_t, std::uint64_t, std::uint32_t) {}

bool NeutralRadio::docked_at_dock_coord(const Simulation&, std::uint64_t, std::uint64_t) const { return false; }

bool NeutralRadio::has_tether_partner(const Simulation&, std::uint64_t) const { return false; }

// Links nothing, and `has_tether_partner` above goes on answering false after the call.
void NeutralRadio::link_tethers(Simulation&, std::uint64_t, std::uint64_t) {}

// --- special unit abilities ---

void NeutralSpecialAbilities::foot_pending_entry_and_parasite(Simulation&, FrameInputs&, std::uint64_t, bool) {}

// The disguise keeps its present state, whether it is on or off.
StepResult<> NeutralSpecialAbilities::update_unit_disguise(Simulation&, FrameInputs&, std::uint64_t) { return {}; }

StepResult<> NeutralSpecialAbilities::bomb_list(Simulation&, FrameInputs&) { return {}; }

StepResult<> NeutralSpecialAbilities::kamikaze(Simulation&, FrameInputs&) { return {}; }

void NeutralSpecialAbilities::clear_registered_jammers(Simulation&, std::uint64_t) {}

void NeutralSpecialAbilities::unjam_all(Simulation&, std::uint64_t) {}

void NeutralSpecialAbilities::bomb_defuse(Simulation&, std::uint64_t) {}

// Removal and the later reapplication around an owner change are both empty, so the gap is the
// same after the pair as before it.
void NeutralSpecialAbilities::remove_building_gap(Simulation&, std::uint64_t) {}

void NeutralSpecialAbilities::reapply_building_gap_after_owner_change(Simulation&, std::uint64_t) {}

// --- Onyx extension features ---

void NeutralOnyx::onyx_foot_firestorm(Simulation&, FrameInputs&, std::uint64_t) {}

void NeutralOnyx::onyx_foot_tiberium_heal(Simulation&, FrameInputs&, std::uint64_t) {}

void NeutralOnyx::onyx_kick_out_hospital_armory(Simulation&, std::uint64_t) {}

// Returns false without changing the owner, so the caller is told that this path did not handle
// the change.
bool NeutralOnyx::onyx_prism_change_owner(Simulation&, std::uint64_t, intern::InternedId) { return false; }

void NeutralOnyx::onyx_sensor_array_dispatch(Simulation&, std::uint64_t) {}

void NeutralOnyx::update_onyx_academy_membership(Simulation&, std::uint64_t, bool) {}

// No object counts as an alternate, so this answer never satisfies a prerequisite.
bool NeutralOnyx::is_onyx_prerequisite_alternate(const Simulation&, std::uint64_t) const { return false; }

void NeutralOnyx::check_auto_death_owner_change(Simulation&, std::uint64_t, intern::InternedId) {}

void NeutralOnyx::helios_tracking_change_owner(Simulation&, std::uint64_t, intern::InternedId, intern::InternedId) {}

void NeutralOnyx::remove_old_owner_self_heal(Simulation&, std::uint64_t, intern::InternedId) {}

// --- player commands and the command queue ---

StepResult<> NeutralCommands::session_commands(Simulation&, FrameInputs&, const SessionCommandArgs&, FrameCompletion&) {
  return {};
}

// Commands are neither admitted nor consumed, and the completion record is not written, so the
// arguments remain as the caller supplied them.
StepResult<> NeutralCommands::admit_commands(Simulation&, FrameInputs&, const SessionCommandArgs&, FrameCompletion&) {
  return {};
}

void NeutralCommands::clear_planning_token(Simulation&, std::uint64_t) {}

// --- production and factories ---

StepResult<> NeutralProduction::factories(Simulation&, FrameInputs&) { return {}; }

// Default type flags are given for each object, so the type's real traits do not show through this
// call.
world::owner_change::TypeFlags NeutralProduction::type_flags(const Simulation&, std::uint64_t) const { return {}; }

void NeutralProduction::remove_primary_factory(Simulation&, std::uint64_t) {}

void NeutralProduction::enable_building_after_owner_change(Simulation&, std::uint64_t, intern::InternedId) {}

void NeutralProduction::abandon_production(Simulation&, std::uint64_t) {}

// Empty instead of slot 0, because 0 could be taken for a real slot index.
std::optional<std::uint8_t> NeutralProduction::factory_slot(const Simulation&, std::uint64_t) const {
  return std::nullopt;
}

void NeutralProduction::initialize_factory_primary(Simulation&, std::uint64_t, intern::InternedId) {}

void NeutralProduction::grand_opening(Simulation&, std::uint64_t) {}

// No category is known for any object, so a caller has nothing to hand to `queue_factory_update`
// from here.
std::optional<std::uint32_t> NeutralProduction::factory_category(const Simulation&, std::uint64_t) const {
  return std::nullopt;
}

void NeutralProduction::queue_factory_update(Simulation&, intern::InternedId, std::uint32_t) {}

void NeutralProduction::sell_after_owner_change(Simulation&, std::uint64_t) {}

// --- superweapons ---

StepResult<> NeutralSuperweapons::lightning_storm(Simulation&, FrameInputs&, FrameCompletion&) { return {}; }

// Lends the host that reports no terrain and no occupants, so a blast run against it finds nothing
// to push or rock.
world::ion_blast::IonForceHost& NeutralSuperweapons::ion_force_host(Simulation&, FrameInputs&) {
  return neutral_ion_forces;
}

// --- houses ---

rules::ini_value::Rgb NeutralHouses::house_colour(const Simulation&, const FrameInputs&, intern::InternedId) const {
  return {};
}

std::optional<intern::InternedId> NeutralHouses::local_view(const Simulation&) const { return std::nullopt; }

// No house is the current player, and `is_human` is false for each of them, so the two answers do
// not contradict one another.
std::optional<intern::InternedId> NeutralHouses::native_current_player(const Simulation&) const { return std::nullopt; }

bool NeutralHouses::is_human(const Simulation&, intern::InternedId) const { return false; }

void NeutralHouses::remove_display_production_to(Simulation&, std::uint64_t, intern::InternedId) {}

void NeutralHouses::flush_bounty_display(Simulation&, std::uint64_t) {}

void NeutralHouses::request_tech_tree_recheck(Simulation&, intern::InternedId) {}

void NeutralHouses::produce_cash_on_owner_change(Simulation&, std::uint64_t, intern::InternedId) {}

void NeutralHouses::remove_build_const_from_owner(Simulation&, std::uint64_t, intern::InternedId) {}

void NeutralHouses::leave_house_base_lists(Simulation&, std::uint64_t, intern::InternedId) {}

// True although nothing is begun, unlike the false that most yes-or-no questions get here. The
// matching finish call is empty, so taking that path has no effect in this class.
bool NeutralHouses::begin_house_removed_from_game(Simulation&, std::uint64_t, intern::InternedId) { return true; }

void NeutralHouses::finish_house_removed_from_game(Simulation&, std::uint64_t, intern::InternedId) {}

void NeutralHouses::house_added_to_game(Simulation&, std::uint64_t, intern::InternedId) {}

// The cost of 0 pairs with the empty `add_score`: no points arise and none are recorded.
std::int32_t NeutralHouses::cost_of(const Simulation&, std::uint64_t, intern::InternedId) const { return 0; }

void NeutralHouses::add_score(Simulation&, intern::InternedId, std::int32_t) {}

void NeutralHouses::transfer_registration(Simulation&, std::uint64_t, intern::InternedId, intern::InternedId) {}

bool NeutralHouses::dont_score(const Simulation&, std::uint64_t) const { return false; }

void NeutralHouses::count_kill(Simulation&, intern::InternedId, bool) {}

void NeutralHouses::move_house_base_tracking(Simulation&, std::uint64_t, intern::InternedId, intern::InternedId) {}

void NeutralHouses::set_lost_building(Simulation&, intern::InternedId, std::optional<std::uint64_t>) {}

// `set_lost_building` stores nothing, so a building set there is not found again here.
std::optional<std::uint64_t> NeutralHouses::lost_building(const Simulation&, intern::InternedId) const {
  return std::nullopt;
}

// Factory and dock counts ignore both positive and negative changes, so no count can drift or fall
// below zero through these calls.
void NeutralHouses::adjust_factories(Simulation&, intern::InternedId, std::uint8_t, std::int32_t) {}

void NeutralHouses::adjust_airport_docks(Simulation&, intern::InternedId, std::int32_t) {}

void NeutralHouses::set_owned_by_current_house(Simulation&, std::uint64_t, bool) {}

void NeutralHouses::append_build_const_order(Simulation&, intern::InternedId, std::uint64_t) {}

void NeutralHouses::recalculate_house_base_geometry(Simulation&, intern::InternedId) {}

void NeutralHouses::append_base_membership(Simulation&, intern::InternedId, std::uint64_t) {}

void NeutralHouses::set_tech_recheck(Simulation&, intern::InternedId) {}

// --- world draw-instance building ---

void NeutralFrameEvents::append_strike(Simulation&, const world::strike_services::Strike&) {}

void NeutralFrameEvents::append_event(Simulation&, std::uint8_t, std::uint32_t) {}

// --- movement pass ---

std::optional<std::uint8_t> NeutralMovementBatch::foot_entry_code(const Simulation&, std::uint64_t, std::int32_t,
                                                                  std::int32_t, std::uint8_t, std::int32_t) const {
  // Empty means that no entry code is known. This differs from a code of 0, which the walk host's
  // `infantry_can_enter` uses for a cell that can be entered.
  return std::nullopt;
}

// The span is neither read nor kept, so it needs to stay valid only during the call.
void NeutralMovementBatch::answer_batched_approaches(Simulation&, std::span<const std::uint64_t>) {}

// The ground lies flat at 0 for each point, so height differences taken from this answer are
// always zero.
std::int32_t NeutralMovementBatch::ground_surface_z_at(const Simulation&, std::int32_t, std::int32_t) const {
  return 0;
}

}  // namespace sim::match::open_questions
