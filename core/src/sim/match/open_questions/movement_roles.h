/*
 * Supplies constant answers for the role interfaces that movement code calls: void methods have
 * empty bodies, and the rest return a fixed or value-initialised result, except for a few that
 * hand back an argument or a member of the shared OpenHosts. No body here writes to the Simulation
 * or FrameInputs it receives. The classes do not call each other; four of them hold an OpenHosts
 * reference and share its state when built over the same object. Nearly all derive virtually from
 * their role, so a further class can join one with another virtual implementer over a single base.
 * In such a join each method needs one final overrider, so an answer that moves elsewhere must
 * leave here too.
 */
#pragma once

// The open roles of the movement's neighbours.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/combat/detonation_anim.h"
#include "sim/combat/emp_recovery.h"
#include "sim/combat/emp_undeploy.h"
#include "sim/combat/fire_reach.h"
#include "sim/combat/garrison_damage.h"
#include "sim/combat/limbo_launch.h"
#include "sim/combat/onyx_cell_spread.h"
#include "sim/combat/onyx_emp.h"
#include "sim/combat/onyx_warhead_effects.h"
#include "sim/command/stop_neighbours.h"
#include "sim/components/components.h"
#include "sim/game_entity/crash.h"
#include "sim/game_entity/sinking.h"
#include "sim/house/world_houses.h"
#include "sim/lifecycle/fatal_lifecycle_stage.h"
#include "sim/lifecycle/lifecycle_roles.h"
#include "sim/locomotion/foot_speed.h"
#include "sim/match/open_questions/movement_services.h"
#include "sim/match/path_answers.h"
#include "sim/match/world_aircraft_attack.h"
#include "sim/match/world_attach_effects.h"
#include "sim/match/world_crush.h"
#include "sim/match/world_overlays.h"
#include "sim/match/world_trigger_explosion.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/movement/foot_path.h"
#include "sim/movement/nav_list.h"
#include "sim/movement/track_host.h"
#include "sim/movement/track_speed.h"
#include "sim/movement/turret.h"
#include "sim/roles/crates_and_overlays.h"
#include "sim/roles/extension_modules.h"
#include "sim/roles/houses.h"
#include "sim/roles/missions.h"
#include "sim/roles/object_lifecycle.h"
#include "sim/roles/radio.h"
#include "sim/roles/sight_and_discovery.h"
#include "sim/roles/sounds_and_animations.h"
#include "sim/roles/tiberium_and_ice.h"
#include "sim/roles/transports_and_docks.h"
#include "sim/roles/triggers.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/strikes/sim_combat_commit.h"
#include "sim/strikes/voxel_anim_visit.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/vehicle_deploy.h"
#include "sim/world/world_spawn/wall_unlimbo.h"
#include "sim/world_movers/active_locomotor.h"
#include "sim/world_movers/aircraft_destination.h"
#include "sim/world_movers/aircraft_fire_location.h"
#include "sim/world_movers/cliff_collapse.h"
#include "sim/world_movers/fly_process.h"
#include "sim/world_movers/foot_cell_process.h"
#include "sim/world_movers/object_falling.h"
#include "sim/world_movers/rocket_flight.h"
#include "sim/world_movers/track_arming.h"
#include "sim/world_movers/track_marks.h"
#include "sim/world_movers/underground_travel.h"
#include "sim/world_movers/world_null_destination.h"

