/*
 * Gives neutral answers to questions put by the simulation's frame, object and movement steps.
 * Void calls leave the world as it was, queries answer with a fixed value without looking up the
 * id they are given, and steps return a default-constructed result. A few methods depart from
 * this: dropped-object uninit runs the real teardown, the ion force host is built around the world
 * passed in, and the wall methods return errors. Paired methods agree with each other, so a query
 * never reports something that its matching action did not do. Replacing one half of such a pair
 * means checking the other.
 */
#include "sim/match/open_questions.h"

#include "map/authored_overlay.h"
#include "rules/ini_value.h"
#include "rules/sound_ini.h"
#include "sim/lifecycle/targeting.h"
#include "sim/lifecycle/uninit.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/object_pass/object_entry/world_foot_entry.h"
#include "sim/object_pass/object_turn.h"
#include "sim/object_pass/owner_change.h"
#include "sim/object_pass/turn_helpers.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/strikes/ion_blast.h"
#include "sim/strikes/strike_services.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/sim_frame_upkeep.h"
#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::match::open_questions {

// The handle is the native id itself, cast to unsigned; nothing is allocated or recorded. Id 7
// gives handle 7, a second request for id 7 gives the same handle again, and -1 would become
// 4294967295. Handles from here are therefore neither unique nor proof that an animation exists.
util::Result<map::authored_overlay::CellAnimHandle> OpenLoadAnimations::construct_overlay_cell_anim(
    Simulation&, std::int32_t native_id, const map::authored_overlay::CellAnimRequest&,
    const map::resolved_terrain::grid::ResolvedTerrainGrid&) {
  return map::authored_overlay::CellAnimHandle{static_cast<std::uint32_t>(native_id)};
}
// Ignoring the handle is consistent with the constructor above, which creates nothing that could
// be tinted.
void OpenLoadAnimations::tint_overlay_cell_anim(Simulation&, map::authored_overlay::CellAnimHandle,
                                                rules::tiberium_type::TiberiumTypeId) {}
// For a void result, the empty braces are the success state, so the caller sees a completed spawn
// although no animation was added.
util::Result<void> OpenLoadAnimations::spawn_terrain_anim(
    Simulation&, std::int32_t, intern::InternedId, const map::resolved_terrain::terrain_cell::TerrainTileAnimation&) {
  return {};
}

// The result tells whether the id was stored on entry, not how the teardown went.
StepResult<bool> OpenDroppedObjects::uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  // Must be read before the teardown, which can take the object out of the store; asked
  // afterwards, an object that was present could be reported as absent. The teardown runs in
  // either case, even for an id that is not stored.
  const bool stored = world.substrate.store.contains(id);
  uninit_through(world, inputs, id);
  return stored;
}

namespace {

// The wake step's world: every object is excluded from wakes.
class OpenWakes final : public world::sim_frame_upkeep::WakeHost {
 public:
  // The entity is not inspected. The remaining overrides agree with this answer: there is no
  // anchor, and a spawn request succeeds without placing anything.
  bool excluded_from_wakes(const game_entity::GameEntity&) const override { return true; }
  std::optional<world::sim_frame_upkeep::WakeAnchor> wake_anchor_for(const game_entity::GameEntity&,
                                                                     std::uint32_t) const override {
    return std::nullopt;
  }
  util::Result<> spawn_wake(const world::sim_frame_upkeep::WakePlacement&) override { return {}; }
  // An empty view has length zero and a null data pointer, so it must be read through its length
  // and not as a C string.
  std::string_view wake_animation_name() const override { return {}; }
};

// Stateless: one instance serves every world.
OpenWakes open_wakes;

}  // namespace

// --- missions and unit AI ---

world::object_turn::SleeperAnswer OpenMissions::visit_sleeper(Simulation&, FrameInputs&, std::uint64_t) { return {}; }

// Matches sleep_check below, which never hands out a saved check that would have to be finished.
void OpenMissions::finish_sleep_check(Simulation&, std::uint64_t, const world::object_turn::SavedSleepCheck&,
                                      std::optional<std::uint64_t>) {}

