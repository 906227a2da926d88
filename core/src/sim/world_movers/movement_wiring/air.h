/*
 * Adapts the service interfaces declared by the air modules to two backends: WorldModuleServices,
 * for operations that another world module performs, and MovementNeighbours, for the rest. Control
 * enters from an air module through a virtual call, and the override passes the ids, coordinates
 * and messages on, converting types where the two sides differ. The adapters keep only references
 * taken from one WorldModuleServices, so that object and what it refers to must outlive them.
 * WorldJumpjetServices also holds a WorldAirServices, and sends location, speed factor and
 * deselection through it so that jumpjets and aircraft share one path. Failures come back as
 * Result or StepResult and are handed to the caller unchanged.
 */
#pragma once

// The world's air modules wired to each other and to the ground modules:
// the fly process, fly orders, fly landing, fire location and aircraft
// destination, rocket and jumpjet cruise services answered module to module where the service is
// another module's operation, the rest forwarded to MovementNeighbours.
// Built over the frame's WorldModuleServices; owns nothing.

#include <cstdint>
#include <optional>

#include "sim/game_entity/crash.h"
#include "sim/movement/jumpjet_movement.h"
#include "sim/world_movers/aircraft_destination.h"
#include "sim/world_movers/aircraft_fire_location.h"
#include "sim/world_movers/aircraft_landing_base.h"
#include "sim/world_movers/fly_landing.h"
#include "sim/world_movers/fly_orders.h"
#include "sim/world_movers/fly_process.h"
#include "sim/world_movers/jumpjet_cruise.h"
#include "sim/world_movers/module_track_marks.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/rocket_flight.h"

namespace sim::world::movement_wiring {

// The crash's services: the placement marks are the ground modules', the
// location, display and radio the same neighbours the aircraft use; the
// rest goes to the neighbours.
class WorldCrashServices final : public crash::CrashServices {
 public:
  // Both references come from the constructor argument, so neither depends on the other member
  // being set first. The neighbours are fetched once here; later calls use that same object.
  explicit WorldCrashServices(WorldModuleServices& module) : module_(module), neighbours_(module.neighbours()) {}

