/*
 * Gives the simulation roles concrete classes whose replies leave a frame with nothing to do, plus
 * a function that hands out a helper host by reference. The classes declare no data members, so
 * what a reply can depend on arrives as arguments: the world, often the frame's inputs, and object
 * or house ids. A method that takes the world as const can only answer a question; one that takes
 * it mutable is a step in which a derived class may act. Several methods form small protocols,
 * where the result of one is the argument of the next, so replacing one of them usually means
 * looking at its partners too.
 */
#pragma once

// The open questions of the object pass, the logic steps and the strike
// steps: for each role whose owner is not built yet, its neutral answer,
// under the owner that will answer it. Each answer draws nothing from the
// world's generators and changes nothing, so a world built over them plays
// as one where those owners have nothing to do. Tests derive from an answer
// to override the questions they watch.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
// A forward declaration is enough here because the host is only named in a reference return type.
// Code that calls its methods or derives from it has to include the full definition. The reference
// also means the caller does not own the host and must not delete it.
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
// Every object is awake, never steady, and its AI changes nothing; no object is mind-controlled, deploying or holding a
// spawn manager.
class NeutralMissions : public roles::Missions {
 public:
  world::object_turn::SleeperAnswer visit_sleeper(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Consumes the record that sleep_check hands back. The owner hash is optional, so a caller with
  // no hash passes an empty value; a hash of 0 is a real value and must not be used to mean that
  // none was taken.
  void finish_sleep_check(Simulation& world, std::uint64_t id, const world::object_turn::SavedSleepCheck& check,
                          std::optional<std::uint64_t> owner_hash) override;
  // Takes both the world and the inputs as const, so computing the hash cannot disturb the state
  // being hashed. Its result has the type that finish_sleep_check accepts as its owner hash.
  std::uint64_t owner_state_hash(const Simulation& world, const FrameInputs& inputs) const override;
  void sleep_after_turn(Simulation& world, std::uint64_t id) override;
  // The change flags come wrapped in StepResult, while the plain steps below return void. A
  // replacement must therefore produce flags even when it changes nothing, because the caller
  // receives them as the record of what the visit did.
  StepResult<world::object_turn::ChangeFlags> ai_visit(Simulation& world, FrameInputs& inputs,
                                                       std::uint64_t id) override;
  bool steady_unchanged(const Simulation& world, std::uint64_t id) const override;
  void count_steady(Simulation& world, world::object_turn::SteadyCount count) override;
  // Produces the 64-bit value that sleep_check takes as its last argument. Run the two in that
  // order for the same object, or the check is made against a value belonging to something else.
  std::uint64_t steady_check(Simulation& world, std::uint64_t id) override;
  // An empty result means there is no saved check, so there is nothing to pass to
  // finish_sleep_check, which takes the record by reference and has no way to accept an absent
  // one.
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
  // Empty means no controller, which is different from a controller whose id is 0. Test the
  // optional itself rather than comparing the id with zero, and unwrap it before calling
  // free_unit, which needs a definite controller id.
  std::optional<std::uint64_t> mind_controller(const Simulation& world, std::uint64_t id) const override;
  void free_unit(Simulation& world, FrameInputs& inputs, std::uint64_t controller, std::uint64_t id) override;
  void clear_original_owner(Simulation& world, std::uint64_t id) override;
  void clear_house_controller(Simulation& world, std::uint64_t id) override;
  bool unit_deploying(const Simulation& world, std::uint64_t id) const override;
  void clear_target_through_authority(Simulation& world, std::uint64_t id) override;
  void assign_null_destination(Simulation& world, std::uint64_t id) override;
  void mark_target_changed(Simulation& world, std::uint64_t id) override;
  bool weapons_factory_unloading(const Simulation& world, std::uint64_t id) const override;
  // Unlike mission_assign_exact, this also takes a frame number. The mission and the frame are
  // both plain 32-bit integers next to each other, so swapping them compiles without complaint.
  void mission_queue_exact(Simulation& world, std::uint64_t id, std::uint32_t mission,
                           std::uint32_t binary_frame) override;
  void mission_assign_exact(Simulation& world, std::uint64_t id, std::uint32_t mission) override;
  bool has_weapons_factory_contact(const Simulation& world, std::uint64_t id) const override;
  void enter_idle_mode(Simulation& world, std::uint64_t id) override;
  bool has_spawn_manager(const Simulation& world, std::uint64_t id) const override;
  void kill_all_spawns(Simulation& world, std::uint64_t id) override;
};

// --- weapon fire and delivery, damage, death and targeting ---
// Nothing fires, reloads, sinks or is damaged, and no target is anywhere.
class NeutralWeaponsDamage : public roles::WeaponsDamage {
 public:
  // Takes no object id and returns bare flags, whereas commit_fire_visit is asked about one object
  // and wraps its flags in StepResult. The two are not interchangeable at a call site.
  world::object_turn::CommitFlags commit_no_fire(Simulation& world, FrameInputs& inputs) override;
  StepResult<world::object_turn::CommitFlags> commit_fire_visit(Simulation& world, FrameInputs& inputs,
                                                                std::uint64_t id) override;
  void reload_techno_ammo(Simulation& world, std::uint64_t id) override;
  StepResult<> reload_unit_ammo(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  bool second_sinking_flag(const Simulation& world, std::uint64_t id) const override;
  StepResult<> sink_to_death(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // The world and inputs are const but the method itself is not. A derived class can therefore
  // count calls or cache in its own members while leaving the world alone, but the question cannot
  // be asked through a const reference to the role.
  std::optional<Coord> target_coords(const Simulation& world, const FrameInputs& inputs,
                                     const combat::attack_target::TargetKind& target) override;
  std::optional<Coord> effect_target_coordinate(const Simulation& world, const FrameInputs& inputs,
                                                const combat::attack_target::TargetKind& target) override;
  // Has no empty result, unlike the two target questions above. A caller gets a coordinate
  // whatever the source is and cannot tell from the value alone whether a real firing position was
  // found.
  Coord fire_coordinate(const Simulation& world, const FrameInputs& inputs, std::uint64_t source) override;
  // The attacker is optional, so damage with no object behind it can be expressed without
  // inventing an id. Damage is signed, and a replacement has to decide what zero and negative
  // amounts do.
  bool apply_area_damage(Simulation& world, FrameInputs& inputs, const Coord& at, std::int32_t damage,
                         intern::InternedId warhead, std::optional<std::uint64_t> attacker) override;
  std::optional<rules::sound_ini::SoundReference> per_shot_report(const Simulation& world, const FrameInputs& inputs,
                                                                  std::uint64_t source) override;
  // The ids come back by value, so a caller may retarget or remove objects while walking the list
  // without invalidating it. An id later in the list may by then name an object that has changed.
  // With nothing targeting the object the vector is empty and the loop body does not run.
  std::vector<std::uint64_t> objects_targeting_in_logic_order(const Simulation& world, std::uint64_t id) const override;
  void assign_no_target(Simulation& world, std::uint64_t id) override;
  void record_loss(Simulation& world, std::uint64_t id) override;
  void stop_all_targeting_target(Simulation& world, std::uint64_t id) override;
  // The optional keeps "nothing found" apart from the value 0. Going by its name it belongs before
  // the owner changes, while the old owner is still known, and add_spatial_threat_at then takes
  // the new owner and a definite cell, so an empty result gives nothing to pass on as one.
  std::optional<std::uint32_t> spatial_threat_before_owner_change(Simulation& world, std::uint64_t id,
                                                                  intern::InternedId old_owner) override;
  void add_spatial_threat_at(Simulation& world, std::uint64_t id, intern::InternedId new_owner,
                             std::uint32_t cell) override;
};

// --- projectiles, animations and particles ---
// Nothing is drawn, spawned or sounded, and no logic member is a projectile or an animation.
class NeutralAnimations : public roles::Animations {
 public:
  void steady_gattling_sound(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Returns an owning string rather than a view, so the text stays valid after the call. An empty
  // optional is distinct from an optional that holds an empty string.
  std::optional<std::string> spawn_sinking_anim(Simulation& world, FrameInputs& inputs, std::int32_t x, std::int32_t y,
                                                std::int32_t z) override;
  StepResult<> emit_aircraft_trailer(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void aircraft_crash_smoke(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  world::frame_hosts::NonEntityKind non_entity_kind(const Simulation& world, std::uint64_t id) const override;
  void construct_laser(Simulation& world, FrameInputs& inputs, const world::strike_services::LaserBeam& beam) override;
  // Reports through util::Result, not the StepResult used by the frame steps in this class, so a
  // caller has to handle its failure separately.
  util::Result<void> spawn_detonation_anim(Simulation& world, FrameInputs& inputs, intern::InternedId warhead,
                                           std::int32_t damage, const Coord& at) override;
  // The name is a non-owning view. A derived class that records names must copy them into strings,
  // because the characters may be gone once the call returns.
  void spawn_anim(Simulation& world, FrameInputs& inputs, std::string_view name, const Coord& at) override;
  void prune_alpha_shapes(Simulation& world) override;
  StepResult<> local_anims(Simulation& world, FrameInputs& inputs) override;
  // Hands out a mutable reference, so the host must outlive the call: a replacement must not
  // return a local object. A test that watches wakes can keep its own host as a member and return
  // that, provided the test object lives as long as the reference is used.
  world::sim_frame_upkeep::WakeHost& wake_host(Simulation& world, FrameInputs& inputs) override;
};

// --- vision, shroud, fog, radiation and ore growth ---
// No house discovers anything, no radiation is laid, nothing grows.
class NeutralVision : public roles::Vision {
 public:
  void refresh_high_flying_sight(Simulation& world, std::uint64_t id) override;
  world::object_turn::CommitFlags apply_foot_radiation(Simulation& world, FrameInputs& inputs,
                                                       std::uint64_t id) override;
  // The question is put in the negative: true stands for a discovery that would do nothing. A
  // replacement that returns false out of habit claims there is work to do at that cell.
  bool discovery_is_noop(const Simulation& world, std::uint64_t id, std::uint16_t x, std::uint16_t y) const override;
  StepResult<> shroud(Simulation& world, FrameInputs& inputs) override;
  StepResult<> ore_growth(Simulation& world, FrameInputs& inputs) override;
  StepResult<> radiation(Simulation& world, FrameInputs& inputs) override;
  // The same lifetime rule holds as for wake_host: the reference must name an object that still
  // exists after the return.
  world::sim_frame_upkeep::FogHost& fog_host(Simulation& world, FrameInputs& inputs) override;
  void remove_unit_sensors(Simulation& world, std::uint64_t id) override;
  void refresh_unit_sensors(Simulation& world, std::uint64_t id) override;
  void release_object_sight(Simulation& world, std::uint64_t id) override;
  void update_object_sight(Simulation& world, std::uint64_t id) override;
};

// --- team scripts and triggers ---
// No tag, trigger or team acts.
class NeutralTriggers : public roles::Triggers {
 public:
  StepResult<> dispatch_airborne_cell_tag_event(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  StepResult<> trigger_poll(Simulation& world, FrameInputs& inputs) override;
  StepResult<> team_pass(Simulation& world, FrameInputs& inputs) override;
  void team_remove_member(Simulation& world, std::uint64_t id) override;
};

// --- extension modules ---
// No module is loaded.
class NeutralExtensionModules : public roles::ExtensionModules {
 public:
  bool modules_steer_projectiles(const Simulation& world) const override;
  bool modules_hold_movers(const Simulation& world) const override;
  bool modules_block_route_peek(const Simulation& world) const override;
  // Asked per event number, so a replacement can listen to one event and stay silent on the
  // others, unlike the three questions above, which give one answer for the whole world.
  bool module_triggers_listen(const Simulation& world, std::uint32_t event) const override;
  bool listed_in_array_order(const Simulation& world, intern::InternedId house) const override;
  // Both booleans sit side by side and convert freely, so a swapped pair compiles. The first
  // describes the old owner, the second the kind of change.
  void raise_owner_change_event(Simulation& world, std::uint64_t id, bool old_owner_listed, bool mind_control) override;
};

// --- map substrate, terrain objects, walls, bridges and crates ---
// No crate, overlay change, ice or bridge deck.
class NeutralMapSubstrate : public roles::MapSubstrate {
 public:
  // Cell coordinates are signed here but unsigned in track_cell_recalc_clean. A cell at x = -1
  // stays -1 in this call, but becomes 65535 when passed to the other, so check the range before
  // sharing coordinates between them.
  bool crate_marked(const Simulation& world, std::int16_t x, std::int16_t y) const override;
  bool track_cell_recalc_clean(const Simulation& world, std::uint16_t x, std::uint16_t y) const override;
  std::int32_t land_at(const Simulation& world, const Coord& at) const override;
  // Empty means no deck at that spot. A height of 0 would instead mean a deck level with the
  // neutral ground, which also lies at 0, so the two answers must not be merged.
  std::optional<std::int32_t> bridge_deck_z(const Simulation& world, const Coord& at) const override;
  StepResult<> lighting(Simulation& world, FrameInputs& inputs) override;
  StepResult<> ice_growth(Simulation& world, FrameInputs& inputs) override;
  StepResult<> ice_solidify(Simulation& world, FrameInputs& inputs) override;
  StepResult<> terrain_navigation(Simulation& world, FrameInputs& inputs) override;
  // Besides returning a result, this step receives the frame's completion record by mutable
  // reference, which the four map steps above do not. A replacement can therefore leave
  // information there for whoever finishes the frame.
  StepResult<> crate_regen(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) override;
};

// --- object lifecycle, spawning and pointer expiry ---
// The pass has no bookkeeping around its turns, nothing spawns and nothing is queued for deletion.
class NeutralLifecycle : public roles::Lifecycle {
 public:
  // Opening the pass returns a StepResult while end_pass returns nothing, so only the opening step
  // can report an outcome to its caller.
  StepResult<> begin_pass(Simulation& world, FrameInputs& inputs) override;
  void end_pass(Simulation& world, FrameInputs& inputs) override;
  void mark_resting_after_pass(Simulation& world) override;
  // Returned by value, so the caller holds a snapshot. Counters that move later in the pass do not
  // show up in it; ask again for current numbers.
  world::frame_hosts::PassCounters pass_counters(const Simulation& world) const override;
  // The outcome is passed by mutable reference and is the channel for results, since the method
  // returns nothing. A replacement should add to it with care, because it may already hold what
  // the pass has gathered.
  void commit_pending_consequences(Simulation& world, FrameInputs& inputs,
                                   world::frame_hosts::LiveObjectPassOutcome& outcome) override;
  // Takes a mutable world, unlike a plain question such as is_high_flying, so a replacement may
  // clear the mark as it reports it. Call it once and keep the answer, since a second call need
  // not agree with the first.
  bool take_spawned_during_pass(Simulation& world) override;
  void promote_balloon_playfield_membership(Simulation& world, std::uint64_t id) override;
  void foot_set_location_marked(Simulation& world, std::uint64_t id, std::int32_t x, std::int32_t y,
                                std::int32_t z) override;
  void queue_deletion(Simulation& world, std::uint8_t kind, std::uint64_t id) override;
  // Old and new owner have the same type and adjoin, so the compiler cannot catch a swap. The last
  // argument tells calls made at different points of one owner change apart.
  void diagnostic_trace(Simulation& world, std::uint64_t id, intern::InternedId old_owner, intern::InternedId new_owner,
                        world::owner_change::Trace when) override;
  void lifecycle_output(Simulation& world, std::uint8_t kind, std::uint64_t value) override;
  void unmark_entity_remove(Simulation& world, std::uint64_t id) override;
  void begin_mark_entity_put(Simulation& world, std::uint64_t id) override;
  // Gives the number of cells for the put sequence: mark_building_cell_put takes a cell as the
  // same unsigned type, and finish_building_put closes the sequence. With a count of 3 the indices
  // are 0, 1 and 2; with 0 no index is valid and no cell is marked.
  std::size_t building_cells(const Simulation& world, std::uint64_t id) const override;
  void mark_building_cell_put(Simulation& world, std::uint64_t id, std::size_t cell) override;
  void finish_building_put(Simulation& world, std::uint64_t id) override;
  void raise_ownership_changed(Simulation& world) override;
  void mark_captured(Simulation& world, std::uint64_t id) override;
  bool is_high_flying(const Simulation& world, std::uint64_t id) const override;
  void settle_foot_neighbor_cell(Simulation& world, std::uint64_t id) override;
};

// --- radio, docking, transports, harvesters and aircraft ---
// No cargo is carried and no aircraft leaves the map.
class NeutralRadio : public roles::Radio {
 public:
  void carryall_carry_cargo(Simulation& world, std::uint64_t id) override;
  bool remove_aircraft_off_map(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // The count is unsigned, so loop upward with slot < count. Computing count - 1 when the count is
  // 0 wraps to the largest std::size_t instead of giving -1, and the loop would then ask for slots
  // that do not exist.
  std::size_t radio_slots(const Simulation& world, std::uint64_t id) const override;
  // A slot within range may still be vacant, which is why the contact is optional. Check each
  // result before using the id, as 0 does not stand for a vacant slot.
  std::optional<std::uint64_t> radio_contact(const Simulation& world, std::uint64_t id,
                                             std::size_t slot) const override;
  void transmit_to_first_contact(Simulation& world, std::uint64_t building, std::uint32_t message) override;
  // The only one of the three sending methods that returns a value, so use it when the reply
  // matters. Sender and receiver are both plain ids, and their order decides the direction.
  std::uint32_t transmit(Simulation& world, std::uint64_t from, std::uint64_t to, std::uint32_t message) override;
  void transmit_object_message(Simulation& world, std::uint64_t from, std::uint64_t to, std::uint32_t message) override;
  bool docked_at_dock_coord(const Simulation& world, std::uint64_t building, std::uint64_t contact) const override;
  bool has_tether_partner(const Simulation& world, std::uint64_t id) const override;
  void link_tethers(Simulation& world, std::uint64_t a, std::uint64_t b) override;
};

// --- special unit abilities ---
// No entry, parasite, disguise, bomb or kamikaze acts.
class NeutralSpecialAbilities : public roles::SpecialAbilities {
 public:
  // The one method in this class that takes a flag from its caller; a replacement must accept both
  // values, since the flag is an argument and not something read from the world.
  void foot_pending_entry_and_parasite(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                       bool row_flag) override;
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
class NeutralOnyx : public roles::Onyx {
 public:
  void onyx_foot_firestorm(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void onyx_foot_tiberium_heal(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void onyx_kick_out_hospital_armory(Simulation& world, std::uint64_t id) override;
  // Returns a bool where most owner-change hooks in this class return nothing, so a replacement
  // has to choose an answer for the caller even if it takes no action.
  bool onyx_prism_change_owner(Simulation& world, std::uint64_t id, intern::InternedId new_owner) override;
  void onyx_sensor_array_dispatch(Simulation& world, std::uint64_t id) override;
  // One method serves both directions: joining is true when the object enters and false when it
  // leaves. A replacement that keeps counts has to handle both, or the count only ever moves one
  // way.
  void update_onyx_academy_membership(Simulation& world, std::uint64_t id, bool joining) override;
  bool is_onyx_prerequisite_alternate(const Simulation& world, std::uint64_t id) const override;
  void check_auto_death_owner_change(Simulation& world, std::uint64_t id, intern::InternedId new_owner) override;
  // Receives both owners as arguments, so a replacement need not read the object's current owner,
  // which during a transfer could be either one depending on when the hook runs.
  void helios_tracking_change_owner(Simulation& world, std::uint64_t id, intern::InternedId old_owner,
                                    intern::InternedId new_owner) override;
  void remove_old_owner_self_heal(Simulation& world, std::uint64_t id, intern::InternedId old_owner) override;
};

// --- player commands and the command queue ---
// No command is applied or admitted.
class NeutralCommands : public roles::Commands {
 public:
  // Shares its argument list with admit_commands, session data and completion record included. The
  // session is const in both, so what either step has to report goes through the return value or
  // the completion record.
  StepResult<> session_commands(Simulation& world, FrameInputs& inputs, const SessionCommandArgs& session,
                                FrameCompletion& completion) override;
  StepResult<> admit_commands(Simulation& world, FrameInputs& inputs, const SessionCommandArgs& session,
                              FrameCompletion& completion) override;
  void clear_planning_token(Simulation& world, std::uint64_t id) override;
};

// --- production and factories ---
// No factory works, and no object's type resolves (TypeFlags all false).
class NeutralProduction : public roles::Production {
 public:
  StepResult<> factories(Simulation& world, FrameInputs& inputs) override;
  // With all flags false, an owner change sees an object that matches none of the type-dependent
  // cases. To exercise one such case, derive from this class and set just the flag it tests,
  // leaving the others false.
  world::owner_change::TypeFlags type_flags(const Simulation& world, std::uint64_t id) const override;
  void remove_primary_factory(Simulation& world, std::uint64_t id) override;
  void enable_building_after_owner_change(Simulation& world, std::uint64_t id, intern::InternedId new_owner) override;
  void abandon_production(Simulation& world, std::uint64_t id) override;
  // Empty means the object has no slot, while 0 is an ordinary slot number. The type matches the
  // slot argument of adjust_factories in the houses role, so unwrap the optional before adjusting
  // a count there.
  std::optional<std::uint8_t> factory_slot(const Simulation& world, std::uint64_t id) const override;
  void initialize_factory_primary(Simulation& world, std::uint64_t id, intern::InternedId new_owner) override;
  void grand_opening(Simulation& world, std::uint64_t id) override;
  // Pairs with queue_factory_update, which takes a definite category. An empty category leaves
  // nothing to queue; turning it into 0 would name category 0 instead.
  std::optional<std::uint32_t> factory_category(const Simulation& world, std::uint64_t id) const override;
  void queue_factory_update(Simulation& world, intern::InternedId house, std::uint32_t category) override;
  void sell_after_owner_change(Simulation& world, std::uint64_t id) override;
};

// --- superweapons ---
// No lightning storm, and ion blasts find no terrain to push.
class NeutralSuperweapons : public roles::Superweapons {
 public:
  StepResult<> lightning_storm(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) override;
  // Returned by mutable reference, so the host has to outlive the blast that uses it. The caller
  // borrows it and must not store it beyond the life of the owner behind it.
  world::ion_blast::IonForceHost& ion_force_host(Simulation& world, FrameInputs& inputs) override;
};

// --- houses ---
// Every house draws in black, none is human or scores, and the house records keep no base, factory or build order.
class NeutralHouses : public roles::Houses {
 public:
  // The colour is not optional, so black is indistinguishable from a house that really is black.
  // Code that must know whether a house has a colour cannot learn it from this answer.
  rules::ini_value::Rgb house_colour(const Simulation& world, const FrameInputs& inputs,
                                     intern::InternedId house) const override;
  std::optional<intern::InternedId> local_view(const Simulation& world) const override;
  std::optional<intern::InternedId> native_current_player(const Simulation& world) const override;
  bool is_human(const Simulation& world, intern::InternedId house) const override;
  void remove_display_production_to(Simulation& world, std::uint64_t id, intern::InternedId house) override;
  void flush_bounty_display(Simulation& world, std::uint64_t id) override;
  void request_tech_tree_recheck(Simulation& world, intern::InternedId house) override;
  void produce_cash_on_owner_change(Simulation& world, std::uint64_t id, intern::InternedId new_owner) override;
  void remove_build_const_from_owner(Simulation& world, std::uint64_t id, intern::InternedId old_owner) override;
  void leave_house_base_lists(Simulation& world, std::uint64_t id, intern::InternedId old_owner) override;
  // The first half of a pair: it returns a bool, and finish_house_removed_from_game returns
  // nothing. Both take the old owner explicitly, so the halves can be matched even if the object's
  // owner is changed between them.
  bool begin_house_removed_from_game(Simulation& world, std::uint64_t id, intern::InternedId old_owner) override;
  void finish_house_removed_from_game(Simulation& world, std::uint64_t id, intern::InternedId old_owner) override;
  void house_added_to_game(Simulation& world, std::uint64_t id, intern::InternedId new_owner) override;
  // The cost is asked for a given house as well as a given object, so a replacement may price the
  // same object differently for two houses. The result has the same signed type as the amount
  // taken by add_score.
  std::int32_t cost_of(const Simulation& world, std::uint64_t id, intern::InternedId house) const override;
  void add_score(Simulation& world, intern::InternedId house, std::int32_t amount) override;
  // Takes the old owner first and the new owner second. Both have the same type, so reversing them
  // compiles and would move the registration the wrong way.
  void transfer_registration(Simulation& world, std::uint64_t id, intern::InternedId old_owner,
                             intern::InternedId new_owner) override;
  bool dont_score(const Simulation& world, std::uint64_t id) const override;
  void count_kill(Simulation& world, intern::InternedId house, bool building) override;
  void move_house_base_tracking(Simulation& world, std::uint64_t id, intern::InternedId old_owner,
                                intern::InternedId new_owner) override;
  // An empty building clears the record, so setting and clearing share one method. The neutral
  // reply keeps nothing, so a building set here is not read back through lost_building; a test
  // that needs the round trip must replace both.
  void set_lost_building(Simulation& world, intern::InternedId house, std::optional<std::uint64_t> building) override;
  std::optional<std::uint64_t> lost_building(const Simulation& world, intern::InternedId house) const override;
  // The change is signed and relative, not a new total: +1 for a factory gained, -1 for one lost.
  // A transfer therefore needs two calls, one per house, for the sums to stay balanced.
  void adjust_factories(Simulation& world, intern::InternedId house, std::uint8_t slot, std::int32_t by) override;
  void adjust_airport_docks(Simulation& world, intern::InternedId house, std::int32_t by) override;
  void set_owned_by_current_house(Simulation& world, std::uint64_t id, bool owned) override;
  void append_build_const_order(Simulation& world, intern::InternedId house, std::uint64_t id) override;
  void recalculate_house_base_geometry(Simulation& world, intern::InternedId house) override;
  void append_base_membership(Simulation& world, intern::InternedId house, std::uint64_t id) override;
  void set_tech_recheck(Simulation& world, intern::InternedId house) override;
};

// --- world draw-instance building ---
// Nobody reads the strike and event lists, so nothing is kept.
class NeutralFrameEvents : public roles::FrameEvents {
 public:
  void append_strike(Simulation& world, const world::strike_services::Strike& strike) override;
  // The value is only 32 bits wide, while object ids elsewhere are 64. An id of 4294967296 passed
  // here would arrive as 0, so check that a value fits before using it to identify an object.
  void append_event(Simulation& world, std::uint8_t kind, std::uint32_t value) override;
};

// --- movement pass ---
// Foot entry codes are not answered ahead (every admission runs serially), no batched approach is answered, and the
// ground lies at height 0.
class NeutralMovementBatch : public roles::MovementBatch {
 public:
  // An empty answer means the code was not worked out ahead, so admission must find it itself. Do
  // not replace it with 0, which is a code like any other and would be taken as an answer.
  std::optional<std::uint8_t> foot_entry_code(const Simulation& world, std::uint64_t id, std::int32_t x, std::int32_t y,
                                              std::uint8_t direction, std::int32_t height) const override;
  // The span is a read-only view of ids owned by the caller. A derived class that keeps them for
  // later must copy them, and an empty span is valid input.
  void answer_batched_approaches(Simulation& world, std::span<const std::uint64_t> refused) override;
  // Returns a plain height with no empty case, so a position off the map still gets a number and
  // has to be excluded by the caller beforehand.
  std::int32_t ground_surface_z_at(const Simulation& world, std::int32_t x, std::int32_t y) const override;
};

// --- movement pass (turn helpers) ---
// The turn helpers' world: no terrain grid, every cell off the map, no
// occupant, building, mission, master or sound.
world::turn_helpers::TurnHelpersHost& neutral_turn_helpers();

}  // namespace sim::match::open_questions