// A constant hash means that two readings compare equal whatever happened to the owner in between,
// so equality here says nothing about the owner's state.
std::uint64_t OpenMissions::owner_state_hash(const Simulation&, const FrameInputs&) const { return 0; }

void OpenMissions::sleep_after_turn(Simulation&, std::uint64_t) {}

// No object is ever reported as unchanged, so this answer gives no ground for skipping an object's
// work. It is independent of the constant hash above, which on its own would suggest that nothing
// changed.
bool OpenMissions::steady_unchanged(const Simulation&, std::uint64_t) const { return false; }

void OpenMissions::count_steady(Simulation&, world::object_turn::SteadyCount) {}

std::uint64_t OpenMissions::steady_check(Simulation&, std::uint64_t) { return 0; }

// An absent value means that there is no check to carry over to the end of the turn.
std::optional<world::object_turn::SavedSleepCheck> OpenMissions::sleep_check(Simulation&, std::uint64_t,
                                                                             std::uint64_t) {
  return std::nullopt;
}

void OpenMissions::foot_idle_scatter(Simulation&, std::uint64_t) {}

void OpenMissions::unit_ai_clear_harvesting(Simulation&, std::uint64_t) {}

void OpenMissions::unit_update_visceroid(Simulation&, FrameInputs&, std::uint64_t) {}

void OpenMissions::wrap_drone_stage(Simulation&, std::uint64_t) {}

void OpenMissions::unit_ai_seek_repair(Simulation&, FrameInputs&, std::uint64_t) {}

void OpenMissions::unit_ai_nudge_off_refinery_pad(Simulation&, FrameInputs&, std::uint64_t) {}

// Absence is expressed by the empty optional and not by id 0, which a caller could take for an
// object.
std::optional<std::uint64_t> OpenMissions::mind_controller(const Simulation&, std::uint64_t) const {
  return std::nullopt;
}

void OpenMissions::free_unit(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) {}

void OpenMissions::clear_original_owner(Simulation&, std::uint64_t) {}

void OpenMissions::clear_house_controller(Simulation&, std::uint64_t) {}

// This and the next three predicates answer without a lookup, so an id that is not stored gets
// false as well instead of an error.
bool OpenMissions::unit_deploying(const Simulation&, std::uint64_t) const { return false; }

bool OpenMissions::weapons_factory_unloading(const Simulation&, std::uint64_t) const { return false; }

bool OpenMissions::has_weapons_factory_contact(const Simulation&, std::uint64_t) const { return false; }

// Agrees with the two spawn actions below: with no manager reported, there are no spawns for them
// to kill or retarget.
bool OpenMissions::has_spawn_manager(const Simulation&, std::uint64_t) const { return false; }

void OpenMissions::kill_all_spawns(Simulation&, std::uint64_t) {}

void OpenMissions::clear_all_spawn_targets(Simulation&, std::uint64_t) {}

// --- weapon fire and delivery, damage, death and targeting ---

world::object_turn::CommitFlags OpenWeaponsDamage::commit_no_fire(Simulation&, FrameInputs&) { return {}; }

void OpenWeaponsDamage::reload_techno_ammo(Simulation&, std::uint64_t) {}

StepResult<> OpenWeaponsDamage::reload_unit_ammo(Simulation&, FrameInputs&, std::uint64_t) { return {}; }

bool OpenWeaponsDamage::second_sinking_flag(const Simulation&, std::uint64_t) const { return false; }

// The object stays in the store; a caller must not assume that its id is gone after this returns.
StepResult<> OpenWeaponsDamage::sink_to_death(Simulation&, FrameInputs&, std::uint64_t) { return {}; }

// An empty optional says that there is no coordinate, which differs from a coordinate at the
// origin. The target kind is not examined, so this and the effect lookup below give the same
// answer for every target.
std::optional<Coord> OpenWeaponsDamage::target_coords(const Simulation&, const FrameInputs&,
                                                      const combat::attack_target::TargetKind&) {
  return std::nullopt;
}