  // The tag event at the object's cell.
  util::Result<void> dispatch_object_tag_event(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                               std::int32_t event, std::optional<std::uint64_t> source) override;
  util::Result<void> raise_module_fatal_without_damage(Simulation& world, FrameInputs& inputs,
                                                       std::uint64_t id) override;
  // An absent killer is passed on as an empty optional, not replaced by an id such as 0, so a
  // crash without a known killer stays distinguishable from one caused by an object.
  util::Result<void> record_the_kill_by_warhead(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                std::optional<std::uint64_t> killer) override {
    return neighbours_.record_crash_kill(world, inputs, id, killer);
  }
  // The neighbours' transmit answers with a byte, which WorldAirServices::transmit returns. This
  // interface has no room for it, so the reply is dropped here and the crash cannot react to it.
  void transmit_radio_message(Simulation&, FrameInputs&, std::uint64_t from, std::uint64_t to,
                              std::uint8_t message) override {
    neighbours_.transmit(from, to, message);
  }
  // The stun picks its foot or techno form by category, as the crash does.
  void foot_stun(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    neighbours_.crash_stun(world, inputs, id);
  }
  // Makes the same call as foot_stun, because crash_stun does the choosing. Whichever of the two
  // the crash picks, the result is the same, so a change to one must be made to the other.
  void techno_stun(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    neighbours_.crash_stun(world, inputs, id);
  }
  void queue_kill_cargo_passengers(Simulation& world, const crash::KillCargoPassengers& follow_up) override {
    neighbours_.queue_kill_cargo_passengers(world, follow_up);
  }
  // This goes to a queueing call, so a caller must not rely on other objects having let go of the
  // id by the time it returns.
  void announce_detach_all(Simulation& world, std::uint64_t id) override {
    neighbours_.queue_crash_detach_all(world, id);
  }
  // The neighbours answer with a number and not a bool. Zero means the scenario is not
  // initialising and any other value means it is, so 0 gives false while 1 and 2 both give true.
  bool scenario_initialising(const Simulation& world) const override { return neighbours_.scenario_init(world) != 0; }
  void display_layers_remove(Simulation& world, std::uint64_t id) override {
    neighbours_.air_display_remove(world, id);
  }
  void unmark_entity_remove(Simulation& world, std::uint64_t id) override {
    neighbours_.crash_unmark_placement(world, id);
  }
  // The crash and the ground modules use separate coordinate types. The three components are
  // copied one for one, without scaling or rounding: a crash coordinate of (2560, 1280, 300)
  // reaches the neighbours as the DriveCoord (2560, 1280, 300).
  void foot_set_location(Simulation& world, std::uint64_t id, const crash::WorldCoord& at) override {
    neighbours_.foot_set_location(world, id, DriveCoord{at.x, at.y, at.z});
  }
  // Putting the mark goes to module_, while taking it off in unmark_entity_remove goes to the
  // neighbours. The two must keep agreeing on which cells an object occupies, so look at both
  // routes when changing either.
  void foot_mark_put(Simulation& world, std::uint64_t id) override { module_.foot_mark_put(world, id); }
  void submit_entity_display(Simulation& world, std::uint64_t id) override {
    neighbours_.submit_entity_display(world, id);
  }
  // The animation name is a view and is not copied here, so the text behind it has to stay alive
  // at least until the call returns.
  void admit_death_anim(Simulation& world, FrameInputs& inputs, std::string_view anim,
                        const crash::WorldCoord& at) override {
    neighbours_.admit_crash_smoke(world, inputs, anim, at);
  }
  void queue_death_weapon_detonation(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                     bool overlay_registry) override {
    neighbours_.queue_death_weapon_detonation(world, inputs, id, overlay_registry);
  }
  util::Result<void> unit_death_explosion(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // The result has three outcomes that must be kept apart: an error, a successful false and a
  // successful true. An absent warhead is also passed on as absent, with no default name filled in
  // here.
  util::Result<bool> falling_damage(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                    const std::optional<std::string>& warhead) override {
    return neighbours_.crash_falling_damage(world, inputs, id, warhead);
  }
  // Unlike WorldAirServices::uninit, which returns nothing, this reports failure. The crash gets
  // its own neighbour call, uninit_crashed, so the two removals are not interchangeable.
  util::Result<void> uninit_with_context(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return neighbours_.uninit_crashed(world, inputs, id);
  }
  bool house_is_human_player(const Simulation& world, intern::InternedId house) const override {
    return neighbours_.house_is_human_player(world, house);
  }
  // The sound is tied to the object's id, and end_tied_sound takes that same id to end it. Pass
  // the same object to both, or the end will not refer to the sound that was started.
  void emit_tied_sound(Simulation& world, std::uint64_t id, const rules::sound_ini::SoundReference& sound,
                       const crash::WorldCoord& at) override {
    neighbours_.emit_crash_sound(world, id, sound, at);
  }
  void end_tied_sound(Simulation& world, std::uint64_t id) override { neighbours_.end_crash_sound(world, id); }

 private:
  // A reference member cannot be reseated, so the object can be copied but not assigned. Build a
  // new one for another WorldModuleServices instead of trying to reuse this one.
  WorldModuleServices& module_;
  MovementNeighbours& neighbours_;
};

// One object stands behind five service interfaces, so a method whose signature appears in several
// of them is answered by a single override here. Where the interfaces differ in signature, as with
// aircraft_strafes, landing_base and aircraft_may_leave_map, there is one overload for each form.
// When changing the behaviour of one overload, check its twin, or two air modules will get
// different answers to the same question.
class WorldAirServices final : public fly_process::FlyProcessServices,
                               public fly_landing::FlyLandingServices,
                               public aircraft_fire_location::AircraftFireLocationServices,
                               public aircraft_destination::AircraftDestinationServices,
                               public rocket_flight::RocketFlightServices {
 public:
  // The world and inputs are taken from the module at construction, so the object belongs to that
  // frame. Methods that receive their own world or inputs use those, and the stored inputs serve
  // signatures that carry none.
  explicit WorldAirServices(WorldModuleServices& module)
      : module_(module), world_(module.world()), inputs_(module.inputs()), neighbours_(module.neighbours()) {}

  // Answered by the world's modules.
  movement::foot_mark::FootMarkHost& foot_mark_host() override { return module_.foot_mark_host(); }
  // The object is its own coordinate host, so the returned reference is valid only as long as this
  // object is. Do not keep it beyond the call chain that asked for it.
  movement::foot_coordinate::NavCoordinateHost& nav_coordinate_host() override { return *this; }
  // An empty optional means that no coordinate was found for the id. It is handed on as it is, so
  // the caller has to test it before using the coordinate.
  std::optional<DriveCoord> target_get_coords(std::uint64_t id) override { return module_.target_get_coords(id); }
  util::Result<DriveCoord> structure_navigation_coordinate(const game_entity::GameEntity& building,
                                                           std::optional<std::uint64_t> requester) override {
    return module_.structure_navigation_coordinate(building, requester);
  }
  // fly_orders::begin_fly_landing.
  StepResult<bool> begin_fly_landing(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // aircraft_fire_location::aircraft_find_attack_cell for the building,
  // then the fire-location centre of the target it answers.
  std::optional<DriveCoord> attack_cell_coordinate(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                   std::uint64_t building) override;
  // foot_cell_process::deselect_over_player_shroud.
  void deselect_over_player_shroud(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // aircraft_fire_location::aircraft_find_attack_cell near the target.
  std::optional<NavTargetRef> find_attack_cell(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                               const NavTargetRef& near) override;
  // fly_orders::begin_fly_takeoff and fly_orders::move_air_coordinate
  // without path timers; their refusals are not errors.
  util::Result<void> begin_fly_takeoff(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Because a refusal is not an error, a successful result does not prove that the aircraft is now
  // heading for the destination. Only a real failure stops the caller.
  util::Result<void> move_air_coordinate(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                         const DriveCoord& destination) override;

  // Forwarded to the neighbours.
  void foot_set_location(Simulation& world, std::uint64_t id, const DriveCoord& at) override {
    neighbours_.foot_set_location(world, id, at);
  }
  // crash::fly_crash_fall over the crash services.
  StepResult<bool> fly_crash_fall(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  bool hunter_seeker_process(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return neighbours_.hunter_seeker_process(world, inputs, id);
  }
  void commence_mission_if_ready(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    neighbours_.commence_mission_if_ready(world, inputs, id);
  }
  void hunter_seeker_update_target(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    neighbours_.hunter_seeker_update_target(world, inputs, id);
  }
  fly_process::HunterSeekerHeight hunter_seeker_height(Simulation& world, FrameInputs& inputs,
                                                       std::uint64_t id) override {
    return neighbours_.hunter_seeker_height(world, inputs, id);
  }
  void hunter_seeker_detonate(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    neighbours_.hunter_seeker_detonate(world, inputs, id);
  }
  std::int32_t module_scaled_speed(const Simulation& world, std::uint64_t id, std::int32_t speed) const override {
    return neighbours_.module_scaled_speed(world, id, speed);
  }
  // The rule set is left unnamed because the neighbours' question does not take it. This overload
  // therefore gives the same answer as the one below for the same aircraft and rank, whatever
  // rules the caller passes.
  bool aircraft_strafes(const Simulation& world, const rules::ruleset::RuleSet&, std::uint64_t id,
                        std::int32_t rank) const override {
    return neighbours_.aircraft_strafes(world, id, rank);
  }
  bool aircraft_strafes(const Simulation& world, std::uint64_t aircraft, std::int32_t rank) const override {
    return neighbours_.aircraft_strafes(world, aircraft, rank);
  }
  std::optional<DriveCoord> attack_target_coordinate(const Simulation& world, std::uint64_t id) const override {
    return neighbours_.attack_target_coordinate(world, id);
  }
  bool aircraft_may_leave_map(const Simulation& world, std::uint64_t id) const override {
    return neighbours_.aircraft_may_leave_map(world, id);
  }
  // This form also hands the inputs to the neighbours, which choose by overload. Dropping the
  // argument would still compile but would silently select the other neighbour call.
  bool aircraft_may_leave_map(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) const override {
    return neighbours_.aircraft_may_leave_map(world, inputs, id);
  }
  DriveCoord random_direction_coord(Simulation& world, std::int32_t x, std::int32_t y, std::int32_t distance) override {
    return neighbours_.random_direction_coord(world, x, y, distance);
  }
  std::optional<DriveCoord> building_dock_coordinate(const Simulation& world, std::uint64_t building,
                                                     std::uint64_t id) const override {
    return neighbours_.building_dock_coordinate(world, building, id);
  }
  std::uint8_t landing_direction(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                 std::uint64_t id) const override {
    return neighbours_.landing_direction(world, rules, id);
  }
  // The landing phase over fly_landing (movement_wiring/air); the take-off
  // part goes to the neighbours.
  StepResult<> complete_fly_phase(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void queue_flight_step_tail(Simulation& world, std::uint64_t id) override {
    neighbours_.queue_flight_step_tail(world, id);
  }
  void queue_teardown(Simulation& world, std::uint64_t id, std::int32_t reason) override {
    neighbours_.queue_teardown(world, id, reason);
  }

  // The count is the neighbours' own and the world argument is ignored. The queueing methods below
  // also go to the neighbours, so work queued through them belongs to the same side that is asked
  // here.
  std::size_t follow_up_count(const Simulation&) const override { return neighbours_.follow_up_count(); }
  void queue_stop(Simulation&, std::uint64_t id) override { neighbours_.queue_fly_stop(id); }
  // An empty target is a valid argument and is forwarded as such. The destination is queued and
  // not set on the spot, so reading it straight after this call may still show the old one.
  void queue_destination(Simulation&, std::uint64_t id, const std::optional<NavTargetRef>& target) override {
    neighbours_.queue_aircraft_destination(id, target);
  }
  void queue_power_off_completion(Simulation&, std::uint64_t id) override {
    neighbours_.queue_power_off_completion(id);
  }
  void queue_idle(Simulation&, std::uint64_t id) override { neighbours_.queue_idle(id); }
  std::optional<NavTargetRef> nearest_friendly_airfield_cell(Simulation& world, FrameInputs& inputs,
                                                             std::uint64_t id) override {
    return neighbours_.nearest_friendly_airfield_cell(world, inputs, id);
  }
  // Uses the rules of the inputs passed by the caller, where the overload below uses those stored
  // at construction. Both run the same calculation, so they agree as long as the caller passes the
  // inputs of the frame this object was built for.
  std::int32_t landing_base(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) const override {
    return aircraft_landing_base::landing_base(world, inputs.rules, id);
  }
  std::int32_t landing_base(const Simulation& world, std::uint64_t id) const override {
    return aircraft_landing_base::landing_base(world, inputs_.rules, id);
  }
  // The answer tells the fly orders whether planning started. WorldJumpjetServices makes the same
  // neighbour call but discards this answer, since its interface returns nothing.
  bool planning_start_actor(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return neighbours_.planning_start_actor(world, inputs, id);
  }
  // jumpjet_movement::run_jumpjet_order for a move over the jumpjet orders'
  // world host.
  std::int32_t run_jumpjet_order(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                 const DriveCoord& coordinate) override;
  void jumpjet_lift_ends_unload(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Takes only the sender; the module finds the contact. It is the same operation as
  // transmit_to_contact, under the name another interface uses, and it returns the contact's reply
  // byte.
  std::uint8_t transmit_object_message_to_contact(Simulation&, FrameInputs&, std::uint64_t from,
                                                  std::uint8_t message) override {
    return module_.transmit_to_contact(from, message);
  }
  std::optional<std::uint8_t> house_waypoint_edge(const Simulation& world, intern::InternedId owner) const override {
    return neighbours_.house_waypoint_edge(world, owner);
  }

  void acquire_hunter_seeker_target(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    neighbours_.acquire_hunter_seeker_target(world, inputs, id);
  }
  // Sends through the same neighbour call as transmit but drops the reply. A caller that needs to
  // know how the receiver answered has to use transmit instead.
  void send_radio_message(Simulation&, FrameInputs&, std::uint64_t from, std::uint64_t to,
                          std::uint8_t message) override {
    neighbours_.transmit(from, to, message);
  }
  void broadcast_radio_message(Simulation&, FrameInputs&, std::uint64_t from, std::uint8_t message) override {
    neighbours_.broadcast_radio_message(from, message);
  }
  // The interface passes the mission as a plain number, and the cast does not check it. The caller
  // must therefore supply a value that belongs to MissionType, since a number outside it would go
  // on to the neighbours as it is.
  void mission_queue_exact(Simulation&, FrameInputs&, std::uint64_t id, std::int32_t mission) override {
    neighbours_.mission_queue_exact(id, static_cast<rules::mission_data::MissionType>(mission));
  }
  // An empty optional means that no passable cell was found near the given one. The caller must
  // handle that case and not treat it as the original cell or as cell (0, 0).
  std::optional<aircraft_fire_location::CellXy> nearby_passable_cell(
      const Simulation& world, std::uint64_t id, aircraft_fire_location::CellXy near) const override {
    return neighbours_.nearby_passable_cell(world, id, near);
  }
  // Separate from lifted_null_destination and queue_null_destination_finish below: this queues the
  // fly stop's null destination, while the last queues only the finish of one. They lead to
  // different follow-ups and cannot replace each other.
  void queue_null_destination(Simulation&, std::uint64_t id) override { neighbours_.queue_fly_null_destination(id); }
  void refresh_object_sight(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    neighbours_.refresh_aircraft_sight(world, inputs, id);
  }

  std::int32_t weapon_range(const Simulation& world, std::uint64_t aircraft, std::int32_t index) const override {
    return neighbours_.weapon_range(world, aircraft, index);
  }
  bool uses_campaign_discovery() const override { return neighbours_.uses_campaign_discovery(); }
  std::int32_t discovery_mode(const Simulation& world) const override { return neighbours_.discovery_mode(world); }
  bool player_sees_cell(const Simulation& world, std::int32_t x, std::int32_t y) const override {
    return neighbours_.player_sees_cell(world, x, y);
  }
  bool team_moving_outside_playfield(const Simulation& world, std::uint64_t aircraft) const override {
    return neighbours_.team_moving_outside_playfield(world, aircraft);
  }
  // The grid host is borrowed from the neighbours and returned without a null check. Ownership
  // stays where it was, so a caller must neither delete it nor keep it after the frame.
  const pathfinding::passability::OverlayGridHost* overlays() const override { return neighbours_.overlays(); }

  std::uint8_t transmit(Simulation&, FrameInputs&, std::uint64_t from, std::uint64_t to,
                        std::uint8_t message) override {
    return neighbours_.transmit(from, to, message);
  }
  std::uint8_t transmit_to_contact(Simulation&, FrameInputs&, std::uint64_t from, std::uint8_t message) override {
    return module_.transmit_to_contact(from, message);
  }
  std::optional<std::uint64_t> find_docking_bay(Simulation& world, FrameInputs& inputs,
                                                std::uint64_t aircraft) override {
    return neighbours_.find_docking_bay(world, inputs, aircraft);
  }
  // Missions are set by three different routes here: this one queues a follow-up for the aircraft,
  // mission_queue_exact goes to the neighbours' exact queue, and mission_commence_exact starts a
  // mission. Swapping one for another changes when the mission takes effect.
  void queue_mission_deferred(Simulation&, std::uint64_t id, rules::mission_data::MissionType mission) override {
    neighbours_.queue_aircraft_mission(id, mission);
  }
  bool mission_ready_to_commence(const Simulation& world, std::uint64_t id) const override {
    return neighbours_.mission_ready_to_commence(world, id);
  }
  void mission_commence_exact(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    neighbours_.mission_commence_exact(world, inputs, id);
  }
  bool clear_attack_target(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return neighbours_.clear_attack_target(world, inputs, id);
  }
  void enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool flag) override {
    neighbours_.aircraft_enter_idle_mode(world, inputs, id, flag);
  }
  void lifted_null_destination(Simulation& world, std::uint64_t id) override;
  void queue_null_destination_finish(Simulation&, std::uint64_t id) override {
    neighbours_.queue_null_destination_finish(id);
  }
  // The three stops go to the modules and report differently: walking can fail with an error, the
  // jumpjet answers a bool, and the tunnel answers nothing. Ignoring the first would lose a
  // failure.
  util::Result<void> walk_stop(Simulation&, FrameInputs&, std::uint64_t id) override { return module_.walk_stop(id); }
  bool jumpjet_stop(Simulation&, FrameInputs&, std::uint64_t id) override { return module_.jumpjet_stop(id); }
  void tunnel_stop(Simulation&, std::uint64_t id) override { module_.tunnel_stop(id); }
  bool in_bunker(const Simulation&, std::uint64_t id) const override { return neighbours_.in_bunker(id); }
  void queue_lift_release(Simulation&, std::uint64_t id) override { neighbours_.queue_lift_release(id); }
  // This and the five visits after it hand back the neighbours' StepResult whole, so an
  // interrupted or failed step is not mistaken for an answer. The exit and patrol visits carry
  // their own answer types instead of a number.
  StepResult<std::int32_t> move_visit(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return neighbours_.move_visit(world, inputs, id);
  }
  StepResult<std::int32_t> carryall_move_visit(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return neighbours_.carryall_move_visit(world, inputs, id);
  }
  StepResult<std::int32_t> enter_visit(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return neighbours_.enter_visit(world, inputs, id);
  }
  StepResult<aircraft_destination::ExitAnswer> exit_visit(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                          const aircraft_destination::ExitInputs& exit) override {
    return neighbours_.exit_visit(world, inputs, id, exit);
  }
  StepResult<std::int32_t> hunt_visit(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                      const aircraft_destination::HuntInputs& hunt) override {
    return neighbours_.hunt_visit(world, inputs, id, hunt);
  }
  StepResult<aircraft_destination::PatrolAnswer> patrol_visit(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                              std::uint32_t step) override {
    return neighbours_.patrol_visit(world, inputs, id, step);
  }
  bool owner_is_human(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) const override {
    return neighbours_.owner_is_human(world, inputs, id);
  }
  bool in_team(const Simulation& world, std::uint64_t id) const override { return neighbours_.in_team(world, id); }
  std::uint32_t airstrike_word(const Simulation& world, std::uint64_t id) const override {
    return neighbours_.airstrike_word(world, id);
  }

  // An absent value is different from a factor of zero, so the caller must test for it before
  // scaling a speed. The jumpjet services read their factor through this method as well, so a
  // change here affects both kinds of mover.
  std::optional<util::native_x87::NativeF64Bits> speed_factor(const Simulation& world,
                                                              std::uint64_t id) const override {
    return module_speed_modifier(world, id);
  }
  // Damage comes before the warhead here, the reverse of combat_explosion below. Keep each order
  // when adding a call, as both methods simply pass their arguments through in the order they
  // receive them.
  bool apply_area_damage(Simulation& world, FrameInputs& inputs, const rocket_flight::WorldCoord& at,
                         std::int32_t damage, intern::InternedId warhead, std::uint64_t source) override {
    return neighbours_.apply_area_damage(world, inputs, at, damage, warhead, source);
  }
  void add_combat_light(Simulation& world, const rocket_flight::CombatLight& light) override {
    neighbours_.add_combat_light(world, light);
  }
  bool detonate_bullet(Simulation& world, FrameInputs& inputs, const rocket_flight::RocketBullet& bullet,
                       const rocket_flight::WorldCoord& at) override {
    return neighbours_.detonate_bullet(world, inputs, bullet, at);
  }
  void spawn_named_anim(Simulation& world, FrameInputs& inputs, std::string_view name,
                        const rocket_flight::WorldCoord& at, std::int32_t a, std::int32_t b) override {
    neighbours_.spawn_named_anim(world, inputs, name, at, a, b);
  }
  void combat_explosion(Simulation& world, FrameInputs& inputs, intern::InternedId warhead, std::int32_t damage,
                        const rocket_flight::WorldCoord& at, std::int8_t level) override {
    neighbours_.combat_explosion(world, inputs, warhead, damage, at, level);
  }
  void submit_display(Simulation& world, std::uint64_t id) override { neighbours_.submit_entity_display(world, id); }
  // Sets the location through a different neighbour call from foot_set_location above. The two are
  // not interchangeable, even though both take an id and a coordinate.
  void set_location_marked(Simulation& world, std::uint64_t id, const rocket_flight::WorldCoord& at) override {
    neighbours_.set_location_marked(world, id, at);
  }
  // Returns nothing, so the caller cannot learn whether the removal succeeded. Treat the id as
  // gone after this call and do not look the object up again without checking.
  void uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    neighbours_.uninit(world, inputs, id);
  }

 private:
  // The landing part of the landing phase.
  StepResult<> land(Simulation& world, FrameInputs& inputs, std::uint64_t id);
  // The take-off part of the landing phase.
  void take_off(Simulation& world, std::uint64_t id);

  WorldModuleServices& module_;
  // The inline methods work on the world passed to them and not on this reference. Both must be
  // the same world, or one call could read one world and change another.
  Simulation& world_;
  // Needed by the landing_base overload that receives no inputs. It refers to the frame's inputs
  // without copying them, so it must not outlive that frame.
  FrameInputs& inputs_;
  MovementNeighbours& neighbours_;
};

// The world host of the jumpjet orders: the raw occupation, the infantry
// spot, the NavCom coordinate and the destruction of a jumpjet that found no
// place to land are the world's modules'; the end of an Unload mission and
// the nearby-cell searches go to the neighbours. The destruction queues
// follow-ups.
class WorldJumpjetOrders final : public movement::jumpjet_movement::JumpjetWorldHost {
 public:
  // Built like the other adapters: it stores references only, so making one for a single order
  // call is cheap. The module must stay alive until the order has returned.
  explicit WorldJumpjetOrders(WorldModuleServices& module) : module_(module), neighbours_(module.neighbours()) {}

  // The world of one order call over this host: the entity store, the map
  // cells (none without a resolved terrain), the frame and the general
  // rules' BlockagePathDelay.
  movement::jumpjet_movement::JumpjetOrderWorld order_world();

  // The order entry points over this host: the move's outcome byte, whether
  // a stop ran (false when it was refused) and whether a foot destination
  // was carried out. A stop that finds no place to land queues the
  // jumpjet's destruction.
  std::uint8_t move_to(std::uint64_t owner, const DriveCoord& destination);
  bool stop(std::uint64_t owner, bool skip);
  bool foot_destination(std::uint64_t owner, const NavTargetRef& target);

  void complete_unload_by_jumpjet_move(std::uint64_t id) override;
  // track_marks::object_raw_receiver_at withdrawing the mark, in the rules'
  // Onyx form.
  void release_raw_receiver_at(std::uint64_t id, const DriveCoord& at) override;
  // The bridge argument has three states: no value, false and true. They are passed as an optional
  // so that "not specified" stays distinct from "not on a bridge"; replacing an empty one with
  // false would change the search.
  std::optional<locomotion::jumpjet_flight::CellXy> nearby_passable_cell(std::uint64_t owner,
                                                                         locomotion::jumpjet_flight::CellXy cell,
                                                                         std::optional<bool> bridge) override;
  // Kept apart from nearby_passable_cell because it takes no bridge choice. An empty answer means
  // that the search found no cell, which a stop has to handle before it uses a position.
  std::optional<locomotion::jumpjet_flight::CellXy> stop_search_cell(std::uint64_t owner,
                                                                     locomotion::jumpjet_flight::CellXy cell) override;
  // bump_crush::pick_infantry_sublocation at the point, drawing from the
  // scenario generator; the spot's offset inside the cell.
  std::optional<std::pair<std::int32_t, std::int32_t>> free_infantry_spot_offset(std::uint64_t owner,
                                                                                 const DriveCoord& point) override;
  // foot_coordinate::nav_target_coordinate on the owner's behalf.
  util::Result<DriveCoord> nav_target_coordinate(std::uint64_t owner, const NavTargetRef& target) override;
  // The C4 damage of the owner's own health, queued; the jumpjet destination
  // is cleared at once, before the damage runs.
  void queue_destroy_jumpjet(std::uint64_t owner) override;

 private:
  // The order methods receive only ids and coordinates, without a world or inputs, so the frame
  // has to be reached through this reference.
  WorldModuleServices& module_;
  MovementNeighbours& neighbours_;
};

// The jumpjet cruise's services: the marks, bridges, null destination,
// scatter and per-cell arrival are the ground modules', the set-location,
// speed factor and deselection the same as the aircraft's; the rest is
// forwarded to the neighbours. (The cruise's planning start answers
// nothing, the fly orders' answers whether it started, so the two cannot
// share one class.)
class WorldJumpjetServices final : public jumpjet_cruise::JumpjetCruiseServices, public ModuleTrackMarks {
 public:
  // The ModuleTrackMarks base is built first and then the members in declaration order. Each takes
  // the same constructor argument, so the marks, the aircraft services and this object all work on
  // one frame.
  explicit WorldJumpjetServices(WorldModuleServices& module)
      : ModuleTrackMarks(module),
        module_(module),
        air_(module),
        inputs_(module.inputs()),
        neighbours_(module.neighbours()) {}

  const pathfinding::core::PathGrid* bridges() const override { return module_.bridges(); }
  // Goes straight to the module, unlike the aircraft's queue_null_destination, which queues a
  // follow-up. Code that runs after this call should expect the owner's destination to have been
  // dealt with already.
  void assign_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t owner) override {
    module_.assign_null_destination(world, inputs, owner);
  }
  util::Result<void> scatter(Simulation& world, FrameInputs& inputs, std::uint64_t owner) override {
    return module_.scatter(world, inputs, owner);
  }
  // cell_arrival::per_cell_process_in_mode in arrival mode 1.
  StepResult<bool> per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t owner) override;
  // Goes through air_ instead of asking for the modifier again, so jumpjets and aircraft cannot
  // drift apart. An absent factor comes back as absent.
  std::optional<util::native_x87::NativeF64Bits> speed_factor(const Simulation& world,
                                                              std::uint64_t owner) const override {
    return air_.speed_factor(world, owner);
  }
  // The call passes through air_ to the neighbours' foot_set_location. Changing the aircraft's
  // override therefore also changes how a cruising jumpjet is moved.
  void foot_set_location(Simulation& world, std::uint64_t owner, const DriveCoord& at) override {
    air_.foot_set_location(world, owner, at);
  }
  void deselect_over_player_shroud(Simulation& world, FrameInputs& inputs, std::uint64_t owner) override {
    air_.deselect_over_player_shroud(world, inputs, owner);
  }

  // The outer Result tells whether the question could be answered, and the number inside is the
  // answer. Check for an error first; a failed query is not the same as a cell that cannot be
  // entered.
  util::Result<std::int32_t> mover_can_enter(Simulation& world, std::uint64_t owner,
                                             jumpjet_cruise::CellXy cell) override {
    return neighbours_.jumpjet_mover_can_enter(world, owner, cell);
  }
  // jumpjet_cruise::wheel_clear_query over the world's grids and the
  // neighbours' overlays.
  std::int32_t cell_passability(const Simulation& world, jumpjet_cruise::CellXy cell) const override;
  std::optional<DriveCoord> target_coords(const Simulation& world, std::uint64_t owner) const override {
    return neighbours_.attack_target_coordinate(world, owner);
  }
  // The neighbours answer whether planning started, and that bool is dropped. WorldAirServices has
  // to return it, and a method cannot override one base returning void and another returning bool
  // with the same parameters.
  void planning_start_actor(Simulation& world, FrameInputs& inputs, std::uint64_t owner) override {
    neighbours_.planning_start_actor(world, inputs, owner);
  }
  bool on_ground_display_layer(const Simulation&, const game_entity::GameEntity& object) const override {
    return neighbours_.on_ground_display_layer(object);
  }
  // The cell coordinates are unsigned 16-bit values, so the caller must rule out negative cells
  // first. A coordinate of -1 would arrive as 65535 and name a cell far from the intended one.
  void discover_at_cell(Simulation&, std::uint64_t object, std::uint16_t x, std::uint16_t y) override {
    neighbours_.discover_at_cell(object, x, y);
  }
  void stop_receiving_animation(Simulation&, std::uint64_t contact) override {
    neighbours_.stop_receiving_animation(contact);
  }
  void recalculate_track_cell(Simulation&, std::uint64_t owner) override { neighbours_.recalc_track_cell(owner); }
  void refresh_airborne_sensor(Simulation& world, FrameInputs& inputs, std::uint64_t owner) override {
    neighbours_.refresh_airborne_sensor(world, inputs, owner);
  }
  void submit_entity_display(Simulation& world, std::uint64_t owner) override {
    neighbours_.submit_entity_display(world, owner);
  }
  // dropped_objects' and the lift's over the neighbours' services
  // (movement_wiring/ground).
  StepResult<bool> dropped_impact(Simulation& world, FrameInputs& inputs, std::uint64_t owner) override;
  // Reports only how the step ended, where dropped_impact also answers a bool. A caller has to
  // look at the step result of both before it goes on with the object.
  StepResult<> dropped_sink(Simulation& world, FrameInputs& inputs, std::uint64_t owner) override;
  // The jumpjet's stop, skipped while the scenario initialises; whether it
  // was refused is not asked.
  void jumpjet_stop_moving(Simulation& world, FrameInputs& inputs, std::uint64_t owner) override;
  // The id is that of the object holding the locomotor, where most methods of this class take the
  // moving owner's. Passing the owner by habit would release the wrong object.
  StepResult<> release_locomotor(Simulation& world, FrameInputs& inputs, std::uint64_t holder) override;
  bool preflight_represented(Simulation& world, std::uint64_t owner) override {
    return neighbours_.preflight_represented(world, owner);
  }
  // Answers yes or no before anything is assigned. apply_destination returns nothing and cannot
  // report a refusal, so a caller that needs to know must ask first.
  bool preflight_destination(Simulation& world, std::uint64_t owner) override {
    return neighbours_.preflight_destination(world, owner);
  }
  void apply_destination(Simulation& world, FrameInputs& inputs, std::uint64_t owner,
                         const NavTargetRef& target) override {
    neighbours_.apply_destination(world, inputs, owner, target);
  }
  // The cruise's signature carries no inputs, so the stored ones are used. The call itself is the
  // one that WorldAirServices::refresh_object_sight makes with the inputs it is given.
  void refresh_object_sight(Simulation& world, std::uint64_t owner) override {
    neighbours_.refresh_aircraft_sight(world, inputs_, owner);
  }
  // The cell and the owner change places, and the cell is converted to the track's own type. For
  // cell (12, 40) and owner 7 the neighbours receive owner 7 first and then the TrackCell (12,
  // 40).
  void pickup_crate(Simulation& world, FrameInputs& inputs, jumpjet_cruise::CellXy cell, std::uint64_t owner) override {
    neighbours_.pickup_crate(world, inputs, owner, track_arming::TrackCell{cell.x, cell.y});
  }
  util::Result<void> infantry_do_action(Simulation& world, FrameInputs& inputs, std::uint64_t owner,
                                        std::int32_t action) override {
    return neighbours_.infantry_do_action(world, inputs, owner, action);
  }
  std::vector<intern::InternedId> discovery_houses(const Simulation& world) const override {
    return neighbours_.discovery_houses(world);
  }
  bool discovered_by(const Simulation& world, std::uint64_t owner, intern::InternedId house) const override {
    return neighbours_.discovered_by(world, owner, house);
  }
  // An error and a successful false mean different things: the first says that the shroud could
  // not be determined, the second that the coordinate is not shrouded for this house.
  util::Result<bool> coordinate_shrouded(const Simulation& world, intern::InternedId house,
                                         const DriveCoord& at) const override {
    return neighbours_.coordinate_shrouded(world, house, at);
  }
  // Takes a mutable world, where discovered_by only asks. An empty optional means there is no
  // number to act on, and it must not be read as 0.
  std::optional<std::int32_t> discover_techno(Simulation& world, std::uint64_t owner,
                                              intern::InternedId house) override {
    return neighbours_.discover_techno(world, owner, house);
  }
  void queue_discovery_event(Simulation& world, std::uint64_t owner, std::int32_t event) override {
    neighbours_.queue_discovery_event(world, owner, event);
  }
  // The message arrives as 32 bits and is narrowed to the byte that transmit takes. Values from 0
  // to 255 pass unchanged, while a larger one keeps only its low eight bits: 259 would be sent as
  // 3. The contact's reply is dropped.
  void transmit_radio_message(Simulation&, FrameInputs&, std::uint64_t owner, std::uint64_t contact,
                              std::int32_t message) override {
    neighbours_.transmit(owner, contact, static_cast<std::uint8_t>(message));
  }

 private:
  WorldModuleServices& module_;
  // Held by value but built over the same module, so it adds no separate state; it only refers to
  // the same frame and neighbours. It has to be a member and not a base because of the clashing
  // planning start.
  WorldAirServices air_;
  // Used by refresh_object_sight, which receives no inputs of its own. Methods that are given
  // inputs pass those on instead.
  FrameInputs& inputs_;
  MovementNeighbours& neighbours_;
};

}  // namespace sim::world::movement_wiring
