#pragma once

// The world's side of the jumpjet locomotor: the cruise host through which
// the flight step (locomotion::jumpjet_flight::process) reads and changes
// the world, the per-object cruise step the object turn runs, and the
// lift-off from a factory.
//
// The flight step works on a copy of the owner's jumpjet runtime. Every
// host operation that calls into the world on the owner's behalf first
// writes the copy into the owner's installed runtime, runs the call, and
// copies the installed runtime back, so the world and the step always see
// the same runtime. The entity store, the cells, the occupancy and air-slot
// grids and the world's generators are the world's own; the subsystems the
// world does not hold yet are reached through JumpjetCruiseServices.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/components/components.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/intern/intern.h"
#include "sim/locomotion/jumpjet_flight.h"
#include "sim/locomotion/jumpjet_movement.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world_movers/active_locomotor.h"
#include "sim/world_movers/track_marks.h"
#include "util/error.h"
#include "util/native_x87.h"

namespace sim::pathfinding::core {
class PathGrid;
}
namespace sim::pathfinding::passability {
struct CellPassQuery;
}
namespace rules::object_type {
struct ObjectType;
}
namespace sim::game_entity {
struct GameEntity;
}

namespace sim::world::jumpjet_cruise {

using components::DriveCoord;
using components::NavTargetRef;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;
using locomotion::jumpjet_flight::CellXy;
using locomotion::jumpjet_flight::HighBridgeDeck;
using locomotion::jumpjet_flight::OwnerKind;
using locomotion::jumpjet_movement::JumpjetRuntime;
using movement::locomotor::MovementLayer;

inline constexpr std::string_view kLogTarget = "tilmark_core::sim::world::jumpjet_cruise";

// The infantry action an air death begins with.
inline constexpr std::int32_t kAirDeathStart = 34;
// The radio message a jumpjet sends the factory it lifts off from.
inline constexpr std::int32_t kLiftOffMessage = 8;

// The cell test behind the cruise host's wheel_clear. Its selector bytes
// 1, 1, 1, 2 are the byte fields of the query in order: ignore_infantry,
// ignore_marks and bridge_aware set, speed type Wheel; no zone test, no
// layer level, movement zone Normal.
pathfinding::passability::CellPassQuery wheel_clear_query();

// What a cruise step reports when it recorded no error.
struct CruiseOutcome {
  bool landed = false;
  bool air_slot_released = false;
  bool touched_down = false;
  bool arrival_reported = false;
  friend bool operator==(const CruiseOutcome&, const CruiseOutcome&) = default;
};

// What the cruise host reaches outside the world record. Calls run on the
// simulation thread with exclusive access to the world and name an owner
// the caller has just found stored; each may change the world (and the
// owner's installed jumpjet runtime) before the caller reads it again.
// Calls marked "queues follow-ups" may leave left-call follow-ups, which
// the host applies after them.
class JumpjetCruiseServices : public virtual track_marks::TrackMarksServices {
 public:
  // The map's bridge grid, null without one.
  virtual const pathfinding::core::PathGrid* bridges() const = 0;
  // The extension modules' speed factor of the owner (double bits), none
  // when no modifier applies.
  virtual std::optional<util::native_x87::NativeF64Bits> speed_factor(const Simulation& world,
                                                                      std::uint64_t owner) const = 0;
  // object_entry::mover_can_enter for the owner and the cell with the
  // playfield bounds, scenario_init, no further target and the jumpjet mode
  // set: the verdict code (0 enter), or the error of the entry test.
  virtual util::Result<std::int32_t> mover_can_enter(Simulation& world, std::uint64_t owner, CellXy cell) = 0;
  // cell_rect::check_cell_passability on the canonical cell with
  // `wheel_clear_query()` and no object ignored: the verdict.
  virtual std::int32_t cell_passability(const Simulation& world, CellXy cell) const = 0;
  // attack_target::resolve_target_coords of the owner's TarCom: its
  // coordinate, none when it has none or it does not resolve.
  virtual std::optional<DriveCoord> target_coords(const Simulation& world, std::uint64_t owner) const = 0;
  // planning::planning_start_actor: starts the owner's next planned action.
  // Queues follow-ups.
  virtual void planning_start_actor(Simulation& world, FrameInputs& inputs, std::uint64_t owner) = 0;