std::optional<Coord> OpenWeaponsDamage::effect_target_coordinate(const Simulation&, const FrameInputs&,
                                                                 const combat::attack_target::TargetKind&) {
  return std::nullopt;
}

// This signature cannot express absence, unlike the two target lookups above, so the answer is a
// value-initialised Coord that looks like any other position.
Coord OpenWeaponsDamage::fire_coordinate(const Simulation&, const FrameInputs&, std::uint64_t) { return {}; }

std::optional<rules::sound_ini::SoundReference> OpenWeaponsDamage::per_shot_report(const Simulation&,
                                                                                   const FrameInputs&, std::uint64_t) {
  return std::nullopt;
}

// The list is returned by value and is empty, so a loop over it runs zero times and any required
// order holds trivially.
std::vector<std::uint64_t> OpenWeaponsDamage::objects_targeting_in_logic_order(const Simulation&, std::uint64_t) const {
  return {};
}

void OpenWeaponsDamage::assign_no_target(Simulation&, std::uint64_t) {}

void OpenWeaponsDamage::record_loss(Simulation&, std::uint64_t) {}

// Empty is not the same as a threat of 0. The matching add call takes a plain number, so a caller
// has to test this result before passing it on.
std::optional<std::uint32_t> OpenWeaponsDamage::spatial_threat_before_owner_change(Simulation&, std::uint64_t,
                                                                                   intern::InternedId) {
  return std::nullopt;
}

void OpenWeaponsDamage::add_spatial_threat_at(Simulation&, std::uint64_t, intern::InternedId, std::uint32_t) {}

// --- projectiles, animations and particles ---

void OpenProjectileImpacts::nuke_impact(Simulation&, FrameInputs&, const projectile::ProjectileNukeImpact&) {}

void OpenAnimations::steady_gattling_sound(Simulation&, FrameInputs&, std::uint64_t) {}

// No name is returned because no animation was made; an empty string would still count as a
// present value.
std::optional<std::string> OpenAnimations::spawn_sinking_anim(Simulation&, FrameInputs&, std::int32_t, std::int32_t,
                                                              std::int32_t) {
  return std::nullopt;
}

StepResult<> OpenAnimations::emit_aircraft_trailer(Simulation&, FrameInputs&, std::uint64_t) { return {}; }

void OpenAnimations::aircraft_crash_smoke(Simulation&, FrameInputs&, std::uint64_t) {}

// Every id gets the same kind, including one that does belong to an entity, since the store is not
// consulted.
world::frame_hosts::NonEntityKind OpenAnimations::non_entity_kind(const Simulation&, std::uint64_t) const {
  return world::frame_hosts::NonEntityKind::Other;
}

void OpenAnimations::construct_laser(Simulation&, FrameInputs&, const world::strike_services::LaserBeam&) {}

void OpenAnimations::spawn_anim(Simulation&, FrameInputs&, std::string_view, const Coord&) {}

void OpenAnimations::prune_alpha_shapes(Simulation&) {}

StepResult<> OpenAnimations::local_anims(Simulation&, FrameInputs&) { return {}; }

// The reference points to an object with static storage, so it outlives every world and frame.
// Sharing it works only while the class has no fields: state added there would be common to all
// worlds.
world::sim_frame_upkeep::WakeHost& OpenAnimations::wake_host(Simulation&, FrameInputs&) { return open_wakes; }

// --- vision, shroud, fog, radiation and ore growth ---

void OpenVision::refresh_high_flying_sight(Simulation&, std::uint64_t) {}

world::object_turn::CommitFlags OpenVision::apply_foot_radiation(Simulation&, FrameInputs&, std::uint64_t) {
  return {};
}

// Here the neutral answer is true, because the question is phrased as whether there is nothing to
// do; false would claim that a discovery has an effect.
bool OpenVision::discovery_is_noop(const Simulation&, std::uint64_t, std::uint16_t, std::uint16_t) const {
  return true;
}

StepResult<> OpenVision::shroud(Simulation&, FrameInputs&) { return {}; }