namespace sim::match::open_questions {

namespace aircraft_destination = world::aircraft_destination;
namespace aircraft_fire_location = world::aircraft_fire_location;
namespace active_locomotor = world::active_locomotor;
namespace crash = world::crash;
namespace fly_process = world::fly_process;
namespace rocket_flight = world::rocket_flight;
namespace sim_combat_commit = world::sim_combat_commit;
namespace track_arming = world::track_arming;
namespace underground_travel = world::underground_travel;
namespace world_null_destination = world::world_null_destination;

// Each role of the movement's neighbours answered by its owner or, until the
// owner lands, by its open questions: the neutral answer of each (nothing
// found, nothing refused, no crate, the gate open). One class per role; the
// world's own movement hosts last.

// --- radio ---
class OpenMovementRadio : public virtual roles::MovementRadio {
 public:
  void stop_receiving_animation(std::uint64_t) override {}
  // The message is dropped rather than delivered, and the reply is 0 for every pair of ids and
  // every message. A caller that branches on the reply takes its branch for 0, whichever object it
  // addressed.
  std::uint8_t transmit(std::uint64_t, std::uint64_t, std::uint8_t) override { return 0; }
  // Same reply of 0 as transmit, but as a 32-bit value and with the simulation passed in. The two
  // do not forward to each other, so a real answer put in one leaves the other at 0.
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
  // One of two overloads that differ by the FrameInputs argument. Both give false, and they have
  // to be changed together if callers of either form are to get the same answer.
  bool aircraft_may_leave_map(const Simulation&, std::uint64_t) const override { return false; }
  // An empty initialiser for std::expected<bool, Error> builds the success state holding false,
  // not an error. A caller that tests the expected itself sees true; the answer is read by
  // dereferencing it.
  std::expected<bool, util::Error> infantry_scatter_null(Simulation&, FrameInputs&, std::uint64_t) override {
    return {};
  }
  void mcv_deploy_per_cell(Simulation&, std::uint64_t) override {}
  void set_assigned_navigation(Simulation&, std::uint64_t) override {}
  void mission_queue_exact(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, std::uint8_t) override {}
  void begin_slave_hunt(Simulation&, FrameInputs&, std::uint64_t) override {}
  // False reports that no path was trimmed, which matches the body: the stored path of the object
  // is left as it was.
  bool trim_path_for_object_navcom(Simulation&, std::uint64_t, const DriveCoord&) override { return false; }
  bool walk_priority(const Simulation&, std::uint64_t) override { return false; }
  // This overload takes two extra flags and returns a bool inside the result; the shorter overload
  // further down returns no value. False comes back as an ordinary value, so a caller's error path
  // is not entered.
  util::Result<bool> infantry_do_action(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, bool, bool) override {
    return false;
  }
  util::Result<void> leave_target_represented(Simulation&, std::uint64_t) override { return {}; }
  // Hands the requested target straight back as an engaged optional, so the destination goes
  // through unchanged. An empty optional would be a different answer, namely no target at all,
  // which is why the target is wrapped explicitly.
  util::Result<std::optional<NavTargetRef>> prepare_jumpjet_destination(Simulation&, FrameInputs&, std::uint64_t,
                                                                        const NavTargetRef& target, bool) override {
    return std::optional<NavTargetRef>{target};
  }
  void override_walk_blocker(Simulation&, std::uint64_t, const movement::walk_admission::MovementBlocker&) override {}
  // Echoes a copy of the request, so whatever the caller asked for comes out of the preflight
  // unaltered. The two-argument overload below answers a plain yes or no instead and has no
  // request to return.
  util::Result<movement::walk_admission::RepresentedRequest> preflight_represented(
      Simulation&, std::uint64_t, const movement::walk_admission::RepresentedRequest& request) override {
    return request;
  }
  // The request is discarded, so nothing accumulates here between calls and there is no list to
  // drain later.
  void append_represented_request(std::uint64_t, const movement::walk_admission::RepresentedRequest&) override {}
  void commence_mission_if_ready(Simulation&, FrameInputs&, std::uint64_t) override {}
  // The empty braces value-initialise a bool, giving false, the same answer as the overload
  // without FrameInputs.
  bool aircraft_may_leave_map(const Simulation&, const FrameInputs&, std::uint64_t) const override { return {}; }
  bool planning_start_actor(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  bool team_moving_outside_playfield(const Simulation&, std::uint64_t) const override { return {}; }
  void aircraft_enter_idle_mode(Simulation&, FrameInputs&, std::uint64_t, bool) override {}
  // The step result is value-initialised, and no mission state is read to build it. The same holds
  // for the carryall, enter, exit, hunt and patrol visits below, which also ignore the inputs
  // passed to them.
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
  // Passes for any object id, including one that does not exist, because no lookup is made. Code
  // after this check still has to confirm for itself that the entity is there.
  bool preflight_represented(Simulation&, std::uint64_t) override { return true; }
  bool preflight_destination(Simulation&, std::uint64_t) override { return true; }
  // Nothing is stored even though both boolean preflights above answer true. A passed preflight
  // therefore does not mean that the object's destination has changed; read the destination back
  // rather than assuming it.
  void apply_destination(Simulation&, FrameInputs&, std::uint64_t, const NavTargetRef&) override {}
  // Starts no action and returns a result without a value. Overload choice rests on the argument
  // count: four arguments select this one, six select the version that returns a bool.
  util::Result<void> infantry_do_action(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override { return {}; }
  // The cell arrives as two separate 16-bit coordinates, while chrono_immediate_destination takes
  // a full DriveCoord. Neither moves the object nor records where it was meant to go.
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
  // An empty optional means that the cell carries no tag, so there is no tag id to hand to
  // tag_has_event or dispatch_live_tag_event. This differs from an engaged optional holding 0,
  // which would name a tag with id 0.
  std::optional<std::uint32_t> cell_tag(const Simulation&, foot_cell_process::Cell) const override { return {}; }
  // False for every tag and event number, so a caller that asks first has no reason to dispatch.
  // The dispatch below is a no-op as well, which keeps the two consistent.
  bool tag_has_event(const Simulation&, std::uint32_t, std::int32_t) const override { return false; }
  void dispatch_live_tag_event(Simulation&, FrameInputs&, std::uint32_t,
                               const foot_cell_process::TagEventRecord&) override {}
  void append_collected_trigger_effects(Simulation&) override {}
  // Returns a new empty vector on each call. A loop over the watches runs zero times and needs no
  // special case.
  std::vector<foot_cell_process::ZoneWatch> zone_entry_watch(const Simulation&) const override { return {}; }
  void dispatch_object_tag_input(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, std::optional<std::uint64_t>,
                                 foot_cell_process::Cell) override {}
};

// --- crates and overlays ---
// The overlay reads are the world's: world_overlays::WorldOverlays.
class OpenCratesAndOverlays : public world_overlays::WorldOverlays {
 public:
  using WorldOverlays::WorldOverlays;
  // True comes back without a crate being looked for or removed, so it must not be read as proof
  // that something was collected. The void overload below takes no cell and reports nothing.
  bool pickup_crate(Simulation&, FrameInputs&, std::uint64_t, track_arming::TrackCell) override { return true; }
  // No cell is marked as holding a crate, whatever its position. This is the answer to use for
  // whether a crate is there; the bool from pickup_crate answers a different question.
  bool crate_mark_at(const Simulation&, track_arming::TrackCell) override { return false; }
  // Says that the grid exists, so callers go on to the overlay reads, and those are inherited from
  // WorldOverlays. Answering false here would let callers skip reads that the base class can
  // serve.
  bool has_overlay_grid(const Simulation&) const override { return true; }
  void crate_follow_up(std::uint64_t, std::uint16_t, std::uint16_t) override {}
  void pickup_crate(Simulation&, FrameInputs&, std::uint64_t) override {}
};

// --- weapons and damage ---
// The reach answers (can_fire_at_target, weapon_range) are the world's:
// combat::fire_reach::WorldFireReach.
class OpenWeaponsAndDamage : public virtual roles::WeaponsAndDamage {
 public:
  // The receiver's health is untouched, and there is no return value to show it. A caller that
  // needs to know whether damage landed has to look at the entity afterwards.
  void commit_noncombat_aoe_receiver(Simulation&, const rules::ruleset::RuleSet&, std::uint64_t, std::int32_t,
                                     intern::InternedId, std::uint16_t, std::uint16_t) override {}
  void commit_direct_damage_receiver(Simulation&, const rules::ruleset::RuleSet&,
                                     const track_marks::DirectDamage&) override {}
  // The two integers are ignored, so each weapon and ability combination gives false. A caller
  // that adds a bonus for an ability runs with its unmodified numbers.
  bool has_weapon_ability(const Simulation&, std::uint64_t, std::int32_t, std::int32_t) const override { return false; }
  // Unlike commit_direct_damage_receiver, this one returns a step result that the caller can act
  // on. It is value-initialised, and no damage is applied before it is returned.
  StepResult<> commit_direct_damage(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, intern::InternedId,
                                    const foot_cell_process::WorldCoord&) override {
    return {};
  }
  void drop_as_bomb(Simulation&, FrameInputs&, std::uint64_t) override {}
  void hunter_seeker_parting_strike(Simulation&, FrameInputs&, std::uint64_t) override {}
  void explosion_effect(Simulation&, FrameInputs&, intern::InternedId, const foot_cell_process::WorldCoord&) override {}
  void record_explosion(Simulation&, intern::InternedId, std::int32_t, const foot_cell_process::WorldCoord&) override {}
  StepResult<> unit_death_explosion(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  // No coordinate is available for any id. A caller must test the optional before dereferencing
  // it, since reading an empty one is undefined behaviour.
  std::optional<DriveCoord> target_get_coords(std::uint64_t) override { return {}; }
  void drop_unfireable_target(Simulation&, std::uint64_t) override {}
  // Refuses fire for every object. It is separate from the can_fire_at_target reach answer
  // mentioned above, so a change to one does not alter the other.
  bool foot_can_fire_at_target(const Simulation&, std::uint64_t) const override { return false; }
  // Succeeds with a value-initialised coordinate, while the const overload below answers with an
  // empty optional. With a mutable Simulation and a mutable role object, overload resolution picks
  // this one; if either is const, it picks the other. Adding or removing const at a call site can
  // therefore switch the caller from a default coordinate to no coordinate.
  util::Result<DriveCoord> attack_target_coordinate(Simulation&, std::uint64_t) override { return DriveCoord{}; }
  void hunter_seeker_update_target(Simulation&, FrameInputs&, std::uint64_t) override {}
  void hunter_seeker_detonate(Simulation&, FrameInputs&, std::uint64_t) override {}
  bool aircraft_strafes(const Simulation&, std::uint64_t, std::int32_t) const override { return {}; }
  // The form reached through a const Simulation or a const role object. Here the lack of a target
  // is visible to the caller, because the optional is empty.
  std::optional<DriveCoord> attack_target_coordinate(const Simulation&, std::uint64_t) const override { return {}; }
  void acquire_hunter_seeker_target(Simulation&, FrameInputs&, std::uint64_t) override {}
  // False, and the attack target stays set. Code that relies on the target being gone after this
  // call must check the entity rather than the call.
  bool clear_attack_target(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  // False matches the body, as no object is searched for or damaged around the coordinate. The
  // caller learns this from the bool and not from an error.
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
  // The optional id may be empty, and the answer is the same with or without it: no kill is
  // recorded and no score changes.
  util::Result<void> record_crash_kill(Simulation&, FrameInputs&, std::uint64_t,
                                       std::optional<std::uint64_t>) override {
    return {};
  }
  void crash_stun(Simulation&, FrameInputs&, std::uint64_t) override {}
  void queue_death_weapon_detonation(Simulation&, FrameInputs&, std::uint64_t, bool) override {}
  // The false sits inside the result as a normal value. Testing the result object asks whether the
  // call failed; testing the contained bool asks what the call decided.
  util::Result<bool> crash_falling_damage(Simulation&, FrameInputs&, std::uint64_t,
                                          const std::optional<std::string>&) override {
    return false;
  }
  // The object is still alive when this returns, so a caller must not treat its id as removed.
  util::Result<void> destroy_unlandable(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void queue_chrono_damage(Simulation&, std::uint64_t, std::int32_t, intern::InternedId) override {}
  void shorten_passive_scan_timer(Simulation&, std::uint64_t) override {}
  // No target is acquired, and shorten_passive_scan_timer above leaves the timer alone, so neither
  // call changes how soon the next scan happens.
  bool passive_target_acquire(Simulation&, FrameInputs&, std::uint64_t) override { return false; }
  void record_manipulated_kill(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override {}
  void drop_as_target(Simulation&, FrameInputs&, std::uint64_t) override {}
  // The damage call is dropped instead of being kept for a later pass. Since the reference is not
  // stored, the caller may pass a temporary.
  void queue_damage_call(std::uint8_t, const sim_combat_commit::DamageCall&) override {}
};

// --- sounds and animations ---
class OpenSoundsAndAnimations : public virtual roles::SoundsAndAnimations {
 public:
  // Keeps a reference and copies nothing, so the OpenHosts must outlive this object. There is no
  // default constructor, and a class that derives from this one has to pass the hosts on.
  explicit OpenSoundsAndAnimations(OpenHosts& hosts) : hosts_(hosts) {}

  // Returns the live cell_entry member, not a copy, so whatever state it holds lasts between
  // calls. The Simulation argument plays no part: two simulations served through the same
  // OpenHosts get the same sound host.
  movement::bump_crush::CrushSoundHost& crush_sounds(Simulation&) override { return hosts_.cell_entry; }
  void clear_unload_anim_for_destination(std::uint64_t) override {}
  // No body frame is due on any frame for any object, so animation that waits for this answer does
  // not advance.
  bool body_frame_due(const Simulation&, const FrameInputs&, std::uint64_t) const override { return false; }
  void tick_move_sound_after_process(Simulation&, FrameInputs&, std::uint64_t) override {}
  void add_combat_light(Simulation&, const rocket_flight::CombatLight&) override {}
  // The name arrives as a string_view and is not kept. An implementation that queues the animation
  // would have to copy the text, because the view does not own it.
  void spawn_named_anim(Simulation&, FrameInputs&, std::string_view, const movement::ground_pose::WorldCoord&,
                        std::int32_t, std::int32_t) override {}
  void admit_crash_smoke(Simulation&, FrameInputs&, std::string_view, const crash::WorldCoord&) override {}
  void emit_crash_sound(Simulation&, std::uint64_t, const rules::sound_ini::SoundReference&,
                        const crash::WorldCoord&) override {}
  void end_crash_sound(Simulation&, std::uint64_t) override {}
  util::Result<void> spawn_landing_anim(Simulation&, FrameInputs&, std::string_view, const DriveCoord&) override {
    return {};
  }
  // Takes an interned id and a cell split into parts, where spawn_landing_anim takes a name and a
  // coordinate. Both return without creating an animation.
  util::Result<void> spawn_dig_anim(Simulation&, intern::InternedId, std::int16_t, std::int16_t, std::int32_t,
                                    std::int32_t, std::uint8_t) override {
    return {};
  }
  void retire_attached_damage_smoke(Simulation&, std::uint64_t) override {}

 private:
  // A reference member cannot be reseated, so objects of this class cannot be assigned to, and the
  // hosts chosen at construction stay for its lifetime.
  OpenHosts& hosts_;
};

// --- extension modules ---
class OpenMovementExtensionModules : public virtual roles::MovementExtensionModules {
 public:
  // False tells callers that no module wants line events, so the work of collecting cells for
  // raise_module_line_events can be skipped. The raising method ignores its input in any case.
  bool modules_listen_line_events(const Simulation&) const override { return false; }
  void raise_module_line_events(Simulation&, FrameInputs&, std::uint64_t, foot_cell_process::Cell) override {}
  StepResult<bool> crush_vetoed(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override { return {}; }
  // The two optional levels are distinct answers. Empty braces leave the outer one empty, so a
  // test of the returned value is false; an engaged outer optional holding an empty inner one
  // would test true. To return that second form, the inner optional has to be built explicitly.
  std::optional<std::optional<std::vector<std::int32_t>>> path_found(
      std::uint64_t, const movement::foot_path::FootSearchResult&) override {
    return {};
  }
  StepResult<std::optional<active_locomotor::ModuleMotion>> module_motion(Simulation&, FrameInputs&,
                                                                          std::uint64_t) override {
    return {};
  }
  // Value-initialised to 0 whatever the last argument is: passing 100 gives 0, and so does passing
  // 250. The argument is not handed back as a fallback.
  std::int32_t module_scaled_speed(const Simulation&, std::uint64_t, std::int32_t) const override { return {}; }
};

// --- sight, shroud and cloaking ---
class OpenSightAndDiscovery : public virtual roles::SightAndDiscovery {
 public:
  // Takes the cell as one TrackCell, while the overload below takes two 32-bit integers and
  // returns a step result. The argument types alone decide which runs, and neither of them
  // uncloaks anything.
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
  // Success holding false, so the coordinate counts as not shrouded. The similar
  // coordinate_shrouded below gives the same false through util::Result; keep the two in agreement
  // when either gains a real lookup.
  std::expected<bool, util::Error> coordinate_is_shrouded(const Simulation&, intern::InternedId,
                                                          const foot_cell_process::WorldCoord&) const override {
    return {};
  }
  void temporal_release_if_warping(Simulation&, FrameInputs&, std::uint64_t) override {}
  void reevaluate_stock_cloak(Simulation&, FrameInputs&, std::uint64_t) override {}
  StepResult<> refresh_object_sight(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<> refresh_object_sight_border_on(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void refresh_aircraft_sight(Simulation&, FrameInputs&, std::uint64_t) override {}
  // Value-initialised to false, and discovery_mode below to 0, without reading any match settings.
  bool uses_campaign_discovery() const override { return {}; }
  std::int32_t discovery_mode(const Simulation&) const override { return {}; }
  bool player_sees_cell(const Simulation&, std::int32_t, std::int32_t) const override { return {}; }
  void refresh_airborne_sensor(Simulation&, FrameInputs&, std::uint64_t) override {}
  // With no houses listed, a loop that asks discovered_by or calls discover_techno for each house
  // has an empty body count and makes no such calls.
  std::vector<intern::InternedId> discovery_houses(const Simulation&) const override { return {}; }
  bool discovered_by(const Simulation&, std::uint64_t, intern::InternedId) const override { return false; }
  util::Result<bool> coordinate_shrouded(const Simulation&, intern::InternedId, const DriveCoord&) const override {
    return false;
  }
  // An empty optional says that nothing was discovered, so there is no number to pass to
  // queue_discovery_event. An engaged 0 would count as a discovery to a caller that tests only for
  // presence.
  std::optional<std::int32_t> discover_techno(Simulation&, std::uint64_t, intern::InternedId) override {
    return std::nullopt;
  }
  void queue_discovery_event(Simulation&, std::uint64_t, std::int32_t) override {}
  void reveal_uncached_object_sight(Simulation&, std::uint64_t) override {}
  void update_discovery_from_shroud(Simulation&, FrameInputs&, std::uint64_t) override {}
};

// --- object entry rules ---
// Gates open, nothing is scattered, nobody crushes. The terrain's verdict,
// the world's foot entry and the stored track target are the world's
// (world_object_entry).
class OpenObjectEntry : public virtual roles::ObjectEntry {
 public:
  // Stores the reference for crush_host alone; the other answers in this class are constants and
  // do not touch the hosts.
  explicit OpenObjectEntry(OpenHosts& hosts) : hosts_(hosts) {}

  // The gate counts as open from the first request, with no waiting and no building changed. A
  // unit asking on frame 1 and again on frame 50 gets true both times.
  bool request_gate_open_for_cell(Simulation&, FrameInputs&, std::uint64_t, track_arming::TrackCell) override {
    return true;
  }
  // A fresh track runs at full speed until the terrain speeds land.
  std::optional<util::native_x87::NativeF64Bits> fresh_track_target(const Simulation&, std::uint64_t, std::int32_t,
                                                                    track_arming::TrackCell) const override {
    // The optional is engaged for every object and cell, so callers do not meet the case of a
    // missing target here.
    return movement::foot_speed::kF64One;
  }
  // The objects stay in their cell, so a caller cannot assume that the cell is free after this
  // call. The optional coordinate may be empty without changing that.
  void scatter_cell_objects(Simulation&, FrameInputs&, track_arming::TrackCell, movement::locomotor::MovementLayer,
                            std::optional<DriveCoord>, bool, bool) override {}
  void scatter_blocked_track_list(Simulation&, std::uint64_t, std::int32_t, std::int32_t) override {}
  // No object is a crusher, yet crush_host below still has to return a real host, because a
  // reference cannot be null.
  bool is_crusher(const Simulation&, std::uint64_t) const override { return false; }
  StepResult<std::uint8_t> foot_can_enter(const Simulation&, std::uint64_t, foot_cell_process::Cell) const override {
    return {};
  }
  // Hands out the same cell_entry member that serves crush_sounds, but as const. The method itself
  // is const as well, so the caller gets read access only.
  const movement::bump_crush::CrushHost& crush_host(const Simulation&) const override { return hosts_.cell_entry; }
  util::Result<bool> foot_can_reach_navigation_cell(Simulation&, std::uint64_t, const DriveCoord&) override {
    return true;
  }
  // This is an engaged optional holding 0, not an empty one. A test for presence gives true and
  // the contained value is 0, so the two checks must not be mixed up.
  std::optional<std::int32_t> cell_passability(const Simulation&, std::uint64_t, movement::scatter_cell::CellXy,
                                               std::uint8_t) const override {
    return 0;
  }
  // Zero is returned as a value for every cell. The aircraft and tunnel versions below do the same
  // with their own position types, so the three movers get equal answers for the same place.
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
  // As with the other host-backed classes, the hosts are borrowed and must live longer than this
  // object. They are used here for the dock host.
  explicit OpenTransportsAndDocks(OpenHosts& hosts) : hosts_(hosts) {}

  StepResult<> powered_unit_arrival(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<bool> foot_per_cell_eaten(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  // No tunnel index is known for any object, which agrees with onyx_can_enter_tunnel giving false
  // for every pair of ids.
  std::optional<std::int32_t> onyx_tunnel_index(const Simulation&, std::uint64_t) const override { return {}; }
  bool onyx_can_enter_tunnel(const Simulation&, std::uint64_t, std::uint64_t) const override { return false; }
  StepResult<bool> onyx_enter_tunnel(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t,
                                     intern::InternedId) override {
    return {};
  }
  void release_dock_contact(Simulation&, FrameInputs&, std::uint64_t) override {}
  // No cell is offered for any movement zone, so the caller needs its own fallback for an empty
  // answer.
  std::optional<world_null_destination::Cell> nearby_wheel_cell(std::uint64_t,
                                                                rules::locomotor_type::MovementZone) override {
    return {};
  }
  bool repair_or_bunker_structure_at(world_null_destination::Cell, std::uint64_t) const override { return false; }
  bool is_carryall(std::uint64_t) const override { return false; }
  bool in_bunker(std::uint64_t) const override { return false; }
  // The dock host is the one inside OpenHosts, returned by mutable reference. Changes made through
  // it are seen by everyone who shares those hosts.
  movement::building_coordinate::DockHost& dock_host(Simulation&) override { return hosts_.docks; }
  // Neither object is changed: the passenger is not put into the transport or taken off the map by
  // this call.
  StepResult<> board_passenger(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t, std::uint8_t) override {
    return {};
  }
  bool is_weapons_factory(const Simulation&, std::uint64_t) const override { return false; }
  std::optional<DriveCoord> building_dock_coordinate(const Simulation&, std::uint64_t, std::uint64_t) const override {
    return {};
  }
  // Value-initialised to 0 for every aircraft, without consulting the rule set that is passed in.
  // Zero is a plain value here and cannot be told apart from a direction that was worked out as 0.
  std::uint8_t landing_direction(const Simulation&, const rules::ruleset::RuleSet&, std::uint64_t) const override {
    return {};
  }
  // No airfield cell is found, and find_docking_bay below finds no bay either. A caller that tries
  // one after the other ends with neither and has to handle an aircraft with nowhere to land.
  std::optional<NavTargetRef> nearest_friendly_airfield_cell(Simulation&, FrameInputs&, std::uint64_t) override {
    return {};
  }
  std::optional<std::uint64_t> find_docking_bay(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  // The request is discarded, so passengers inside the cargo remain as they were.
  void queue_kill_cargo_passengers(Simulation&, const crash::KillCargoPassengers&) override {}

 private:
  OpenHosts& hosts_;
};

// --- the airborne, teleport, rocket and tunnel processes ---
class OpenLocomotorProcesses : public virtual roles::LocomotorProcesses {
 public:
  explicit OpenLocomotorProcesses(OpenHosts& hosts) : hosts_(hosts) {}

  void clear_ion_blast_lift(Simulation&, std::uint64_t) override {}
  // The coordinate is ignored and the ground level is chosen each time. foot_should_be_on_bridge
  // at the end of this class gives the same false, so both questions agree on the level.
  bool navigation_should_be_on_bridge(const Simulation&, std::uint64_t,
                                      const foot_cell_process::WorldCoord&) const override {
    return false;
  }
  // False means that no piggyback was ended, so the caller should go on treating the current
  // locomotor as active.
  bool try_end_piggyback(std::uint64_t) override { return false; }
  void begin_drive_for_teleporter(std::uint64_t) override {}
  util::Result<bool> teleport_move_to(std::uint64_t, const DriveCoord&, bool) override { return {}; }
  bool fly_power_off(Simulation&, std::uint64_t) override { return false; }
  // Paired with drop_pod_step: with no drop pod reported, there is no reason to step one, and the
  // step does nothing if it is called anyway.
  bool has_drop_pod(const Simulation&, std::uint64_t) const override { return false; }
  StepResult<> drop_pod_step(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void mark_piggyback_walk(Simulation&, std::uint64_t, bool) override {}
  bool warp_latched(const Simulation&, std::uint64_t) const override { return false; }
  // The air modules' questions.
  void foot_set_location(Simulation&, std::uint64_t, const DriveCoord&) override {}
  bool hunter_seeker_process(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  // The height record is value-initialised, so its contents come from the defaults of its type and
  // not from the terrain or the object.
  fly_process::HunterSeekerHeight hunter_seeker_height(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  // No random number is drawn, and the result is the same value-initialised coordinate for any
  // three arguments. A version that does draw would have to do so in a fixed order for each run to
  // repeat.
  DriveCoord random_direction_coord(Simulation&, std::int32_t, std::int32_t, std::int32_t) override { return {}; }
  void queue_flight_step_tail(Simulation&, std::uint64_t) override {}
  // The object keeps its old position. A caller that goes on with the new coordinate has to carry
  // it in its own variable and not reread it from the entity.
  void set_location_marked(Simulation&, std::uint64_t, const movement::ground_pose::WorldCoord&) override {}
  void foot_neighbors_after_fly_landing(Simulation&, FrameInputs&, std::uint64_t) override {}
  void chrono_mark_occupation(Simulation&, std::uint64_t, bool) override {}
  void chrono_force_track(Simulation&, FrameInputs&, std::uint64_t, const DriveCoord&) override {}
  // Returns the shared teleport member by mutable reference, so progress kept in that host carries
  // over from one call to the next.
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
  // teleport_host is the one method in this class that reads this reference.
  OpenHosts& hosts_;
};

// --- cell searches and zones ---
class OpenCellSearches : public virtual roles::CellSearches {
 public:
  // No candidate is offered, although the role object and not the Simulation could keep search
  // state, as the method is not const.
  std::optional<occupancy::SpotCandidate> nearest_candidate(const Simulation&, std::uint64_t) override { return {}; }
  std::optional<std::uint64_t> first_ground_object(world_null_destination::Cell) const override { return {}; }
  std::optional<movement::burrowing::HighBridge> burrowing_high_bridge_record(
      const Simulation&, movement::burrowing::Cell) const override {
    return {};
  }
  // Returns the starting cell itself, so the endpoint of a bridge is wherever the search began.
  // This fits burrowing_high_bridge_record, which reports no high bridge at any cell.
  util::Result<movement::burrowing::Cell> burrowing_bridge_endpoint(const Simulation&, movement::burrowing::Cell from,
                                                                    movement::burrowing::Cell) const override {
    return from;
  }
  // Each cell is given zone 1, for any movement zone and either flag. Two cells compared by zone
  // id therefore match: 1 for the start and 1 for the goal.
  std::optional<std::uint32_t> burrowing_zone_id(const Simulation&, movement::burrowing::Cell,
                                                 movement::burrowing::MovementZone, bool) const override {
    return 1;
  }
  // Reachable for any pair of cells, in line with the common zone id above. The answer is a byte,
  // so compare it with 0 or 1 and not with a wider code.
  std::uint8_t burrowing_can_reach_normal(const Simulation&, movement::burrowing::Cell, movement::burrowing::Cell, bool,
                                          bool) const override {
    return 1;
  }
  // The cost is 0 between any two cells, so routes cannot be ranked by it: a near goal and a far
  // goal tie at 0, and the caller's order of comparison decides.
  util::Result<std::int32_t> burrowing_zone_cost(const Simulation&, movement::burrowing::Cell,
                                                 movement::burrowing::Cell) const override {
    return 0;
  }
  std::optional<movement::burrowing::Cell> burrowing_nearby_passable_cell(
      const Simulation&, movement::burrowing::Cell, const movement::burrowing::NearbyRequest&) const override {
    return {};
  }
  // No passable cell is proposed. The search for a stopping cell below is empty too, so a jumpjet
  // gets no alternative position from either.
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
  // The cell would come back as a pair of integers and not as one of the cell types used by its
  // neighbours. It is empty for every start cell.
  std::optional<std::pair<std::int32_t, std::int32_t>> chrono_nearby_passable_cell(
      const Simulation&, std::int32_t, std::int32_t, std::uint32_t, locomotion::teleport_process::TypeMovement,
      bool) const override {
    return std::nullopt;
  }
  // Answers false where burrowing_can_reach_normal answers 1. The two serve different callers and
  // do not share a helper, so reachability may differ for the same two cells.
  bool normal_reachable(const Simulation&, movement::tunnel_process::Cell,
                        movement::tunnel_process::Cell) const override {
    return false;
  }
  // Empty means that no estimate exists, which goes with normal_reachable being false. It must not
  // be replaced by 0, since 0 would read as a free route.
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
  // The request is dropped, as in the other queue methods of this class, so work that a caller
  // defers through them is not carried out later.
  void queue_teardown(Simulation&, std::uint64_t, std::int32_t) override {}
  void queue_idle(std::uint64_t) override {}
  void queue_zone_drop(std::uint64_t) override {}
  void queue_null_destination_finish(std::uint64_t) override {}
  // Stays at 0 because nothing is queued: after three calls of queue_idle the count is still 0. A
  // loop that drains until the count reaches 0 ends at once, and a count taken before and after a
  // step shows no difference.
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
  // True for every entity, airborne ones included, since the entity is not inspected.
  bool on_ground_display_layer(const game_entity::GameEntity&) const override { return true; }
  void recalc_track_cell(std::uint64_t) override {}
  void promote_playfield_membership(Simulation&, std::uint64_t) override {}
  // Empty means that the entity is in no display layer, whereas entity_layer below cannot express
  // that and gives 0. Use this form where being absent and being in layer 0 must be kept apart.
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
  // The optional bool has three states, and this is the undecided one. Testing the optional itself
  // asks whether an answer exists; the proof flag is the value inside it.
  std::optional<bool> tiberium_proof(const Simulation&, std::uint64_t, bool) const override { return {}; }
  std::optional<foot_cell_process::TiberiumDamage> tiberium_damage_under(const Simulation&, const FrameInputs&,
                                                                         std::uint64_t) const override {
    return {};
  }
  util::native_x87::NativeF64Bits transmogrify_chance(const Simulation&, const FrameInputs&,
                                                      std::uint64_t) const override {
    return {};
  }
  // With no type name returned, the caller has no string to pass to spawn_visceroid, which
  // requires one by reference.
  std::optional<std::string> visceroid_type(const FrameInputs&) const override { return {}; }
  StepResult<> spawn_visceroid(Simulation&, FrameInputs&, const foot_cell_process::WorldCoord&, const std::string&,
                               util::native_x87::NativeF64Bits) override {
    return {};
  }
  StepResult<bool> onyx_visceroid_merge(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  // Empty is distinct from an engaged false, so a caller must check for presence before reading
  // the decision.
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
  // The wait value is not stored, so a later admission test sees whatever wait the object already
  // had.
  void set_admission_wait(Simulation&, std::uint64_t, std::uint32_t) override {}
  // Both the optional id and the optional interned id may be empty. The slaves keep their present
  // state, and the result reports no error, so success here does not show that any were freed.
  util::Result<void> free_slaves_retaining_storage(Simulation&, FrameInputs&, std::uint64_t,
                                                   std::optional<std::uint64_t>,
                                                   std::optional<intern::InternedId>) override {
    return {};
  }
};

}  // namespace sim::match::open_questions