  // What the owner's occupation marks (foot_mark) ask beyond the grids.
  // Whether the object's display layer is the ground layer.
  virtual bool on_ground_display_layer(const Simulation& world, const game_entity::GameEntity& object) const = 0;
  // The players' discovery of the object placed at the cell (none while
  // scenario_init is raised).
  virtual void discover_at_cell(Simulation& world, std::uint64_t object, std::uint16_t x, std::uint16_t y) = 0;
  // Stops the receiving animation of the radio contact.
  virtual void stop_receiving_animation(Simulation& world, std::uint64_t contact) = 0;
  // ground_pose::foot_set_location: moves the owner, marks untouched.
  virtual void foot_set_location(Simulation& world, std::uint64_t owner, const DriveCoord& at) = 0;
  // track_cell_recalc::recalculate_track_cell for the owner.
  virtual void recalculate_track_cell(Simulation& world, std::uint64_t owner) = 0;
  // sensor_lifecycle::refresh_airborne_sensor_at_cell_change at the
  // owner's new cell. Queues follow-ups.
  virtual void refresh_airborne_sensor(Simulation& world, FrameInputs& inputs, std::uint64_t owner) = 0;
  // Simulation::submit_entity_display.
  virtual void submit_entity_display(Simulation& world, std::uint64_t owner) = 0;

  // The world calls the host runs on the owner's installed runtime.
  // Simulation::dropped_impact: true when what lies below blocks the
  // landing, or its error. Queues follow-ups.
  virtual StepResult<bool> dropped_impact(Simulation& world, FrameInputs& inputs, std::uint64_t owner) = 0;
  // Simulation::dropped_sink; its error. Queues follow-ups.
  virtual StepResult<> dropped_sink(Simulation& world, FrameInputs& inputs, std::uint64_t owner) = 0;
  // jumpjet_movement::jumpjet_stop_moving with the world's playfield
  // context and scenario_init. Queues follow-ups.
  virtual void jumpjet_stop_moving(Simulation& world, FrameInputs& inputs, std::uint64_t owner) = 0;
  // track_path::assign_null_destination. Queues follow-ups.
  virtual void assign_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t owner) = 0;
  // Simulation::release_locomotor of the holder in release mode 1; its
  // error. Queues follow-ups.
  virtual StepResult<> release_locomotor(Simulation& world, FrameInputs& inputs, std::uint64_t holder) = 0;
  // authority::preflight_represented: whether the owner's mission effects
  // may change.
  virtual bool preflight_represented(Simulation& world, std::uint64_t owner) = 0;
  // authority::preflight_destination: whether the owner's destination may
  // change.
  virtual bool preflight_destination(Simulation& world, std::uint64_t owner) = 0;
  // apply_destination of RepresentedConcreteMissionEffects. Queues
  // follow-ups.
  virtual void apply_destination(Simulation& world, FrameInputs& inputs, std::uint64_t owner,
                                 const NavTargetRef& target) = 0;

  // Touchdown and landing.
  // Simulation::per_cell_process in arrival mode 1: the arrival's reported
  // flag, or its error.
  virtual StepResult<bool> per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t owner) = 0;
  // object_sight::refresh_object_sight.
  virtual void refresh_object_sight(Simulation& world, std::uint64_t owner) = 0;
  // pickup::pickup_crate for the owner in the cell. Queues follow-ups.
  virtual void pickup_crate(Simulation& world, FrameInputs& inputs, CellXy cell, std::uint64_t owner) = 0;
  // infantry_action::infantry_do_action_from with the action, the playfield
  // bounds and scenario_init; the action's error. Queues follow-ups.
  virtual util::Result<void> infantry_do_action(Simulation& world, FrameInputs& inputs, std::uint64_t owner,
                                                std::int32_t action) = 0;

  // Visibility.
  // shroud_refresh::deselect_over_player_shroud for the owner.
  virtual void deselect_over_player_shroud(Simulation& world, FrameInputs& inputs, std::uint64_t owner) = 0;
  // The houses a jumpjet may be discovered by: every house in the world's
  // house order in the two network discovery modes, else the player house
  // when there is one.
  virtual std::vector<intern::InternedId> discovery_houses(const Simulation& world) const = 0;
  // discovery::techno_discovered_by_viewer.
  virtual bool discovered_by(const Simulation& world, std::uint64_t owner, intern::InternedId house) const = 0;
  // vision::coordinate_is_shrouded for the house, or the query's error.
  virtual util::Result<bool> coordinate_shrouded(const Simulation& world, intern::InternedId house,
                                                 const DriveCoord& at) const = 0;
  // discovery::discover_techno_with_tail with scenario_init: the event it
  // reports, if any.
  virtual std::optional<std::int32_t> discover_techno(Simulation& world, std::uint64_t owner,
                                                      intern::InternedId house) = 0;
  // Queues the discovery-event follow-up (kind 75) carrying the event.
  virtual void queue_discovery_event(Simulation& world, std::uint64_t owner, std::int32_t event) = 0;

  // Lift-off.
  // radio::transmit_object_message from the owner to the contact.
  // Queues follow-ups.
  virtual void transmit_radio_message(Simulation& world, FrameInputs& inputs, std::uint64_t owner,
                                      std::uint64_t contact, std::int32_t message) = 0;
  // Simulation::scatter of the owner, forced; the scatter's error.
  virtual util::Result<void> scatter(Simulation& world, FrameInputs& inputs, std::uint64_t owner) = 0;
};