StepResult<> OpenVision::ore_growth(Simulation&, FrameInputs&) { return {}; }

StepResult<> OpenVision::radiation(Simulation&, FrameInputs&) { return {}; }

// Removal and refresh are both empty, as are release and update of sight below, so calls may come
// in any order or number. Giving only one side a body would unbalance the pair.
void OpenVision::remove_unit_sensors(Simulation&, std::uint64_t) {}

void OpenVision::refresh_unit_sensors(Simulation&, std::uint64_t) {}

void OpenVision::release_object_sight(Simulation&, std::uint64_t) {}

void OpenVision::update_object_sight(Simulation&, std::uint64_t) {}

// --- team scripts and triggers ---

StepResult<> OpenTriggers::dispatch_airborne_cell_tag_event(Simulation&, FrameInputs&, std::uint64_t) { return {}; }

StepResult<> OpenTriggers::trigger_poll(Simulation&, FrameInputs&) { return {}; }

StepResult<> OpenTriggers::team_pass(Simulation&, FrameInputs&) { return {}; }

void OpenTriggers::team_remove_member(Simulation&, std::uint64_t) {}

// --- extension modules ---

bool OpenExtensionModules::modules_steer_projectiles(const Simulation&) const { return false; }

bool OpenExtensionModules::modules_hold_movers(const Simulation&) const { return false; }

bool OpenExtensionModules::modules_block_route_peek(const Simulation&) const { return false; }

// The event number is ignored, so the answer is the same for each event.
bool OpenExtensionModules::module_triggers_listen(const Simulation&, std::uint32_t) const { return false; }

bool OpenExtensionModules::listed_in_array_order(const Simulation&, intern::InternedId) const { return false; }

void OpenExtensionModules::raise_owner_change_event(Simulation&, std::uint64_t, bool, bool) {}

// --- map substrate, terrain objects, walls, bridges and crates ---

util::Result<bool> OpenWalls::passable(const Simulation&, map::cell_grid::NativeCellIdentity, std::uint8_t,
                                       bool) const {
  // An error is kept apart from false: false would be a definite statement that the cell is
  // blocked, while the error says that the question was not answered.
  return std::unexpected(util::Error("the live overlay mark does not test a cell's passability yet"));
}

util::Result<void> OpenWalls::set_bridge_direction(Simulation&, map::cell_grid::NativeCellIdentity,
                                                   map::bridge_facts::BridgeStampFamily, std::uint8_t) {
  return std::unexpected(util::Error("the live overlay mark does not stamp a high bridge yet"));
}

// Fails instead of returning a number, since an invented id could coincide with that of a stored
// object.
util::Result<std::uint64_t> OpenWalls::spawn_cell_anim(Simulation&, map::cell_grid::NativeCellIdentity,
                                                       std::string_view, map::overlay_mark::MarkCoord,
                                                       map::overlay_mark::MarkCoord) {
  return std::unexpected(util::Error("the live overlay mark does not spawn a cell animation yet"));
}

// The coordinates are never used as an index, so values outside the map are harmless here.
bool OpenMapSubstrate::crate_marked(const Simulation&, std::int16_t, std::int16_t) const { return false; }

// True is the neutral side again: the cell is reported as clean, not as needing a recalculation.
bool OpenMapSubstrate::track_cell_recalc_clean(const Simulation&, std::uint16_t, std::uint16_t) const { return true; }

// Empty means no deck at all, which a caller must keep apart from a deck at height 0.
std::optional<std::int32_t> OpenMapSubstrate::bridge_deck_z(const Simulation&, const Coord&) const {
  return std::nullopt;
}

StepResult<> OpenMapSubstrate::lighting(Simulation&, FrameInputs&) { return {}; }

StepResult<> OpenMapSubstrate::ice_growth(Simulation&, FrameInputs&) { return {}; }

StepResult<> OpenMapSubstrate::ice_solidify(Simulation&, FrameInputs&) { return {}; }

