/*
 * Declares the object graph that moves everything for one frame. WorldMovement builds the module
 * services first, then the ground and active hosts over them, then the turn host over both. The
 * turn host starts the locomotor step, the hosts answer it, and ground movers reach movement_road,
 * which creates separate walk services for walkers. The parts share one world, one set of inputs
 * and one neighbours object by reference, so a change made by one is seen by the others and all
 * must outlive the frame. Many service names are overloaded, and the argument types decide which
 * module's interface is answered.
 */
#pragma once

// The world's movement modules wired to each other: one services object
// that answers every module's services interface with the operation of the
// world module that provides it, and the world's implementations of the
// object turn's movement hosts. What belongs to a subsystem the world does
// not hold yet goes to MovementNeighbours. Everything here is built for
// one frame over the world, the frame's inputs and the neighbours, and
// owns nothing.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/components/components.h"
#include "sim/game_entity/crash.h"
#include "sim/game_entity/motion/navcom.h"
#include "sim/locomotion/foot_speed.h"
#include "sim/locomotion/teleport_chrono.h"
#include "sim/locomotion/teleport_process.h"
#include "sim/locomotion/walk_world.h"
#include "sim/movement/track_speed.h"
#include "sim/movement/tunnel_process.h"
#include "sim/movement/walk_admission.h"
#include "sim/object_pass/building_infiltration.h"
#include "sim/object_pass/object_turn.h"
#include "sim/roles/cell_searches.h"
#include "sim/roles/crates_and_overlays.h"
#include "sim/roles/display_layers.h"
#include "sim/roles/extension_modules.h"
#include "sim/roles/follow_ups.h"
#include "sim/roles/houses.h"
#include "sim/roles/locomotor_processes.h"
#include "sim/roles/missions.h"
#include "sim/roles/movement_hosts.h"
#include "sim/roles/object_entry.h"
#include "sim/roles/object_lifecycle.h"
#include "sim/roles/radio.h"
#include "sim/roles/sight_and_discovery.h"
#include "sim/roles/sounds_and_animations.h"
#include "sim/roles/tiberium_and_ice.h"
#include "sim/roles/transports_and_docks.h"
#include "sim/roles/triggers.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/strikes/sim_combat_commit.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world_movers/active_locomotor.h"
#include "sim/world_movers/aircraft_destination.h"
#include "sim/world_movers/aircraft_fire_location.h"
#include "sim/world_movers/cell_arrival.h"
#include "sim/world_movers/dropped_objects.h"
#include "sim/world_movers/fly_process.h"
#include "sim/world_movers/foot_cell_process.h"
#include "sim/world_movers/foot_path_search.h"
#include "sim/world_movers/ground_movement.h"
#include "sim/world_movers/hover_process.h"
#include "sim/world_movers/infantry_destination.h"
#include "sim/world_movers/jumpjet_cruise.h"
#include "sim/world_movers/movement_wiring/ground.h"
#include "sim/world_movers/movement_wiring/speeds.h"
#include "sim/world_movers/path_searches.h"
#include "sim/world_movers/rocket_flight.h"
#include "sim/world_movers/track_arming.h"
#include "sim/world_movers/track_marks.h"
#include "sim/world_movers/track_points.h"
#include "sim/world_movers/track_requests.h"
#include "sim/world_movers/underground_travel.h"
#include "sim/world_movers/unit_cell_entry.h"
#include "sim/world_movers/unit_destination.h"
#include "sim/world_movers/walk_blocking.h"
#include "sim/world_movers/world_null_destination.h"
#include "util/error.h"

namespace sim::world::infantry_turn {
class InfantryTurnServices;
}  // namespace sim::world::infantry_turn

namespace sim::world::movement_wiring {

using components::DriveCoord;
using components::NavTargetRef;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;

// What the world's movement reaches beyond its own modules, composed of one
// role per owner (sim/roles/): radio, missions, houses, triggers, crates and
// overlays, weapons and damage, sounds and animations, extension modules,
// sight, object entry, transports, the locomotor processes, cell searches,
// the call follow-ups, display layers, tiberium and ice, the object
// lifecycle and the world's own movement hosts. Each role states its
// contract; the composition root answers each from its owner or, until the
// owner lands, from the open questions.
class MovementNeighbours : public virtual roles::MovementRadio,
                           public virtual roles::MovementMissions,
                           public virtual roles::MovementHouses,
                           public virtual roles::MovementTriggers,
                           public virtual roles::CratesAndOverlays,
                           public virtual roles::WeaponsAndDamage,
                           public virtual roles::SoundsAndAnimations,
                           public virtual roles::MovementExtensionModules,
                           public virtual roles::SightAndDiscovery,
                           public virtual roles::ObjectEntry,
                           public virtual roles::TransportsAndDocks,
                           public virtual roles::LocomotorProcesses,
                           public virtual roles::CellSearches,
                           public virtual roles::FollowUps,
                           public virtual roles::DisplayLayers,
                           public virtual roles::TiberiumAndIce,
                           public virtual roles::ObjectLifecycle,
                           public virtual roles::MovementHosts {
 public:
  // The roles are virtual bases, so a class that answers one role can be mixed into the whole
  // without a second copy of that role. The destructor overrides a virtual one, and the whole can
  // be destroyed through a role.
  ~MovementNeighbours() override = default;
};

// The services of the world's movement modules, answered by each other:
// arming and path requests, the point runner and the track marks, the cell
// arrival with its foot tail, unit destinations with the null destination,
// unit cell entry and the foot path search. A service that is another
// module's operation calls that module; the rest go to the neighbours.
class WorldModuleServices final : public track_requests::TrackRequestServices,
                                  public track_points::TrackPointsServices,
                                  public cell_arrival::CellArrivalServices,
                                  public unit_destination::UnitDestinationServices,
                                  public unit_cell_entry::UnitCellEntryServices,
                                  public foot_path_search::FootPathSearchServices,
                                  public hover_process::HoverProcessServices {
 public:
  // The marks and the infantry arrival receive this object while it is still being built, so they
  // may keep the reference but must not call through it yet. Afterwards the object has to be
  // passed on by reference: a copied marks_ would still refer to the original services.
  WorldModuleServices(Simulation& world, FrameInputs& inputs, MovementNeighbours& neighbours)
      : world_(world), inputs_(inputs), neighbours_(neighbours), marks_(*this), arrival_(*this) {}

  // The adapters receive only the services and reach the rest through these accessors. The world
  // is handed out for writing, so whoever holds the services can change it.
  Simulation& world() { return world_; }
  FrameInputs& inputs() { return inputs_; }
  // Lets an adapter call a neighbour directly where the services add nothing of their own.
  MovementNeighbours& neighbours() { return neighbours_; }

  // Answered by the world's modules.
  movement::foot_mark::FootMarkHost& foot_mark_host() override { return marks_; }
  // Two module interfaces ask for the mark host under different names. Both get the same object,
  // so marks set through one are lifted through the other.
  movement::foot_mark::FootMarkHost& mark_host() override { return marks_; }
  // Lifting and putting back belong together: an actor whose marks were removed for a cell test
  // needs foot_mark_put or foot_mark_query_restore afterwards, or its cell stays without its
  // marks.
  void foot_mark_remove_with(Simulation& world, std::uint64_t actor, bool recalc) override;
  void foot_mark_put(Simulation& world, std::uint64_t actor) override;
  void foot_mark_query_restore(Simulation& world, std::uint64_t actor) override;
  void play_foot_path_scold(Simulation& world, FrameInputs& inputs, std::uint64_t actor) override;
  // Chosen by the request type; the hover process has its own overload below. An error means that
  // the search failed, false that it found no path.
  util::Result<bool> foot_find_path(Simulation& world, FrameInputs& inputs,
                                    const track_arming::TrackFindPath& request) override;
  // The actor and the request are given separately, since the batch files requests by actor and
  // the request itself is divided into kind and payload.
  bool defer_path_search(Simulation& world, std::uint64_t actor,
                         const movement::path_batch::WaitingRequest& request) override;
  // Together with left_out_recursion this reads what the path batch left out for an actor. Both
  // only read, so an entry stays until the batch itself drops it.
  std::optional<std::int8_t> remembered_code2_urgency(const Simulation& world, std::uint64_t actor) override;
  std::optional<movement::path_batch::WaitingRequest> left_out_recursion(const Simulation& world,
                                                                         std::uint64_t actor) override;
  // The world argument serves the interface; the answer comes from the neighbours' path host,
  // which has to be bound to the same world.
  util::Result<bool> foot_path_zone_precheck(Simulation& world, std::uint64_t actor, const DriveCoord& goal) override;
  void track_apply_occupation(Simulation& world, std::uint64_t id,
                              locomotion::track_process::TrackFamily family) override;
  bool has_live_radio_contact(const Simulation& world, std::uint64_t actor) override;
  // The trailing byte separates this from the hover process's overload below, which returns a
  // bool. Leaving the byte out still compiles and selects the other process.
  StepResult<std::uint8_t> per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                            std::uint8_t track_arrival) override;
  // The flag selects the ship or the drive track state. The wrong one asks about a track the unit
  // is not on.
  StepResult<bool> track_reached_destination(const Simulation& world, std::uint64_t id, bool ship) override;
  void assign_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  StepResult<> unit_per_cell_enter_refused(Simulation& world, FrameInputs& inputs, std::uint64_t unit) override;
  StepResult<> unit_per_cell_board(Simulation& world, FrameInputs& inputs, std::uint64_t unit, std::uint64_t other,
                                   std::uint8_t mode) override;
  StepResult<bool> unit_dock_now(Simulation& world, FrameInputs& inputs, std::uint64_t unit) override;
  StepResult<> unit_per_cell_factory_clearance(Simulation& world, FrameInputs& inputs, std::uint64_t unit) override;
  // Not to be confused with scatter(world) further down: with inputs and an id it moves the unit,
  // with the world alone it returns the scatter services.
  std::expected<void, util::Error> scatter(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // A result of zero may mean no sender, no contact or a zero reply, so callers must not treat it
  // as proof that a contact answered.
  std::uint8_t transmit_to_contact(std::uint64_t from, std::uint8_t message) override;
  foot_cell_process::FootCellServices& foot_cell(Simulation& world) override;
  StepResult<bool> set_unit_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                        const NavTargetRef& target, bool queue_reset) override;
  movement::foot_coordinate::NavCoordinateHost& nav_coordinate_host() override;
  // The call has no world argument and works on the held world, as do the other methods here that
  // take only ids.
  void clear_path_head(std::uint64_t id) override;
  // The destination is an exact coordinate and not a cell. The walk services have a variant that
  // also takes the world.
  std::uint8_t hover_move_to(std::uint64_t unit, const DriveCoord& destination) override;
  std::optional<std::string> hover_move_to_path_step(std::uint64_t unit) override;
  // Takes its world explicitly, unlike the two hover calls above, which rely on the held one.
  bool hover_power_off(Simulation& world, std::uint64_t id) override;