// The owner's installed jumpjet runtime: present when the owner is stored
// and its locomotor is a jumpjet holding the jumpjet payload.
std::optional<JumpjetRuntime> jumpjet_cruise_runtime(const Simulation& world, std::uint64_t owner);

// The world's JumpjetFlightHost for one flight step of one owner. The
// first error of a world call it runs is kept in its error slot, and the
// step's outcome is that error.
class CruiseHost final : public locomotion::jumpjet_flight::JumpjetFlightHost {
 public:
  CruiseHost(Simulation& world, FrameInputs& inputs, JumpjetCruiseServices& services, std::uint64_t owner);

  // The owner's record; a missing owner stops the program ("Jumpjet
  // Process owner exists").
  const game_entity::GameEntity& owner() const;
  // The owner's type, null when it does not resolve.
  const rules::object_type::ObjectType* object_type() const;

  const std::optional<util::Error>& error() const { return error_; }
  const CruiseOutcome& flags() const { return flags_; }
  bool air_death_started() const { return air_death_started_; }

  std::int32_t frame() const override { return frame_; }
  std::uint64_t owner_id() const override { return id_; }
  OwnerKind owner_kind() const override;
  bool smooth_facing() const override;
  std::int32_t land_nearby() const override;
  std::optional<util::native_x87::NativeF64Bits> speed_factor() const override;
  std::int32_t random_range(std::int32_t low, std::int32_t high) override;

  DriveCoord location() const override;
  bool cell_marked() const override;
  bool object_alive() const override;
  bool on_bridge() const override;
  bool has_target() const override;
  bool balloon_hover() const override;
  bool swap_active() const override;
  bool crash_marked() const override;
  bool dropped_marked() const override;
  bool landing_for_deploy() const override;
  bool is_simple_deployer() const override;
  bool deploy_to_land() const override;
  bool type_is_jumpjet() const override;
  bool mission_is_seven() const override;
  bool has_installed_jumpjet() const override;
  std::uint16_t body_facing() const override;
  CellXy tracker_cell() const override;
  std::int32_t fly_height() const override;
  std::int32_t height_above_ground() const override;
  std::optional<std::uint16_t> hold_target_facing() const override;
  std::optional<std::uint16_t> deploy_facing() const override;

  HighBridgeDeck high_bridge_deck(std::int32_t x, std::int32_t y) const override;
  std::int32_t cell_top_height(std::int32_t x, std::int32_t y) const override;
  std::int32_t floor_height(std::int32_t x, std::int32_t y) const override;
  std::uint32_t cell_land_type(const DriveCoord& coordinate) const override;
  // The entry verdict; an entry test's error is logged and answers 0.
  std::int32_t can_enter_cell(CellXy cell) const override;
  bool cell_high_bridge_at(CellXy cell) const override;
  bool sub_cell_free(CellXy cell, std::int32_t sub_cell, bool high) const override;
  std::optional<std::uint64_t> landing_cell_claimed_by(CellXy cell) const override;
  bool airborne_jumpjet_bound_for(CellXy cell) const override;
  bool wheel_clear(CellXy cell) const override;
  DriveCoord cell_coords(CellXy cell) const override;

