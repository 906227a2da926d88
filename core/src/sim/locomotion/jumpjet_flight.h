#pragma once

// The jumpjet's frame: speed ramp, bob, cruise height, climb and descent,
// the straight move along the flight facing and the phase machine (take-off,
// hover, flight, landing, crash), with the small routines it shares with
// the orders: sub-cells, facings toward a point, air-slot claims and the
// search for a landing cell.

#include <cstdint>
#include <optional>

#include "sim/locomotion/jumpjet_movement.h"
#include "util/native_x87.h"

namespace sim::locomotion::jumpjet_flight {

using components::DriveCoord;
using jumpjet_movement::JumpjetRuntime;
using util::native_x87::X87Value;

// A cell coordinate; neighbours add as unsigned 16-bit values.
struct CellXy {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(CellXy, CellXy) = default;
};

// The cell of a lepton point: X and Y divided by 256 toward zero.
CellXy cell_of_point(std::int32_t x, std::int32_t y);

// The high bridge deck over a point: none, one at the ground + 416, or one
// at a given height.
struct HighBridgeDeck {
  enum class Kind : std::uint8_t { None, GroundPlus416, Height };
  Kind kind = Kind::None;
  std::int32_t height = 0;
  friend bool operator==(HighBridgeDeck, HighBridgeDeck) = default;
};

// The owner's category as the flight reads it.
enum class OwnerKind : std::uint8_t { Unit = 0, Infantry = 1, Aircraft = 2, Structure = 3 };

// The world as one jumpjet's flight sees it. The owner's location changes
// only through set_location, crash_relocate and set_object_z; its
// cell_marked only through replace_marked_byte and mark.
class JumpjetFlightHost {
 public:
  virtual ~JumpjetFlightHost() = default;

  // Frame, owner and rules.
  virtual std::int32_t frame() const = 0;
  virtual std::uint64_t owner_id() const = 0;
  virtual OwnerKind owner_kind() const = 0;
  // [JumpjetControls] SmoothFacing and LandNearby (clamped to 0 to 8).
  virtual bool smooth_facing() const = 0;
  virtual std::int32_t land_nearby() const = 0;
  // The extension modules' speed factor of the owner (double bits), none
  // when no modifier applies.
  virtual std::optional<util::native_x87::NativeF64Bits> speed_factor() const = 0;
  virtual std::int32_t random_range(std::int32_t low, std::int32_t high) = 0;

  // Owner facts.
  virtual DriveCoord location() const = 0;
  virtual bool cell_marked() const = 0;
  virtual bool object_alive() const = 0;
  virtual bool on_bridge() const = 0;
  virtual bool has_target() const = 0;
  virtual bool balloon_hover() const = 0;
  virtual bool swap_active() const = 0;
  virtual bool crash_marked() const = 0;
  virtual bool dropped_marked() const = 0;
  virtual bool landing_for_deploy() const = 0;
  virtual bool is_simple_deployer() const = 0;
  virtual bool deploy_to_land() const = 0;
  virtual bool type_is_jumpjet() const = 0;
  virtual bool mission_is_seven() const = 0;
  virtual bool has_installed_jumpjet() const = 0;
  virtual std::uint16_t body_facing() const = 0;
  // (0, 0) when not tracked.
  virtual CellXy tracker_cell() const = 0;
  // Above the surface (the air heights' current_fly_height), and above the
  // owner's ground or deck.
  virtual std::int32_t fly_height() const = 0;
  virtual std::int32_t height_above_ground() const = 0;
  virtual std::optional<std::uint16_t> hold_target_facing() const = 0;
  virtual std::optional<std::uint16_t> deploy_facing() const = 0;

  // Cells.
  virtual HighBridgeDeck high_bridge_deck(std::int32_t x, std::int32_t y) const = 0;
  virtual std::int32_t cell_top_height(std::int32_t x, std::int32_t y) const = 0;
  // The supported ground at a point, 0 without one.
  virtual std::int32_t floor_height(std::int32_t x, std::int32_t y) const = 0;
  virtual std::uint32_t cell_land_type(const DriveCoord& coordinate) const = 0;
  virtual std::int32_t can_enter_cell(CellXy cell) const = 0;
  virtual bool cell_high_bridge_at(CellXy cell) const = 0;
  virtual bool sub_cell_free(CellXy cell, std::int32_t sub_cell, bool high) const = 0;
  virtual std::optional<std::uint64_t> landing_cell_claimed_by(CellXy cell) const = 0;
  virtual bool airborne_jumpjet_bound_for(CellXy cell) const = 0;
  virtual bool wheel_clear(CellXy cell) const = 0;
  virtual DriveCoord cell_coords(CellXy cell) const = 0;