  // The hover process's services.
  std::int32_t foot_speed(const Simulation& world, std::uint64_t id) const override;
  // The hover's own overload, without the arrival byte and with a bool answer in place of the
  // flags.
  StepResult<bool> per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Differs from the track search in the request type and also in the error: this one reports a
  // frame error, the other a plain one.
  StepResult<bool> foot_find_path(Simulation& world, FrameInputs& inputs,
                                  const hover_process::HoverFindPath& request) override;
  // tube_movement::enter_walk_or_hover_tube (movement_wiring/tunnel).
  util::Result<std::int32_t> enter_tube(Simulation& world, std::uint64_t id) override;
  // First of three overloads. This one has no inputs and takes the cell as two 32-bit numbers; the
  // two further down receive the inputs, one with a track cell and one with two numbers.
  util::Result<void> uncloak_contacts_at_cell(Simulation& world, std::uint64_t id, std::int32_t cell_x,
                                              std::int32_t cell_y) override;
  // The cell is again two 32-bit numbers and the mover comes first. The drive-track modules use
  // mission_override_movement_blocker instead, which receives the blocker itself.
  void override_movement_blocker_at(Simulation& world, std::uint64_t id, std::int32_t cell_x,
                                    std::int32_t cell_y) override;
  // The cell comes as a native cell identity here. The overload below takes two plain coordinates
  // and goes directly to the neighbours.
  void scatter_blocked_track_list(Simulation& world, std::uint64_t id,
                                  ::map::cell_grid::NativeCellIdentity cell) override;
  // Has no recalculation flag, unlike foot_mark_remove_with, so the caller cannot choose that
  // part.
  void foot_mark_remove(Simulation& world, std::uint64_t id) override;
  // Takes the full coordinate with height. The position it sets is what the marking calls beside
  // it work from, so the order in which the hover process calls them matters.
  void foot_set_location(Simulation& world, std::uint64_t id, const DriveCoord& at) override;
  void techno_mark_after_object(Simulation& world, std::uint64_t id) override;
  void foot_place_down(Simulation& world, std::uint64_t id) override;
  util::Result<std::int32_t> foot_can_enter_with_facts(const Simulation& world, std::uint64_t id,
                                                       ::map::cell_grid::NativeCellIdentity cell,
                                                       std::uint8_t direction, const DriveCoord& location,
                                                       std::int32_t cell_height) override;
  bool cell_in_playfield(const Simulation& world, std::int16_t x, std::int16_t y) const override;
  // The layer flag tells apart the objects on a bridge and those below it in the same cell. An
  // empty answer means that no object was found there.
  std::optional<std::uint64_t> nearest_cell_object(const Simulation& world, ::map::cell_grid::NativeCellIdentity cell,
                                                   bool upper_layer) const override;
  // Compares the owners of two objects given by id. The method allied below answers for two
  // interned ids instead, and since the parameter types differ, the two kinds should not be
  // converted into each other.
  bool owners_allied(const Simulation& world, std::uint64_t a, std::uint64_t b) const override;
  bool owner_is_dead(const Simulation& world, std::uint64_t id) const override {
    return neighbours_.owner_is_dead(world, id);
  }
  // Supplies the held inputs and calls the three-argument overload, so both interfaces end in the
  // same sound event.
  void play_foot_path_scold(Simulation& world, std::uint64_t id) override { play_foot_path_scold(world, inputs_, id); }
  void drop_unfireable_target(Simulation& world, std::uint64_t id) override {
    neighbours_.drop_unfireable_target(world, id);
  }
  // The coordinate is the point the path is trimmed toward, and the bool is the neighbours'
  // answer, passed back unchanged.
  bool trim_path_for_object_navcom(Simulation& world, std::uint64_t id, const DriveCoord& toward) override {
    return neighbours_.trim_path_for_object_navcom(world, id, toward);
  }
  // Answers yes or no. The similarly named can_fire_at_target returns a byte and belongs to
  // another interface, so neither can stand in for the other.
  bool foot_can_fire_at_target(const Simulation& world, std::uint64_t id) const override {
    return neighbours_.foot_can_fire_at_target(world, id);
  }
  // The hover interface passes no inputs, so the held ones are added for the neighbours.
  void drop_as_bomb(Simulation& world, std::uint64_t id) override { neighbours_.drop_as_bomb(world, inputs_, id); }

  // The foot per-cell process's roles.
  roles::TiberiumAndIce& tiberium_and_ice() override { return neighbours_; }
  // These role getters all return the one neighbours object seen through a different base. A
  // change made through one role is therefore visible through the others, and the references stay
  // valid as long as the neighbours do.
  roles::WeaponsAndDamage& weapons_and_damage() override { return neighbours_; }
  roles::SightAndDiscovery& sight_and_discovery() override { return neighbours_; }
  roles::CratesAndOverlays& crates_and_overlays() override { return neighbours_; }
  roles::MovementTriggers& triggers() override { return neighbours_; }
  roles::MovementExtensionModules& extension_modules() override { return neighbours_; }
  roles::MovementMissions& missions() override { return neighbours_; }
  roles::FollowUps& follow_ups() override { return neighbours_; }
  roles::MovementHouses& houses() override { return neighbours_; }
  roles::DisplayLayers& display_layers() override { return neighbours_; }