  std::optional<std::uint64_t> air_slot_holder(CellXy cell) const override;
  bool air_slot_empty_at(CellXy cell) const override;
  bool air_slot_taken_at(CellXy cell) const override;
  bool holds_air_slot_at(CellXy cell) const override;
  void release_air_slot_at(CellXy cell) override;
  void set_cell_air_slot(CellXy cell, bool on) override;

  void set_destination_cell(CellXy cell, JumpjetRuntime& runtime) override;
  void set_location(const DriveCoord& coordinate) override;
  void crash_relocate(const DriveCoord& coordinate) override;
  void set_object_z(std::int32_t z) override;
  void set_speed_fraction(util::native_x87::NativeF64Bits value) override;
  void mark(bool on) override;
  bool replace_marked_byte(bool value) override;
  void remove_foot_marks() override;
  void snap_body_facing(std::uint16_t facing) override;
  void turn_body_toward(std::uint16_t facing) override;
  bool playfield_contains(CellXy cell) const override;
  void aircraft_tracker_add() override;
  void aircraft_tracker_update_cell() override;
  void grounded_reset() override;
  void factory_contact_notify(JumpjetRuntime& runtime) override;
  void arrival_notify() override;
  void begin_landing(const DriveCoord& coordinate) override;
  bool touchdown(JumpjetRuntime& runtime) override;
  void finish_touchdown(JumpjetRuntime& runtime) override;
  std::uint32_t stop_moving(JumpjetRuntime& runtime) override;
  void null_destination(JumpjetRuntime& runtime) override;
  void piggyback_arrival(JumpjetRuntime& runtime) override;
  bool crush_below(JumpjetRuntime& runtime) override;
  void sink(JumpjetRuntime& runtime) override;
  void set_on_bridge() override;
  void clear_drop_credit() override;
  // The crash began: the owner must begin its air death.
  void crash_started() override { air_death_started_ = true; }
  // The crash ended after the owner's air slot was released.
  void crash_finished() override { flags_.air_slot_released = true; }
  void visibility_tail(JumpjetRuntime& runtime) override;

 private:
  // Writes the working runtime into the owner's installed one ("Jumpjet
  // owner call retains its installed instance"), and copies it back.
  void sync_in(const JumpjetRuntime& runtime);
  void sync_out(JumpjetRuntime& runtime);
  // Applies the pending follow-ups; a failure fills the error slot.
  void follow_ups();
  void keep_error(util::Error error);
  track_marks::MarkPlace mark_place() const;

  Simulation& world_;
  FrameInputs& inputs_;
  JumpjetCruiseServices& services_;
  std::uint64_t id_;
  std::int32_t frame_;
  std::optional<util::Error> error_;
  CruiseOutcome flags_;
  bool air_death_started_ = false;
};

// One flight step of the owner on the working runtime: the outcome, or the
// first error a world call of the step recorded. An owner flagged for air
// death that is still infantry under its jumpjet begins AirDeathStart; an
// error of that action is logged and dropped.
util::Result<CruiseOutcome> cruise_process(Simulation& world, JumpjetRuntime& runtime, std::uint64_t owner,
                                           FrameInputs& inputs, JumpjetCruiseServices& services);

// The owner leaves the factory it was produced in: the factory hears radio
// message 8, and the owner takes its archived destination when that
// differs from its NavCom, or else drops its NavCom and scatters.
void jumpjet_lift_off_notify(Simulation& world, FrameInputs& inputs, std::uint64_t owner,
                             JumpjetCruiseServices& services);

// The movement step's jumpjet cruise: the installed runtime copied out,
// one cruise step on it, the copy put back while the owner keeps its
// jumpjet. None without a cruise runtime. The step crashed when the crash
// ended in it (the owner's air slot released at the end of the fall); its
// cell flag is the touchdown arrival's reported flag and its cell step ran
// when it touched down. An error of the step is the frame's error.
StepResult<std::optional<active_locomotor::FlightStep>> jumpjet_cruise(Simulation& world, FrameInputs& inputs,
                                                                       std::uint64_t owner,
                                                                       JumpjetCruiseServices& services);

}  // namespace sim::world::jumpjet_cruise