StepResult<> OpenMapSubstrate::crate_regen(Simulation&, FrameInputs&, FrameCompletion&) { return {}; }

// --- object lifecycle, spawning and pointer expiry ---

StepResult<> OpenLifecycle::begin_pass(Simulation&, FrameInputs&) { return {}; }

void OpenLifecycle::end_pass(Simulation&, FrameInputs&) {}

void OpenLifecycle::mark_resting_after_pass(Simulation&) {}

// The outcome arrives by mutable reference and keeps whatever the caller has put in it.
void OpenLifecycle::commit_pending_consequences(Simulation&, FrameInputs&, world::frame_hosts::LiveObjectPassOutcome&) {
}

void OpenLifecycle::promote_balloon_playfield_membership(Simulation&, std::uint64_t) {}

void OpenLifecycle::foot_set_location_marked(Simulation&, std::uint64_t, std::int32_t, std::int32_t, std::int32_t) {}

void OpenLifecycle::diagnostic_trace(Simulation&, std::uint64_t, intern::InternedId, intern::InternedId,
                                     world::owner_change::Trace) {}

void OpenLifecycle::lifecycle_output(Simulation&, std::uint8_t, std::uint64_t) {}

void OpenLifecycle::raise_ownership_changed(Simulation&) {}

void OpenLifecycle::mark_captured(Simulation&, std::uint64_t) {}

bool OpenLifecycle::is_high_flying(const Simulation&, std::uint64_t) const { return false; }

void OpenLifecycle::settle_foot_neighbor_cell(Simulation&, std::uint64_t) {}

// --- radio, docking, transports, harvesters and aircraft ---

void OpenRadio::carryall_carry_cargo(Simulation&, std::uint64_t) {}

// False matches the world: the aircraft is still stored, so its id stays usable after the call.
bool OpenRadio::remove_aircraft_off_map(Simulation&, FrameInputs&, std::uint64_t) { return false; }

// With zero slots, a loop over slot indices ends before it asks for a contact.
std::size_t OpenRadio::radio_slots(const Simulation&, std::uint64_t) const { return 0; }

// The slot index is not range-checked because it is never used; slot 5 of an object with 0 slots
// simply has no contact.
std::optional<std::uint64_t> OpenRadio::radio_contact(const Simulation&, std::uint64_t, std::size_t) const {
  return std::nullopt;
}

void OpenRadio::transmit_to_first_contact(Simulation&, std::uint64_t, std::uint32_t) {}

// The reply is 0 for every message and pair of ids, and the receiver is not touched.
std::uint32_t OpenRadio::transmit(Simulation&, std::uint64_t, std::uint64_t, std::uint32_t) { return 0; }

void OpenRadio::transmit_object_message(Simulation&, std::uint64_t, std::uint64_t, std::uint32_t) {}

bool OpenRadio::docked_at_dock_coord(const Simulation&, std::uint64_t, std::uint64_t) const { return false; }

// Stays false even after link_tethers: linking objects 3 and 9 stores nothing, so neither gains a
// partner.
bool OpenRadio::has_tether_partner(const Simulation&, std::uint64_t) const { return false; }

void OpenRadio::link_tethers(Simulation&, std::uint64_t, std::uint64_t) {}

// --- special unit abilities ---

StepResult<> OpenSpecialAbilities::update_unit_disguise(Simulation&, FrameInputs&, std::uint64_t) { return {}; }

StepResult<> OpenSpecialAbilities::bomb_list(Simulation&, FrameInputs&) { return {}; }

StepResult<> OpenSpecialAbilities::kamikaze(Simulation&, FrameInputs&) { return {}; }

void OpenSpecialAbilities::clear_registered_jammers(Simulation&, std::uint64_t) {}

void OpenSpecialAbilities::unjam_all(Simulation&, std::uint64_t) {}

void OpenSpecialAbilities::bomb_defuse(Simulation&, std::uint64_t) {}

// Forms a pair with the reapply call below; as neither changes anything, an owner change leaves
// the gap state as it was.
void OpenSpecialAbilities::remove_building_gap(Simulation&, std::uint64_t) {}