  // Answered by the neighbours.
  bool request_gate_open_for_cell(Simulation& world, FrameInputs& inputs, std::uint64_t actor,
                                  track_arming::TrackCell cell) override {
    // Returns the neighbours' answer to the caller, while the overload that takes two coordinates
    // drops it.
    return neighbours_.request_gate_open_for_cell(world, inputs, actor, cell);
  }
  // The track cell overload: its error is a plain one, so a frame step that calls it must add the
  // frame itself.
  util::Result<void> uncloak_contacts_at_cell(Simulation& world, FrameInputs& inputs, std::uint64_t actor,
                                              track_arming::TrackCell cell) override {
    return neighbours_.uncloak_contacts_at_cell(world, inputs, actor, cell);
  }
  // The actor comes before the cell here. The overload with two coordinates has the id last, so
  // the arguments have to be reordered when a call changes from one to the other.
  bool pickup_crate(Simulation& world, FrameInputs& inputs, std::uint64_t actor,
                    track_arming::TrackCell cell) override {
    return neighbours_.pickup_crate(world, inputs, actor, cell);
  }
  // The coordinates are signed 32-bit numbers, so a caller can ask about a cell outside the map
  // without wrapping first. The empty optional is kept apart from overlay id 0.
  std::optional<std::int32_t> overlay_id(const Simulation& world, std::int32_t x, std::int32_t y) override {
    return neighbours_.overlay_id(world, x, y);
  }
  // The index is borrowed from the neighbours. This class neither keeps nor frees it.
  const pathfinding::passability::TerrainObjectCellIndex* terrain_objects(const Simulation& world) override {
    return neighbours_.terrain_objects(world);
  }
  // The mover's facts are passed in rather than read from the entity. The hover overload above
  // returns a Result with a wider number, while this one has only a byte and cannot report an
  // error.
  std::uint8_t foot_can_enter_with_facts(Simulation& world, std::uint64_t actor,
                                         ::map::cell_grid::NativeCellIdentity cell,
                                         const locomotion::track_fresh::EntryMoverFacts& mover) override {
    return neighbours_.foot_can_enter_with_facts(world, actor, cell, mover);
  }
  // The source may be empty, for a scatter that starts from no particular point. The two flags
  // share a type and are passed on in the order given, so swapping them compiles.
  void scatter_cell_objects(Simulation& world, FrameInputs& inputs, track_arming::TrackCell cell,
                            movement::locomotor::MovementLayer layer, std::optional<DriveCoord> source, bool first,
                            bool second) override {
    neighbours_.scatter_cell_objects(world, inputs, cell, layer, source, first, second);
  }
  // An empty optional means that no candidate was found.
  std::optional<occupancy::SpotCandidate> nearest_candidate(const Simulation& world, std::uint64_t id) override {
    return neighbours_.nearest_candidate(world, id);
  }
  bool allied(const Simulation& world, intern::InternedId a, intern::InternedId b) override {
    return neighbours_.allied(world, a, b);
  }
  // The blocker arrives already resolved by the track module; this method does not look into the
  // cell again.
  void mission_override_movement_blocker(Simulation& world, std::uint64_t mover,
                                         const locomotion::track_fresh::MovementBlocker& blocker) override {
    neighbours_.mission_override_movement_blocker(world, mover, blocker);
  }
  // The type's speed is passed along as a number, so the receiver uses the value that the arming
  // used.
  void publish_fresh_track_target(Simulation& world, std::uint64_t id, std::int32_t type_speed,
                                  track_arming::TrackCell cell) override {
    neighbours_.publish_fresh_track_target(world, id, type_speed, cell);
  }
  void clear_ion_blast_lift(Simulation& world, std::uint64_t id) override {
    neighbours_.clear_ion_blast_lift(world, id);
  }
  bool crate_mark_at(const Simulation& world, track_arming::TrackCell cell) override {
    return neighbours_.crate_mark_at(world, cell);
  }
  // The kind stands before the id. Both are plain integers, so a swapped call would compile and
  // narrow the id to a byte.
  void append_trigger_trace(Simulation& world, std::uint8_t kind, std::uint64_t id,
                            track_arming::TrackCell cell) override {
    neighbours_.append_trigger_trace(world, kind, id, cell);
  }
  // Runs with world and inputs and answers at once. The method queue_idle further down takes only
  // the id and leaves the work for the follow-ups.
  bool enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t actor) override {
    return neighbours_.enter_idle_mode(world, inputs, actor);
  }
  bool spawn_manager_has_launched(const Simulation& world, std::uint64_t actor) override {
    return neighbours_.spawn_manager_has_launched(world, actor);
  }
  // The cell ahead is described by its coordinates, the octant of approach and the level. A failed
  // check is an error and therefore not mistaken for an entry code.
  util::Result<std::uint8_t> foot_can_enter_ahead(Simulation& world, std::uint64_t actor, track_arming::TrackCell cell,
                                                  std::uint8_t octant, std::int32_t level) override {
    return neighbours_.foot_can_enter_ahead(world, actor, cell, octant, level);
  }
  bool steady(const Simulation& world, std::uint64_t id) override { return neighbours_.steady(world, id); }
  bool class_setter_represents(const Simulation& world, std::uint64_t id) override {
    return neighbours_.class_setter_represents(world, id);
  }
  // Only reads the world, while preflight_move beside it may change it. The two are separate
  // questions and neither calls the other here.
  bool destination_available(const Simulation& world, std::uint64_t id,
                             const components::NavTargetRef& target) override {
    return neighbours_.destination_available(world, id, target);
  }
  bool preflight_move(Simulation& world, std::uint64_t id, const components::NavTargetRef& target) override {
    return neighbours_.preflight_move(world, id, target);
  }
  // The target stands before the id here, the reverse of the two methods above.
  void deferred_destination_follow_up(Simulation& world, const components::NavTargetRef& target,
                                      std::uint64_t id) override {
    neighbours_.deferred_destination_follow_up(world, target, id);
  }
  // A byte code and not a yes or no: testing it as a bool would lose the difference between its
  // nonzero values.
  std::uint8_t can_fire_at_target(const Simulation& world, std::uint64_t id) override {
    return neighbours_.can_fire_at_target(world, id);
  }
  void team_scan_limit(Simulation& world, std::uint64_t id) override { neighbours_.team_scan_limit(world, id); }
  // Answers before a target is cleared, with clear_target_follow_up as the separate step
  // afterwards. Nothing here links them, so the caller has to keep the order and respect the
  // answer.
  bool preflight_clear_target(Simulation& world, std::uint64_t id) override {
    return neighbours_.preflight_clear_target(world, id);
  }
  void clear_target_follow_up(Simulation& world, std::uint64_t id) override {
    neighbours_.clear_target_follow_up(world, id);
  }
  // The list is returned by value, so the caller can change the world while walking over it. The
  // ids in it can then belong to objects that are gone and need a fresh lookup.
  std::vector<track_marks::CellObject> cell_objects(const Simulation& world, std::uint16_t x, std::uint16_t y,
                                                    bool deck) const override {
    return neighbours_.cell_objects(world, x, y, deck);
  }
  // The marks' interface gives no world, so the held one is used. The overload with a world
  // argument further down serves the cell arrival.
  const movement::bump_crush::CrushHost& crush_host() const override { return neighbours_.crush_host(world_); }
  // The rules are passed separately from the inputs because the marks module knows only the rule
  // set. The object that receives the damage is given by id, beside the cell where it stands.
  void commit_noncombat_aoe_receiver(Simulation& world, const rules::ruleset::RuleSet& rules,
                                     std::uint64_t terrain_object, std::int32_t damage, intern::InternedId warhead,
                                     std::uint16_t x, std::uint16_t y) override {
    neighbours_.commit_noncombat_aoe_receiver(world, rules, terrain_object, damage, warhead, x, y);
  }
  // The damage travels as one record, in contrast to the separate arguments of the method above.
  void commit_direct_damage_receiver(Simulation& world, const rules::ruleset::RuleSet& rules,
                                     const track_marks::DirectDamage& damage) override {
    neighbours_.commit_direct_damage_receiver(world, rules, damage);
  }
  // The grid that mark places are built with. It is asked for at each use and not kept, and it is
  // a different question from path_grid below, although both return the same type.
  const pathfinding::core::PathGrid* bridges() const override { return neighbours_.bridges(); }
  // The full form with facing and level. A shorter const overload below takes only a cell, for
  // callers that have no direction of approach.
  StepResult<std::uint8_t> foot_can_enter(const Simulation& world, std::uint64_t id, std::int32_t cell_x,
                                          std::int32_t cell_y, std::uint8_t facing, std::int32_t level) override {
    return neighbours_.foot_can_enter(world, id, cell_x, cell_y, facing, level);
  }
  // The third overload: coordinates as two numbers, and a frame error in place of a plain one, so
  // the cell arrival can return it directly.
  StepResult<> uncloak_contacts_at_cell(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t cell_x,
                                        std::int32_t cell_y) override {
    return neighbours_.uncloak_contacts_at_cell(world, inputs, id, cell_x, cell_y);
  }
  // Joins the two coordinates into a track cell with 16-bit fields, so they must lie between
  // -32768 and 32767: 300 stays 300, while 70000 would become 4464. The answer of the neighbours
  // is dropped because this interface returns nothing, and the held inputs fill the missing
  // argument.
  void request_gate_open_for_cell(Simulation& world, std::uint64_t id, std::int32_t cell_x,
                                  std::int32_t cell_y) override {
    neighbours_.request_gate_open_for_cell(
        world, inputs_, id,
        track_arming::TrackCell{static_cast<std::int16_t>(cell_x), static_cast<std::int16_t>(cell_y)});
  }
  // Keeps the full 32-bit coordinates, since the neighbours take them as they are; no track cell
  // is built here.
  void scatter_blocked_track_list(Simulation& world, std::uint64_t id, std::int32_t cell_x,
                                  std::int32_t cell_y) override {
    neighbours_.scatter_blocked_track_list(world, id, cell_x, cell_y);
  }
  // The id is last in this interface and third for the neighbours, so it is moved. The coordinates
  // are narrowed to 16 bits as in the gate request above.
  bool pickup_crate(Simulation& world, FrameInputs& inputs, std::int32_t cell_x, std::int32_t cell_y,
                    std::uint64_t id) override {
    return neighbours_.pickup_crate(
        world, inputs, id,
        track_arming::TrackCell{static_cast<std::int16_t>(cell_x), static_cast<std::int16_t>(cell_y)});
  }
  // Cell coordinates are unsigned here, so a caller with signed values has to rule out negative
  // ones first; -1 would be asked about as 65535.
  bool cell_overlay_is_wall(const Simulation& world, std::uint16_t x, std::uint16_t y) const override {
    return neighbours_.cell_overlay_is_wall(world, x, y);
  }
  // A question about what the unit is. The method set_vehicle_crush below records something in the
  // world, and asking the one does not do the other.
  bool is_crusher(const Simulation& world, std::uint64_t id) const override {
    return neighbours_.is_crusher(world, id);
  }
  void set_vehicle_crush(Simulation& world, std::uint64_t id) override { neighbours_.set_vehicle_crush(world, id); }
  void clear_at_rest(Simulation& world, std::uint64_t id) override { neighbours_.clear_at_rest(world, id); }
  void tilt_forward(Simulation& world, std::uint64_t id) override { neighbours_.tilt_forward(world, id); }
  // The position may be absent, so the caller has to check it before use.
  std::optional<foot_cell_process::Cell> foot_neighbor_position(const Simulation& world,
                                                                std::uint64_t id) const override {
    return neighbours_.foot_neighbor_position(world, id);
  }
  // Returns a cell without an optional, so the case of nothing stored is not visible from the
  // type. It reads what store_foot_neighbor wrote, while the method above asks for the current
  // position.
  foot_cell_process::Cell stored_foot_neighbor(const Simulation& world, std::uint64_t id) const override {
    return neighbours_.stored_foot_neighbor(world, id);
  }
  void store_foot_neighbor(Simulation& world, std::uint64_t id, foot_cell_process::Cell cell) override {
    neighbours_.store_foot_neighbor(world, id, cell);
  }
  // Works on a cell and not on a unit. When a unit moves on, the old and the new cell are two
  // separate calls, told apart by the last argument.
  void adjust_foot_neighbor_source(Simulation& world, foot_cell_process::Cell cell, std::uint8_t add) override {
    neighbours_.adjust_foot_neighbor_source(world, cell, add);
  }
  // The host is returned by reference and belongs to the neighbours; it is bound to the world
  // passed in.
  movement::per_cell::CellEntryHost& cell_entry(Simulation& world) override { return neighbours_.cell_entry(world); }
  // Answered from the world's reads with the held rules, not by the neighbours, although it stands
  // among their methods.
  bool is_agent(const Simulation& world, std::uint64_t id) const override;
  // An empty answer means that no size is known, which is not the same as a size of zero.
  std::optional<std::pair<std::int32_t, std::int32_t>> map_local_size(const Simulation& world) const override {
    return neighbours_.map_local_size(world);
  }
  // Takes a world coordinate and not a cell, so the height can enter into the answer.
  bool navigation_should_be_on_bridge(const Simulation& world, std::uint64_t id,
                                      const foot_cell_process::WorldCoord& coordinate) const override {
    return neighbours_.navigation_should_be_on_bridge(world, id, coordinate);
  }
  // The bridge flags belong to the cell before them. The same two cells can be connected on the
  // ground and separate on the bridge, so each flag has to travel with its cell.
  std::optional<bool> zone_connected(const Simulation& world, std::uint64_t id, foot_cell_process::Cell from,
                                     bool from_bridge, foot_cell_process::Cell to, bool to_bridge) const override;
  void mcv_deploy_per_cell(Simulation& world, std::uint64_t id) override { neighbours_.mcv_deploy_per_cell(world, id); }
  // The answer and the error are separate: the bool comes from a merge step that ran, while an
  // error ends the frame step.
  StepResult<bool> onyx_visceroid_merge(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return neighbours_.onyx_visceroid_merge(world, inputs, id);
  }
  StepResult<> powered_unit_arrival(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return neighbours_.powered_unit_arrival(world, inputs, id);
  }
  // A true or false answer reports on the unit; the caller needs it to decide whether the rest of
  // the cell arrival still applies to that unit.
  StepResult<bool> foot_per_cell_eaten(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return neighbours_.foot_per_cell_eaten(world, inputs, id);
  }
  // Asked by building, and empty when the building has no tunnel index. Index 0 is a real value,
  // so the optional must be tested and not the number.
  std::optional<std::int32_t> onyx_tunnel_index(const Simulation& world, std::uint64_t building) const override {
    return neighbours_.onyx_tunnel_index(world, building);
  }
  // Unit first, building second, as in onyx_enter_tunnel below. Both are plain ids, so the order
  // is not checked by the types.
  bool onyx_can_enter_tunnel(const Simulation& world, std::uint64_t unit, std::uint64_t building) const override {
    return neighbours_.onyx_can_enter_tunnel(world, unit, building);
  }
  // The only one of the three tunnel calls that changes the world, and it also needs the house. It
  // does not repeat the question of onyx_can_enter_tunnel here, so the caller asks that first.
  StepResult<bool> onyx_enter_tunnel(Simulation& world, FrameInputs& inputs, std::uint64_t unit, std::uint64_t building,
                                     intern::InternedId house) override {
    return neighbours_.onyx_enter_tunnel(world, inputs, unit, building, house);
  }
  bool absorbs_units(const Simulation& world, std::uint64_t building) const override;
  // Refreshes sight in one of two forms. The one below with border_on in its name is a separate
  // call to the neighbours, not a flag on this one.
  StepResult<> refresh_object_sight(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return neighbours_.refresh_object_sight(world, inputs, id);
  }
  StepResult<> refresh_object_sight_border_on(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return neighbours_.refresh_object_sight_border_on(world, inputs, id);
  }
  // The frame is an argument and not read from the world, so the caller decides from which frame
  // the mission counts.
  void mission_host_promote(Simulation& world, std::uint64_t id, std::uint32_t frame) override {
    neighbours_.mission_host_promote(world, id, frame);
  }
  // Three answers are possible: empty, false and true. Treating the optional itself as the answer
  // would read false as true.
  std::optional<bool> unit_arrival_ice_start(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return neighbours_.unit_arrival_ice_start(world, inputs, id);
  }
  void begin_ice_sinking(Simulation& world, std::uint64_t id) override { neighbours_.begin_ice_sinking(world, id); }
  void finish_explosion_ice(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    neighbours_.finish_explosion_ice(world, inputs, id);
  }
  // Takes the inputs because releasing a dock contact can reach further than the unit's own
  // record.
  void release_dock_contact(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    neighbours_.release_dock_contact(world, inputs, id);
  }
  // The short form for a const host. It returns the same kind of byte code as the long form, with
  // errors kept apart.
  StepResult<std::uint8_t> foot_can_enter(const Simulation& world, std::uint64_t id,
                                          foot_cell_process::Cell cell) const override {
    return neighbours_.foot_can_enter(world, id, cell);
  }
  // Empty when the rules give no such warhead, so the caller has to test it before passing it to
  // the explosion calls below.
  std::optional<intern::InternedId> c4_warhead(const FrameInputs& inputs) const override;
  // The visible or audible effect and the record below are two calls. This one takes the inputs
  // and no damage, the other the damage and no inputs.
  void explosion_effect(Simulation& world, FrameInputs& inputs, intern::InternedId warhead,
                        const foot_cell_process::WorldCoord& coordinate) override {
    neighbours_.explosion_effect(world, inputs, warhead, coordinate);
  }
  void record_explosion(Simulation& world, intern::InternedId warhead, std::int32_t damage,
                        const foot_cell_process::WorldCoord& coordinate) override {
    neighbours_.record_explosion(world, warhead, damage, coordinate);
  }
  // The same host as crush_host() without arguments, provided that the world passed in is the held
  // one.
  const movement::bump_crush::CrushHost& crush_host(const Simulation& world) const override {
    return neighbours_.crush_host(world);
  }
  movement::bump_crush::CrushSoundHost& crush_sounds(Simulation& world) override {
    return neighbours_.crush_sounds(world);
  }
  // The crushing unit comes before the victim here. The event and kill methods below take the
  // victim first, and since all are plain ids, a swapped pair compiles.
  StepResult<bool> crush_vetoed(Simulation& world, FrameInputs& inputs, std::uint64_t unit,
                                std::uint64_t victim) override {
    return neighbours_.crush_vetoed(world, inputs, unit, victim);
  }
  // Needs the victim still present, so it belongs before uninit in the sequence of a crush.
  StepResult<> unit_death_explosion(Simulation& world, FrameInputs& inputs, std::uint64_t victim) override {
    return neighbours_.unit_death_explosion(world, inputs, victim);
  }
  void free_all_captures(Simulation& world, FrameInputs& inputs, std::uint64_t victim) override {
    neighbours_.free_all_captures(world, inputs, victim);
  }
  // The crushed occupant's Crushed event and the kill recorded without
  // damage are the dropped objects' and the lift's services.
  StepResult<> raise_crushed_event(Simulation& world, FrameInputs& inputs, std::uint64_t victim,
                                   std::uint64_t crusher) override;
  // Names only the victim, since there is no attacker to credit; the kill itself is recorded
  // separately by record_kill.
  StepResult<> module_fatal_without_damage(Simulation& world, FrameInputs& inputs, std::uint64_t victim) override;
  // Victim first, killer second, the opposite of crush_vetoed above. A swapped call would credit
  // the kill to the unit that died.
  StepResult<> record_kill(Simulation& world, FrameInputs& inputs, std::uint64_t victim, std::uint64_t killer) override;
  // Ends the victim's life in the world. Pointers to it taken earlier must not be used afterwards,
  // so later steps have to look it up by id.
  void uninit(Simulation& world, FrameInputs& inputs, std::uint64_t victim) override {
    neighbours_.uninit(world, inputs, victim);
  }
  void tilt_after_unit_crush(Simulation& world, std::uint64_t id) override {
    neighbours_.tilt_after_unit_crush(world, id);
  }
  // Returns a services reference for the infantry part of the cell arrival, which lets that module
  // work without knowing this class.
  infantry_arrival::InfantryArrivalServices& infantry_arrival_services(Simulation& world) override;
  // This and the next two methods carry only an id. The neighbours hold the queue, so the effect
  // is not there on return, and code that depends on it has to apply the pending follow-ups first,
  // as movement_road does after arming.
  void queue_idle(std::uint64_t id) override { neighbours_.queue_idle(id); }
  void queue_zone_drop(std::uint64_t id) override { neighbours_.queue_zone_drop(id); }
  void queue_null_destination_finish(std::uint64_t id) override { neighbours_.queue_null_destination_finish(id); }
  // The count is the neighbours' own. This class keeps no second counter that could fall out of
  // step with the queue.
  std::size_t follow_up_count() const override { return neighbours_.follow_up_count(); }
  // Infantry and buildings have their own setters here because the null destination of a unit,
  // assign_null_destination, runs through the unit destination module.
  void set_infantry_null_destination(std::uint64_t id) override { neighbours_.set_infantry_null_destination(id); }
  void set_building_destination_none(std::uint64_t id) override { neighbours_.set_building_destination_none(id); }
  void lifted_null_destination(std::uint64_t id) override;
  // walk_path::walk_stop_moving over the walk services (movement_wiring/walk).
  util::Result<void> walk_stop(std::uint64_t id) override;
  // fly_orders::fly_stop_moving over the air services (movement_wiring/air).
  bool fly_stop(std::uint64_t id) override;
  // jumpjet_movement::jumpjet_stop_moving over the jumpjet orders' world
  // host (movement_wiring/air); false when it was refused.
  bool jumpjet_stop(std::uint64_t id) override;
  // tunnel_process::tunnel_stop_moving (movement_wiring/tunnel).
  void tunnel_stop(std::uint64_t id) override;
  // The bool says whether the neighbours ended it, so a caller must not assume that the piggyback
  // is over after the call.
  bool try_end_piggyback(std::uint64_t id) override { return neighbours_.try_end_piggyback(id); }
  void begin_drive_for_teleporter(std::uint64_t id) override { neighbours_.begin_drive_for_teleporter(id); }
  // The mission is optional, so a caller can assign the absence of one. The queue method below
  // always needs a mission.
  void mission_assign_exact(std::uint64_t id, std::optional<rules::mission_data::MissionType> mission) override {
    neighbours_.mission_assign_exact(id, mission);
  }
  void mission_queue_exact(std::uint64_t id, rules::mission_data::MissionType mission) override {
    neighbours_.mission_queue_exact(id, mission);
  }
  // Sender first, receiver second, and the reply comes back as a byte. The overload further down
  // serves an interface with a 32-bit message and ends in the same neighbours' method.
  std::uint8_t transmit(std::uint64_t from, std::uint64_t to, std::uint8_t message) override {
    return neighbours_.transmit(from, to, message);
  }
  // The null destination's interface passes no world, so the held one is added. The overload below
  // takes the caller's world and asks the same question.
  bool is_weapons_factory(std::uint64_t id) const override { return neighbours_.is_weapons_factory(world_, id); }
  bool alternate_scan() const override { return neighbours_.alternate_scan(); }
  // The movement zone is passed along because a cell that suits one zone may be closed to another.
  // An empty answer means that no cell was found.
  std::optional<world_null_destination::Cell> nearby_wheel_cell(std::uint64_t dock,
                                                                rules::locomotor_type::MovementZone zone) override {
    return neighbours_.nearby_wheel_cell(dock, zone);
  }
  // Returns one object at most, so a caller that needs the others in the cell has to use
  // cell_objects.
  std::optional<std::uint64_t> first_ground_object(world_null_destination::Cell cell) const override {
    return neighbours_.first_ground_object(cell);
  }
  // The id to skip lets a structure or unit leave itself out of the search.
  bool repair_or_bunker_structure_at(world_null_destination::Cell cell, std::uint64_t skip) const override {
    return neighbours_.repair_or_bunker_structure_at(cell, skip);
  }
  bool is_carryall(std::uint64_t id) const override { return neighbours_.is_carryall(id); }
  // aircraft_destination::assign_aircraft_destination over the air services
  // (movement_wiring/air).
  StepResult<> assign_aircraft_destination(std::uint64_t aircraft,
                                           const std::optional<NavTargetRef>& destination) override;
  void clear_unload_anim_for_destination(std::uint64_t unit) override {
    neighbours_.clear_unload_anim_for_destination(unit);
  }
  // Asked by id alone, like is_carryall above; both answers come from the neighbours' own view of
  // the world.
  bool in_bunker(std::uint64_t id) const override { return neighbours_.in_bunker(id); }
  // The argument is the holder and not the unit being carried. The release is queued, so the
  // carried unit is still held when this returns.
  void queue_lift_release(std::uint64_t holder) override { neighbours_.queue_lift_release(holder); }
  // burrowing::burrowing_setter_destination over the world
  // (movement_wiring/burrowing).
  util::Result<movement::burrowing::SetterAnswer> burrowing_setter_destination(
      std::uint64_t unit, const std::optional<NavTargetRef>& destination, bool reset_queue) override;
  // The tunnel locomotor's arm and move-to (movement_wiring/tunnel).
  void unit_tunnel_arm(std::uint64_t unit, const NavTargetRef& target) override;
  // The coordinate version of the order, while unit_tunnel_arm above takes the navigation target
  // itself.
  void tunnel_move_to(std::uint64_t unit, const DriveCoord& destination) override;
  // Appends for the unit without changing its present NavCom here; the target is given in full
  // because it can be a cell or an object.
  void queue_navigation_list(std::uint64_t unit, const NavTargetRef& target) override {
    neighbours_.queue_navigation_list(unit, target);
  }
  // jumpjet_movement::jumpjet_move_to over the jumpjet orders' world host
  // (movement_wiring/air).
  std::uint8_t jumpjet_move_to(std::uint64_t unit, const DriveCoord& destination) override;
  // The harvester flag is decided by the caller. False and an error are different: the first is an
  // answer to the order, the second a failed step.
  util::Result<bool> teleport_move_to(std::uint64_t unit, const DriveCoord& destination, bool harvester) override {
    return neighbours_.teleport_move_to(unit, destination, harvester);
  }
  // Bound to the world passed in and owned by the neighbours, like the other hosts returned by
  // reference.
  movement::building_coordinate::DockHost& dock_host(Simulation& world) override {
    return neighbours_.dock_host(world);
  }
  // Gives the services to the scatter module; it does not scatter anything itself.
  world_scatter::ScatterServices& scatter(Simulation& world) override { return neighbours_.scatter(world); }
  // The message is cut to a byte for the radio, so only 0 to 255 arrive unchanged: 256 would be
  // sent as 0. The byte reply widens into the 32-bit result, and this path adds no error of its
  // own.
  StepResult<std::int32_t> transmit(Simulation&, FrameInputs&, std::uint64_t from, std::uint64_t to,
                                    std::int32_t message) override {
    return neighbours_.transmit(from, to, static_cast<std::uint8_t>(message));
  }
  // Passenger before carrier. The types do not check this order, and a swapped pair would ask the
  // carrier to board its passenger.
  StepResult<> board_passenger(Simulation& world, FrameInputs& inputs, std::uint64_t passenger, std::uint64_t carrier,
                               std::uint8_t mode) override {
    return neighbours_.board_passenger(world, inputs, passenger, carrier, mode);
  }
  bool fly_power_off(Simulation& world, std::uint64_t id) override { return neighbours_.fly_power_off(world, id); }
  // The name gives no target, and none is passed: the neighbours work from what the entity already
  // has.
  void set_assigned_navigation(Simulation& world, std::uint64_t id) override {
    neighbours_.set_assigned_navigation(world, id);
  }
  // The mission is a plain number here with a mode beside it, for the unit cell entry. The
  // overload with the typed mission above takes no mode, world or inputs.
  void mission_queue_exact(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t mission,
                           std::uint8_t mode) override {
    neighbours_.mission_queue_exact(world, inputs, id, mission, mode);
  }
  void begin_slave_hunt(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    neighbours_.begin_slave_hunt(world, inputs, id);
  }
  bool is_weapons_factory(const Simulation& world, std::uint64_t building) const override {
    return neighbours_.is_weapons_factory(world, building);
  }
  // An empty answer means that the house is unknown. The parameter has the method's own name, so
  // inside the body the name means the id.
  std::optional<unit_cell_entry::OwnerHouse> house(const Simulation& world, intern::InternedId house) const override {
    return neighbours_.house(world, house);
  }
  // Depends only on the inputs, so the answer is the same for each unit of a frame.
  bool counts_player_control_as_human(const FrameInputs& inputs) const override {
    return neighbours_.counts_player_control_as_human(inputs);
  }
  // The grid for path searches and for the plan's step context. It is requested separately from
  // bridges, and the two must not be exchanged just because the types agree.
  const pathfinding::core::PathGrid* path_grid() const override { return neighbours_.path_grid(); }
  // Fills in the held world, since the path search interface does not pass one.
  bool has_overlay_grid() const override { return neighbours_.has_overlay_grid(world_); }
  // The bool is the neighbours' answer about the refresh. A search that relies on the blockers has
  // to come after this call.
  bool refresh_blocker_plane() override { return neighbours_.refresh_blocker_plane(); }
  // A pointer, unlike the two references that follow, so this one can be null and has to be tested
  // by its user.
  const movement::foot_path::Code2ChainWorld* chain_world() const override { return neighbours_.chain_world(); }
  const movement::foot_path::FootPathHost& foot_path_host() const override { return neighbours_.foot_path_host(); }
  const movement::foot_path::FootCoreSearchWorld& core_search_world() const override {
    return neighbours_.core_search_world();
  }
  // Empty when the neighbours have no facts for this id, which the path batch host has to treat as
  // a case of its own.
  std::optional<path_searches::OwnedKeyFacts> owned_key_facts(std::uint64_t id) const override {
    return neighbours_.owned_key_facts(id);
  }
  movement::foot_path::FootPathActions& foot_path_actions() override { return neighbours_.foot_path_actions(); }
  movement::foot_path::FootStopWorld& stop_world() override { return neighbours_.stop_world(); }
  // The nested optionals give three answers: outer empty, outer filled with an empty inner one,
  // and a list. They are passed through as they are, since testing only the outer one would take
  // the second for a list.
  std::optional<std::optional<std::vector<std::int32_t>>> path_found(
      std::uint64_t id, const movement::foot_path::FootSearchResult& result) override {
    return neighbours_.path_found(id, result);
  }
  // The mission is a plain number and is only queued. The error part reports that the queueing
  // failed, not the mission.
  std::expected<void, util::Error> queue_mission_deferred(std::uint64_t id, std::int32_t mission) override {
    return neighbours_.queue_mission_deferred(id, mission);
  }
  std::optional<DriveCoord> target_get_coords(std::uint64_t id) override { return neighbours_.target_get_coords(id); }
  // The building is passed as an entity and the requester as an optional id, so the point can be
  // asked for without a unit that wants it. A failure is an error and not a zero coordinate.
  util::Result<DriveCoord> structure_navigation_coordinate(const game_entity::GameEntity& building,
                                                           std::optional<std::uint64_t> requester) override {
    return neighbours_.structure_navigation_coordinate(building, requester);
  }

 private:
  // The raw bits of marking are the track marks'; the rest goes to the
  // neighbours.
  class Marks final : public movement::foot_mark::FootMarkHost {
   public:
    // Keeps only the reference, because the services are still being constructed when this runs.
    // As a nested class it may use their private members, so no extra accessors are needed.
    explicit Marks(WorldModuleServices& services) : services_(services) {}
    bool on_ground_display_layer(const game_entity::GameEntity& object) const override {
      return services_.neighbours_.on_ground_display_layer(object);
    }
    // The cell is passed explicitly, so an object can be discovered at a cell other than the one
    // its position names.
    void discover_at_cell(std::uint64_t object, std::uint16_t x, std::uint16_t y) override {
      services_.neighbours_.discover_at_cell(object, x, y);
    }
    // Sets or clears according to the flag. It is the raw operation under the foot mark functions,
    // so calling it alone skips what they do around it.
    void foot_mark_raw(std::uint64_t object, bool mark) override;
    // Carried out by the neighbours. The recalculation flag of foot_mark_remove_with reaches the
    // mark module, which calls back here if it wants the cell recalculated.
    void recalc_track_cell(std::uint64_t object) override { services_.neighbours_.recalc_track_cell(object); }
    void release_locomotor_occupation(std::uint64_t object) override;
    // The argument is the contact whose animation stops, not the unit being marked.
    void stop_receiving_animation(std::uint64_t contact) override {
      services_.neighbours_.stop_receiving_animation(contact);
    }

   private:
    // Refers to the object that contains this one, so the two have the same lifetime.
    WorldModuleServices& services_;
  };

  // The world is held besides being passed to many methods. Both must be the same object, because
  // calls that take only ids work on this one.
  Simulation& world_;
  // Used wherever an interface leaves out the inputs. They are held as a mutable reference, so a
  // change during the frame is seen at once.
  FrameInputs& inputs_;
  MovementNeighbours& neighbours_;
  // Declared after the references it reaches through, which are therefore bound before it is
  // built.
  Marks marks_;
  // Built last and also given this object, under the same rule as the marks: no calls through it
  // during construction.
  WorldInfantryArrival arrival_;
};