  // The air-slot grid.
  virtual std::optional<std::uint64_t> air_slot_holder(CellXy cell) const = 0;
  virtual bool air_slot_empty_at(CellXy cell) const = 0;
  virtual bool air_slot_taken_at(CellXy cell) const = 0;
  virtual bool holds_air_slot_at(CellXy cell) const = 0;
  virtual void release_air_slot_at(CellXy cell) = 0;
  virtual void set_cell_air_slot(CellXy cell, bool on) = 0;

  // Effects.
  virtual void set_destination_cell(CellXy cell, JumpjetRuntime& runtime) = 0;
  virtual void set_location(const DriveCoord& coordinate) = 0;
  virtual void crash_relocate(const DriveCoord& coordinate) = 0;
  virtual void set_object_z(std::int32_t z) = 0;
  virtual void set_speed_fraction(util::native_x87::NativeF64Bits value) = 0;
  virtual void mark(bool on) = 0;
  // Sets cell_marked and answers the old value; an owner that has gone
  // stops the program ("marked Foot exists").
  virtual bool replace_marked_byte(bool value) = 0;
  virtual void remove_foot_marks() = 0;
  virtual void snap_body_facing(std::uint16_t facing) = 0;
  // Starts the owner's body turning toward a facing.
  virtual void turn_body_toward(std::uint16_t facing) = 0;
  // Whether a playfield is set and its diamond contains the cell.
  virtual bool playfield_contains(CellXy cell) const = 0;
  virtual void aircraft_tracker_add() = 0;
  virtual void aircraft_tracker_update_cell() = 0;
  virtual void grounded_reset() = 0;
  virtual void factory_contact_notify(JumpjetRuntime& runtime) = 0;
  virtual void arrival_notify() = 0;
  virtual void begin_landing(const DriveCoord& coordinate) = 0;
  virtual bool touchdown(JumpjetRuntime& runtime) = 0;
  virtual void finish_touchdown(JumpjetRuntime& runtime) = 0;
  virtual std::uint32_t stop_moving(JumpjetRuntime& runtime) = 0;
  virtual void null_destination(JumpjetRuntime& runtime) = 0;
  virtual void piggyback_arrival(JumpjetRuntime& runtime) = 0;
  virtual bool crush_below(JumpjetRuntime& runtime) = 0;
  virtual void sink(JumpjetRuntime& runtime) = 0;
  virtual void set_on_bridge() = 0;
  virtual void clear_drop_credit() = 0;
  virtual void crash_started() = 0;
  virtual void crash_finished() = 0;
  virtual void visibility_tail(JumpjetRuntime& runtime) = 0;
};

// 0 near the centre or in the north-west quarter, else 2, 3 or 4.
std::int32_t sub_cell_of(const DriveCoord& coordinate);
// The facing from b toward a.
std::uint16_t desired_facing(const DriveCoord& a, const DriveCoord& b);
// 0 when the value cannot be stored or loaded.
util::native_x87::NativeF64Bits store_double(const X87Value& value);
X87Value load_double(util::native_x87::NativeF64Bits bits);
// Claims the cell's air slot for the owner, or scatters the destination to
// a random neighbour when another object holds it.
bool claim_or_scatter(CellXy cell, JumpjetRuntime& runtime, JumpjetFlightHost& host);
// The free landing cell within LandNearby of the centre nearest the target
// cell, ties in (Y, X) order.
std::optional<CellXy> nearby_landing_cell(CellXy centre, CellXy target, const JumpjetFlightHost& host);

// One frame; answers the new phase.
std::uint32_t process(JumpjetRuntime& runtime, JumpjetFlightHost& host);

}  // namespace sim::locomotion::jumpjet_flight