void OpenSpecialAbilities::reapply_building_gap_after_owner_change(Simulation&, std::uint64_t) {}

// --- Onyx extension features ---

void OpenOnyx::onyx_foot_firestorm(Simulation&, FrameInputs&, std::uint64_t) {}

void OpenOnyx::onyx_foot_tiberium_heal(Simulation&, FrameInputs&, std::uint64_t) {}

void OpenOnyx::onyx_kick_out_hospital_armory(Simulation&, std::uint64_t) {}

bool OpenOnyx::onyx_prism_change_owner(Simulation&, std::uint64_t, intern::InternedId) { return false; }

void OpenOnyx::onyx_sensor_array_dispatch(Simulation&, std::uint64_t) {}

void OpenOnyx::update_onyx_academy_membership(Simulation&, std::uint64_t, bool) {}

bool OpenOnyx::is_onyx_prerequisite_alternate(const Simulation&, std::uint64_t) const { return false; }

void OpenOnyx::check_auto_death_owner_change(Simulation&, std::uint64_t, intern::InternedId) {}

void OpenOnyx::helios_tracking_change_owner(Simulation&, std::uint64_t, intern::InternedId, intern::InternedId) {}

void OpenOnyx::remove_old_owner_self_heal(Simulation&, std::uint64_t, intern::InternedId) {}

// --- player commands and the command queue ---

// --- production and factories ---

StepResult<> OpenProduction::factories(Simulation&, FrameInputs&) { return {}; }

world::owner_change::TypeFlags OpenProduction::type_flags(const Simulation&, std::uint64_t) const { return {}; }

void OpenProduction::remove_primary_factory(Simulation&, std::uint64_t) {}

void OpenProduction::enable_building_after_owner_change(Simulation&, std::uint64_t, intern::InternedId) {}

void OpenProduction::abandon_production(Simulation&, std::uint64_t) {}

std::optional<std::uint8_t> OpenProduction::factory_slot(const Simulation&, std::uint64_t) const {
  return std::nullopt;
}

void OpenProduction::initialize_factory_primary(Simulation&, std::uint64_t, intern::InternedId) {}

void OpenProduction::grand_opening(Simulation&, std::uint64_t) {}

// With no category there is nothing to hand to queue_factory_update, which takes a plain number.
std::optional<std::uint32_t> OpenProduction::factory_category(const Simulation&, std::uint64_t) const {
  return std::nullopt;
}

void OpenProduction::queue_factory_update(Simulation&, intern::InternedId, std::uint32_t) {}

void OpenProduction::sell_after_owner_change(Simulation&, std::uint64_t) {}

// --- superweapons ---

StepResult<> OpenSuperweapons::lightning_storm(Simulation&, FrameInputs&, FrameCompletion&) { return {}; }

world::ion_blast::IonForceHost& OpenSuperweapons::ion_force_host(Simulation& world, FrameInputs&) {
  // Replaces the host held from an earlier call, so a reference returned before must not be used
  // after this one. Rebuilding each time ties the host to the world passed in now, never to a
  // previous one.
  forces_.emplace(world);
  return *forces_;
}

// --- houses ---

// --- world draw-instance building ---

void OpenFrameEvents::append_strike(Simulation&, const world::strike_services::Strike&) {}

void OpenFrameEvents::append_event(Simulation&, std::uint8_t, std::uint32_t) {}

// --- movement pass ---

std::optional<std::uint8_t> OpenMovementBatch::foot_entry_code(const Simulation&, std::uint64_t, std::int32_t,
                                                               std::int32_t, std::uint8_t, std::int32_t) const {
  return std::nullopt;
}

void OpenMovementBatch::answer_batched_approaches(Simulation&, std::span<const std::uint64_t>) {}

// The height is 0 at every position and cannot signal absence, in contrast to bridge_deck_z.
std::int32_t OpenMovementBatch::ground_surface_z_at(const Simulation&, std::int32_t, std::int32_t) const { return 0; }

}  // namespace sim::match::open_questions