// The walk road's services over the world: the walk blocking and admission
// services, the infantry destination's services, the walk locomotor's and
// the walk answers' hosts, and the foot destination's host. Marks, path
// searches, null destinations and cell arrival are the module services';
// the walk locomotor's operations, stops and receivers run here over the
// world; the rest goes to the neighbours. The road sets the head a step
// asks for and the cell it was refused before an admission.
class WorldWalkServices final : public walk_blocking::WalkAdmissionServices,
                                public infantry_destination::InfantryDestinationServices,
                                public locomotion::walk_world::WalkHost,
                                public movement::walk_admission::WalkAdmissionHost,
                                public movement::navcom::FootDestinationHost {
 public:
  // The road builds one of these for each walking mover after its plan has begun, so the requested
  // head and the admission state below start empty and do not leak from one walker to the next.
  WorldWalkServices(WorldModuleServices& services, MovementNeighbours& neighbours);

  // The head the next sub-cell choice asks for: the admission's head, none
  // for the choice of a completed step.
  void set_requested_head(const std::optional<DriveCoord>& head) { requested_ = head; }
  // The admission answer and the head cell it was given for.
  void set_admission(std::uint8_t code, movement::walk_admission::BlockedCell cell) {
    // The three fields are replaced together. The blocker is cleared because it belonged to the
    // previous cell; keeping it would pair an old blocker with a new code.
    code_ = code;
    cell_ = cell;
    blocker_ = 0;
  }
  // Gathers what the walk locomotor works on, with this object as its host. The result refers to
  // these services and must not outlive them.
  locomotion::walk_world::WalkWorld walk_world();
  // The counterpart for the admission, which sees this object through another of its interfaces.
  // Both worlds share the fields below, so the admission's result is visible to the walk steps.
  movement::walk_admission::WalkAdmissionWorld admission_world();

  // walk_blocking::WalkBlockingServices.
  bool defer_path_search(Simulation& world, std::uint64_t walker,
                         const movement::path_batch::WaitingRequest& request) override;
  // Takes a const world: asking for the urgency does not use it up.
  std::optional<std::int8_t> ready_code2_urgency(const Simulation& world, std::uint64_t walker) override;
  // The walk's own request type selects this search. False means that no path was found and an
  // error that the search broke off.
  util::Result<bool> foot_find_path(Simulation& world, FrameInputs& inputs,
                                    const walk_blocking::WalkFindPath& request) override;
  // The version with a world. The id-only form of the walk host below fills in the held world and
  // ends here, so both interfaces get the same answer.
  util::Result<bool> foot_path_zone_precheck(Simulation& world, std::uint64_t walker,
                                             const DriveCoord& target) override;
  // For a search that failed, while the next method is for a path that came out short. Keeping
  // them apart lets the blocking steps react differently.
  util::Result<void> walk_failed_path_receiver(Simulation& world, FrameInputs& inputs, std::uint64_t walker) override;
  util::Result<void> walk_short_path_receiver(Simulation& world, FrameInputs& inputs, std::uint64_t walker) override;
  // Returns the one adapter kept as a member, so all steps of this walker's frame clear the
  // destination through the same object.
  movement::track_path::NullDestinationHost& null_destination() override { return null_destination_; }
  // Offers the flag that the id-only overload below fixes to false. A caller that needs the track
  // cells recalculated has to use this one.
  void foot_mark_remove_with(Simulation& world, std::uint64_t walker, bool recalc) override;
  void foot_mark_put(Simulation& world, std::uint64_t walker) override;
  // Changes the position, so the walker's marks have to be lifted before and put back after it;
  // otherwise they would remain in the cell it left.
  void foot_set_location(Simulation& world, std::uint64_t walker, const DriveCoord& point) override;
  const pathfinding::core::PathGrid* bridges(const Simulation& world) override;
  // Works from the requested head set by the road, so that has to be set first. For a completed
  // step it is empty and the choice is free.
  util::Result<bool> walk_find_sub_cell_dest(Simulation& world, FrameInputs& inputs, std::uint64_t walker) override;
  util::Result<void> finish_walk_navigation(Simulation& world, FrameInputs& inputs, std::uint64_t walker) override;
  void mech_crush_ahead(Simulation& world, FrameInputs& inputs, std::uint64_t walker) override;
  // A failed stop has two stages, this one and the one after the receiver below. The receiver can
  // change the walker in between, so the second must look it up again.
  util::Result<void> finish_failed_walk_stop(Simulation& world, std::uint64_t walker) override;
  util::Result<void> finish_failed_walk_after_receiver(Simulation& world, std::uint64_t walker) override;
  // Walkers enter cells through the module services, the same object that drive-track units use,
  // so both run one arrival process.
  cell_arrival::CellArrivalServices& cell_arrival() override { return services_; }

  // walk_blocking::WalkAdmissionServices.
  void clear_walk_speed(Simulation& world, std::uint64_t id) override;
  // Only the head still waiting for admission is meant; the requested head kept in this object is
  // set by the road.
  void clear_pending_head(Simulation& world, std::uint64_t id) override;
  // The wait is a number of frames, not the frame at which it ends.
  void set_admission_wait(Simulation& world, std::uint64_t id, std::uint32_t frames) override;
  void walk_lookup_cell(Simulation& world, std::uint64_t id) override;
  // The cell is not an argument. It is the refused cell stored by set_admission, so the road has
  // to call that before the admission services run.
  util::Result<void> uncloak_cell_contacts(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void request_gate_open_for_cell(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Returns nothing: what it finds is kept in this object for walk_override_blocker, so the two
  // have to run in that order for the same admission.
  void find_blocking_object(Simulation& world, std::uint64_t id) override;
  util::Result<void> walk_override_blocker(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Carries world and inputs for the admission services. The id-only overload below belongs to the
  // walk host and leaves them to the held references.
  util::Result<void> walk_stop_moving(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Which of the two happens is decided inside; the caller only learns whether the step failed.
  util::Result<void> walk_scatter_or_stop(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;

  // infantry_destination::InfantryDestinationServices.
  bool owner_human(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) const override;
  // Asks about the owner by the object's id, so the caller does not have to look up the house.
  bool owner_is_warping(const Simulation& world, std::uint64_t id) const override {
    return neighbours_.owner_is_warping(world, id);
  }
  // Empty stands for no overlay. The number found here is what overlay_flags takes, so it has to
  // be tested before that call.
  std::optional<std::int32_t> cell_overlay(const Simulation& world, movement::scatter_cell::CellXy cell) const override;
  // The presence of the registry is judged by whether the neighbours have an overlay grid. The
  // answer covers the world and not a single cell.
  bool has_overlay_registry(const Simulation& world) const override { return neighbours_.has_overlay_grid(world); }
  std::uint32_t overlay_flags(const Simulation& world, std::int32_t overlay) const override {
    return neighbours_.overlay_flags(world, overlay);
  }
  // The class byte is given by the caller together with the id, so a cell can be judged for a
  // class without changing the entity.
  std::optional<std::int32_t> cell_passability(const Simulation& world, std::uint64_t id,
                                               movement::scatter_cell::CellXy cell,
                                               std::uint8_t class_byte) const override {
    return neighbours_.cell_passability(world, id, cell, class_byte);
  }
  // The const form with a world. The module services have one of the same name that takes only the
  // id.
  std::optional<DriveCoord> target_get_coords(const Simulation& world, std::uint64_t id) const override;
  util::Result<DriveCoord> structure_navigation_coordinate(const Simulation& world,
                                                           const game_entity::GameEntity& building,
                                                           std::optional<std::uint64_t> requester) const override;
  util::Result<void> stop_driver(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // The last two flags are force and then random start. Both are bools, so their order has to be
  // kept by hand.
  util::Result<bool> do_action(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t doing, bool force,
                               bool random_start) override {
    return neighbours_.infantry_do_action(world, inputs, id, doing, force, random_start);
  }
  // Here the null destination is carried out and answered with a bool, while
  // append_null_destination below only queues one.
  bool foot_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Three outcomes are possible: an error, a target to go to, and success without a target. The
  // inner optional has to be tested before it is used.
  util::Result<std::optional<NavTargetRef>> prepare_jumpjet_destination(Simulation& world, FrameInputs& inputs,
                                                                        std::uint64_t id, const NavTargetRef& target,
                                                                        bool hover_attack) override {
    return neighbours_.prepare_jumpjet_destination(world, inputs, id, target, hover_attack);
  }
  // Returns whether the destination was taken up, so the caller must not assume a new NavCom when
  // it is false.
  bool begin_foot_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                              const NavTargetRef& destination) override;
  // Has no harvester flag, unlike the unit version in the module services, since it serves
  // infantry.
  util::Result<bool> teleport_move_to(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                      const DriveCoord& destination) override;
  // jumpjet_movement::jumpjet_foot_destination over the jumpjet orders'
  // world host (movement_wiring/air).
  bool jumpjet_foot_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                const NavTargetRef& destination) override;
  // Same purpose as the id-only method of the module services, but with the world given by the
  // caller.
  std::uint8_t hover_move_to(Simulation& world, std::uint64_t id, const DriveCoord& destination) override;
  util::Result<void> hover_move_to_path_step(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Sender first, receiver second. The method below has them the other way round, receiver first,
  // and all ids are of one type.
  std::uint32_t transmit_radio(Simulation& world, FrameInputs& inputs, std::uint64_t from, std::uint64_t to,
                               std::uint32_t message) override;
  // Delivers a message to the receiver directly. Copying the argument order of transmit_radio
  // would let the sender receive its own message.
  std::uint32_t receive_radio(Simulation& world, FrameInputs& inputs, std::uint64_t receiver, std::uint64_t from,
                              std::uint32_t message) override {
    return neighbours_.receive_radio(world, inputs, receiver, from, message);
  }

  // locomotion::walk_world::WalkHost.
  util::Result<bool> mech_set_head(std::uint64_t walker, const std::optional<DriveCoord>& requested) override;
  // The walk host's interface gives only the id, so the held world is added for the neighbours.
  bool walk_priority(std::uint64_t walker) override { return neighbours_.walk_priority(world_, walker); }
  // An empty answer means that no place in the cell was free. Place 0 is a valid answer, so the
  // optional has to be tested and not the number.
  std::optional<std::uint8_t> place_infantry_in_native_cell(occupancy::RawCell cell,
                                                            movement::locomotor::MovementLayer layer,
                                                            const DriveCoord& preferred, bool force) override;
  // The cell is given explicitly because the walker may already have left it when this runs.
  util::Result<void> leave_crate_pickup(std::uint64_t walker, std::int32_t cell_x, std::int32_t cell_y) override;
  // Both the held world and the held inputs are added here, since the interface passes neither.
  util::Result<void> infantry_pending_deploy_stop_callback(std::uint64_t walker) override {
    return neighbours_.infantry_pending_deploy_stop_callback(world_, inputs_, walker);
  }
  // Forwards to the overload with a flag and fixes it to false, so the walk locomotor lifts marks
  // without a track cell recalculation.
  void foot_mark_remove_with(std::uint64_t walker) override { foot_mark_remove_with(world_, walker, false); }
  void foot_set_location(std::uint64_t walker, const DriveCoord& coord) override {
    foot_set_location(world_, walker, coord);
  }
  // Old cell first, new cell second, then whether the walker was on the bridge before the step. It
  // works on cells alone, so it can be asked before the walker is moved.
  std::int32_t resolve_cell_transition_bridge_state(std::int32_t old_x, std::int32_t old_y, std::int32_t new_x,
                                                    std::int32_t new_y, bool on_bridge) override;
  // One half of placing a walker after it was moved; foot_place_down below is the other. Both need
  // the new location to be set already.
  void techno_mark_after_object(std::uint64_t walker) override;
  void foot_place_down(std::uint64_t walker) override;
  bool type_is_infantry(std::uint64_t walker) override;
  // Takes only the action's number. The fuller do_action above also lets the caller choose the
  // force and random start flags.
  util::Result<void> apply_infantry_do_action(std::uint64_t walker, std::int32_t action) override;
  // The argument order is level and then direction, while the foot_can_enter of the module
  // services has the facing before the level.
  util::Result<std::int32_t> infantry_can_enter(std::uint64_t walker, ::map::cell_grid::NativeCellIdentity cell,
                                                std::int32_t level, std::uint8_t direction) override;
  util::Result<void> locomotor_stop_moving(std::uint64_t walker) override;
  // Calls the overload with the held world. Without the extra argument this would call itself.
  util::Result<bool> foot_path_zone_precheck(std::uint64_t walker, const DriveCoord& target) override {
    return foot_path_zone_precheck(world_, walker, target);
  }
  // The id-only form of the receiver above, for the walk locomotor. It can fail, and the walker
  // may have changed when it returns.
  util::Result<void> walk_failed_path_receiver(std::uint64_t walker) override;
  // Has no result, so a caller that needs to know whether the walker still has a destination must
  // read it again.
  void assign_null_destination(std::uint64_t walker) override;
  void play_foot_path_scold(std::uint64_t walker) override;
  // An error means that the question could not be answered. It must not be read as an unreachable
  // cell.
  util::Result<bool> foot_can_reach_navigation_cell(std::uint64_t walker, const DriveCoord& coord) override {
    return neighbours_.foot_can_reach_navigation_cell(world_, walker, coord);
  }
  // Fails for a walker whose target cannot be resolved, so no coordinate of zero can be taken for
  // a real place.
  util::Result<DriveCoord> attack_target_coordinate(std::uint64_t walker) override {
    return neighbours_.attack_target_coordinate(world_, walker);
  }
  util::Result<void> leave_target_represented(std::uint64_t walker) override {
    return neighbours_.leave_target_represented(world_, walker);
  }
  util::Result<DriveCoord> foot_navigation_coordinate(std::uint64_t walker) override;
  // The same queue as in the module services, so the two counts agree at any moment.
  std::size_t follow_up_count() const override { return neighbours_.follow_up_count(); }
  // The stage is stored with the id, because the tail runs later and has to know at which point
  // the walk failed.
  void append_failed_walk_tail(std::uint64_t walker, locomotion::walk_world::FailedWalkStage stage) override {
    neighbours_.append_failed_walk_tail(walker, stage);
  }

  // movement::walk_admission::WalkAdmissionHost.
  bool has_live_radio_contact(std::uint64_t walker) override {
    // Uses the module services and not the neighbours, so walkers and drive-track units follow one
    // rule for what counts as live contact.
    return services_.has_live_radio_contact(world_, walker);
  }
  // The destination is passed in rather than read from the walker, so a candidate can be tested
  // before it is assigned.
  bool destination_in_stop_band(std::uint64_t walker, const DriveCoord& destination) override;
  // The admission's stop, by id alone. The overload with world and inputs above is the one for the
  // walk admission services.
  util::Result<void> walk_stop_moving(std::uint64_t walker) override;
  // Goes to the walkers' own queue entry, not to queue_null_destination_finish, which the module
  // services use. The destination is still there when this returns.
  void append_null_destination(std::uint64_t walker) override { neighbours_.queue_walk_null_destination(walker); }
  util::Result<void> clear_walk_admission_path(std::uint64_t walker) override;
  // The layer is a flag here and the options are bits in one number, unlike the scatter of the
  // module services with its separate bools.
  void scatter_cell_objects(::map::cell_grid::NativeCellIdentity cell, bool bridge_layer,
                            std::uint32_t options) override;
  bool owners_allied(std::uint64_t a, std::uint64_t b) override;
  // The walk has its own neighbours' method for this, so a change to the drive-track version in
  // the module services does not reach walkers.
  void override_movement_blocker(std::uint64_t walker,
                                 const movement::walk_admission::MovementBlocker& blocker) override {
    neighbours_.override_walk_blocker(world_, walker, blocker);
  }
  bool cell_holds_wall(::map::cell_grid::NativeCellIdentity cell) override;
  // Returns a borrowed pointer, so the type belongs to the rules and the caller has to test for
  // null before use.
  const rules::object_type::ObjectType* object_type(std::uint64_t id) override;
  // Hands back a request of its own, which can differ from the one passed in. An error means that
  // no request should be appended.
  util::Result<movement::walk_admission::RepresentedRequest> preflight_represented(
      std::uint64_t walker, const movement::walk_admission::RepresentedRequest& request) override {
    return neighbours_.preflight_represented(world_, walker, request);
  }
  // Queues exactly the request it is given and does not run the check above again.
  void append_represented_request(std::uint64_t walker,
                                  const movement::walk_admission::RepresentedRequest& request) override {
    neighbours_.append_represented_request(walker, request);
  }

  // movement::navcom::FootDestinationHost.
  bool held_aboard(const game_entity::GameEntity& object) override;
  // One method answers for the foot destination host here and goes to the same neighbours' queue
  // as the method of that name in the module services.
  void queue_lift_release(std::uint64_t id) override { neighbours_.queue_lift_release(id); }

 private:
  Simulation& world_;
  FrameInputs& inputs_;
  WorldModuleServices& services_;
  MovementNeighbours& neighbours_;
  // Built once with these services and returned by null_destination. It must not be used after the
  // walker's road has ended.
  world_null_destination::WorldNullDestination null_destination_;
  // Empty means that the next choice of a place in the cell has no particular head to aim for.
  std::optional<DriveCoord> requested_;
  // This code, the cell and the blocker describe one admission. They are valid only from
  // set_admission until its next call.
  std::uint8_t code_ = 0;
  movement::walk_admission::BlockedCell cell_;
  // Zero stands for no blocker known, which is also the state after each new admission.
  std::uint64_t blocker_ = 0;
};

// The ground mover's host over the world: the drive-track turn, the
// per-cell step, the movement gates, the rest tails and the movement road
// of Drive and Ship units, and the walk road and the mech head step of
// Walk and Mech units, are the world's modules.
class WorldGroundMovementHost final : public ground_movement::GroundMovementHost {
 public:
  // The neighbours are passed besides the services, although the services hold them too. Both have
  // to be the same object, or parts of one step would act on different neighbours.
  WorldGroundMovementHost(WorldModuleServices& services, MovementNeighbours& neighbours)
      : services_(services), neighbours_(neighbours) {}

  // Reads the terrain under the mover for the current frame, so it belongs after the mover has its
  // position for this step.
  void sample_ground_locomotor_slope(Simulation& world, std::uint64_t id) override;
  // This and the next three are questions only. Each answers false for an id that is not in the
  // store, so a removed mover passes them without an error.
  bool deactivated(const Simulation& world, std::uint64_t id) const override;
  bool navigation_at_own_cell(const Simulation& world, std::uint64_t id) const override;
  bool guarding_at_track_destination(const Simulation& world, std::uint64_t id) const override;
  bool body_turning(const Simulation& world, std::uint64_t id) const override;
  // Ends the drive through the NavCom and clears the destination by the null destination, so a
  // following read of the NavCom can find it empty.
  void track_navcom_stop(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  StepResult<std::uint8_t> per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                            std::uint8_t mode) override;
  // The gates can give a move order or queue a zone drop while answering, so the call is more than
  // a test and should be made once per step.
  bool track_movement_gates(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // The kind decides between ship and drive track state and has to match the mover's locomotor.
  StepResult<ground_movement::GroundMovementOutcome> movement_road(Simulation& world, FrameInputs& inputs,
                                                                   std::uint64_t id, std::uint8_t kind,
                                                                   std::uint8_t piggyback) override;
  // For a mover at rest: it can complete a waiting order and so arm a new track. The speed tail
  // below touches only the entity store.
  void track_process_rest_tail(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void track_rest_speed_tail(Simulation& world, std::uint64_t id) override;
  // Returns a byte without an error part, unlike the completed step below, which can fail and end
  // the frame step.
  std::uint8_t process_mech_head(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  StepResult<std::uint8_t> run_completed_walk_step(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;

 private:
  WorldModuleServices& services_;
  MovementNeighbours& neighbours_;
};

// The movement step's host over the world. The shared steps (freezing,
// pending orders, the null destination, the rocket outcome, deselection),
// the hover process and the tunnel process are the world's modules; the
// airborne, teleport and rocket processes go to the neighbours.
class WorldActiveLocomotorHost final : public active_locomotor::ActiveLocomotorHost {
 public:
  // Holds references only, so it is cheap to build for each frame but has to stay within the
  // lifetime of both objects.
  WorldActiveLocomotorHost(WorldModuleServices& services, MovementNeighbours& neighbours)
      : services_(services), neighbours_(neighbours) {}

  bool onyx_plays(const FrameInputs& inputs) const override;
  // Uses the rules of the services' inputs, since the interface passes none.
  bool frozen_for_movement(const Simulation& world, std::uint64_t id) const override;
  void complete_pending_order(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void assign_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // The result byte of the rocket process is an input here: the process has to run first, and this
  // step turns its result into the outcome.
  StepResult<active_locomotor::ActiveLocomotorOutcome> process_rocket_locomotor(Simulation& world, FrameInputs& inputs,
                                                                                std::uint64_t id,
                                                                                std::uint8_t result) override;
  void deselect_over_player_shroud(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Asked before drop_pod_step, which has no answer of its own for a unit without a pod.
  bool has_drop_pod(const Simulation& world, std::uint64_t id) const override {
    return neighbours_.has_drop_pod(world, id);
  }
  StepResult<> drop_pod_step(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return neighbours_.drop_pod_step(world, inputs, id);
  }
  // A filled optional means that an extension module has a motion for this unit. Empty leaves the
  // unit to the ordinary locomotors, and an error is neither.
  StepResult<std::optional<active_locomotor::ModuleMotion>> module_motion(Simulation& world, FrameInputs& inputs,
                                                                          std::uint64_t id) override {
    return neighbours_.module_motion(world, inputs, id);
  }
  void count_batch_moved(Simulation& world) override { neighbours_.count_batch_moved(world); }
  // Sets and clears with one method, so each call with true needs a later one with false.
  void mark_piggyback_walk(Simulation& world, std::uint64_t id, bool on) override {
    neighbours_.mark_piggyback_walk(world, id, on);
  }
  // The hover process comes in three parts: this step, the move and the tail. Only the move can
  // report an error, so the other two have to leave the unit in a usable state themselves.
  bool hover_step(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  StepResult<active_locomotor::HoverMoveResult> hover_move(Simulation& world, FrameInputs& inputs,
                                                           std::uint64_t id) override;
  void hover_process_tail(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // The Fly steps are fly_process's over the air services
  // (movement_wiring/air).
  StepResult<active_locomotor::FlightStep> fly_flight_step(Simulation& world, FrameInputs& inputs,
                                                           std::uint64_t id) override;
  // The horizontal part of a flight has a yes or no answer, while the phase step below reports
  // only failure.
  StepResult<bool> fly_horizontal_step(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  StepResult<> fly_phase_step(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Empty for an entity that is in no display layer. The method below returns a plain layer number
  // for the entity itself and has no such case.
  std::optional<std::uint8_t> entity_display_layer(const Simulation& world, std::uint64_t id) const override {
    return neighbours_.entity_display_layer(world, id);
  }
  std::uint8_t entity_layer(const Simulation& world, std::uint64_t id) const override {
    return neighbours_.entity_layer(world, id);
  }
  // Enters the entity in its display layer again; it is needed when the two answers above no
  // longer agree.
  void submit_entity_display(Simulation& world, std::uint64_t id) override {
    neighbours_.submit_entity_display(world, id);
  }
  // jumpjet_cruise's over the air services.
  StepResult<std::optional<active_locomotor::FlightStep>> jumpjet_cruise(Simulation& world, FrameInputs& inputs,
                                                                         std::uint64_t id) override;
  // crash's impacts over the crash services (movement_wiring/air).
  StepResult<std::uint8_t> jumpjet_crash_impact(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // An impact can remove the aircraft, so nothing after this call may rely on an earlier pointer
  // to it.
  StepResult<> fly_crash_impact(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Takes the aircraft out of the tracker only; the entity itself stays in the world.
  void aircraft_tracker_remove(Simulation& world, std::uint64_t id) override {
    neighbours_.aircraft_tracker_remove(world, id);
  }
  // infantry_action::infantry_crash_impact over the world's infantry action
  // host.
  void infantry_crash_impact(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // The chrono warp's record and reads are chrono_warp's.
  bool has_chrono_warp(const Simulation& world, std::uint64_t id) const override;
  // chrono_warp's machine and timer over the chrono services, and the
  // teleport step's departure and arrival (movement_wiring/chrono).
  StepResult<std::uint8_t> process_chrono_warp(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Comes from the neighbours, while the other reads of the warp are answered by the world's own
  // chrono modules.
  bool warp_latched(const Simulation& world, std::uint64_t id) const override {
    return neighbours_.warp_latched(world, id);
  }
  // A read for the teleport steps below. Departure and arrival change the world, so this has to be
  // asked again after either of them.
  bool warp_destination_reached(const Simulation& world, std::uint64_t id) const override;
  void teleport_depart(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  bool process_teleport(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void teleport_timer_check(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void teleport_arrive(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // The crate is looked for at the unit's own place, as no cell is given. The module services have
  // forms that name the cell.
  void pickup_crate(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    neighbours_.pickup_crate(world, inputs, id);
  }
  void teleport_warp_in(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // rocket_flight's over the air services.
  StepResult<std::uint8_t> rocket_process(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // The tunnel steps are tunnel_process's and underground_travel's over
  // the world's tunnel host (movement_wiring/tunnel).
  std::int32_t tunnel_height(const Simulation& world, std::uint64_t id) const override;
  // The first of the digging steps, which run over several frames: before digging in, dug in,
  // digging, before digging out. The state between them is kept in the world and not in this host,
  // which lasts one frame.
  void tunnel_pre_dig_in(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void tunnel_full_speed(Simulation& world, std::uint64_t id) override;
  // Two bools in a row, passed on in this order; a swapped pair would compile.
  void tunnel_dig_effects(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool first, bool second) override;
  // Cuts the references other objects hold to this one. It takes the inputs because those objects
  // may react.
  void detach_all(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    neighbours_.detach_all(world, inputs, id);
  }
  void tunnel_dug_in(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // The only digging step here that can fail, so its result has to be checked before the next one
  // runs.
  StepResult<> tunnel_digging(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void tunnel_pre_dig_out(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Stopping is an order and can come before the travel is over, while tunnel_end_move below
  // finishes the move.
  void tunnel_stop_moving(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void tunnel_end_move(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void tunnel_damage_smoke(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;

 private:
  WorldModuleServices& services_;
  MovementNeighbours& neighbours_;
};

// The object turn's movement stage: the locomotor step over the two hosts
// above and tube travel over the module services; body frames and move
// sounds go to the neighbours.
class WorldTurnMovementHost final : public object_turn::TurnMovementHost {
 public:
  // The pair of hosts is taken by value, but the hosts it names belong to the caller and have to
  // outlive this object.
  WorldTurnMovementHost(active_locomotor::LocomotorHosts hosts, WorldModuleServices& services,
                        MovementNeighbours& neighbours)
      : hosts_(hosts), services_(services), neighbours_(neighbours) {}

  // The locomotor step for units outside a tube. Travel inside a tube goes through the method
  // below, and the object turn chooses between them.
  StepResult<object_turn::MovementOutcome> process_active_locomotor(Simulation& world, FrameInputs& inputs,
                                                                    std::uint64_t id) override;
  // tube_travel::tube_object_turn (movement_wiring/tunnel).
  StepResult<object_turn::MovementOutcome> tube_object_turn(Simulation& world, FrameInputs& inputs,
                                                            std::uint64_t id) override;
  // Only a question, so the inputs are const here, unlike in the steps.
  bool body_frame_due(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) const override {
    return neighbours_.body_frame_due(world, inputs, id);
  }
  // Has to follow the movement process, since the sound depends on what the process has just done
  // to the mover.
  void tick_move_sound_after_process(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    neighbours_.tick_move_sound_after_process(world, inputs, id);
  }

 private:
  active_locomotor::LocomotorHosts hosts_;
  WorldModuleServices& services_;
  MovementNeighbours& neighbours_;
};

// Everything above for one frame.
struct WorldMovement {
  // The fields are built in the order of their declaration and not of this list. Each one refers
  // to those before it, so moving services below the hosts would hand them an object that does not
  // exist yet.
  WorldMovement(Simulation& world, FrameInputs& inputs, MovementNeighbours& neighbours)
      : services(world, inputs, neighbours),
        ground(services, neighbours),
        active(services, neighbours),
        turn({active, ground}, services, neighbours) {}

  // Active first, ground second, the same order as in the constructor. The pair is valid as long
  // as this struct stays where it is.
  active_locomotor::LocomotorHosts hosts() { return {active, ground}; }

  // The hosts below refer to this field inside the same struct. A copied or moved struct would
  // have hosts that still point into the old one, so it has to be built in place and passed by
  // reference.
  WorldModuleServices services;
  WorldGroundMovementHost ground;
  WorldActiveLocomotorHost active;
  // Built last because it needs both hosts. The object turn enters here, and the other fields are
  // reached through it.
  WorldTurnMovementHost turn;
};

// The movement road of one ground mover for one frame, as the ground mover
// runs it after the drive-track turn.
StepResult<ground_movement::GroundMovementOutcome> movement_road(Simulation& world, FrameInputs& inputs,
                                                                 std::uint64_t id, std::uint8_t kind,
                                                                 WorldModuleServices& services);

// The walk part of the road for a Walk or Mech mover (or one without a
// locomotor) whose plan the road has begun: its path request, head
// admission, completed step and walk boundary.
StepResult<ground_movement::GroundMovementOutcome> walk_road(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                             movement::movement_tick::MovementTickOutcome& plan,
                                                             WorldModuleServices& services, WorldWalkServices& walk);

}  // namespace sim::world::movement_wiring
