#pragma once

// The world's side of the aircraft move mission and the carryall move
// mission: what the missions ask of the world about an aircraft, its
// navigation target and the cell below it, and the changes they make
// (moving the fly locomotor, the attack cell, the occupation marks, picking
// a vehicle up). The entity store, the occupancy grid and the terrain grid
// are the world's own; the flight orders, fire locations, landing checks,
// teams, limbo and cargo are reached through AircraftMoveServices.

#include <cstdint>
#include <optional>

#include "sim/components/components.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/movement/foot_mark.h"
#include "sim/world/frame_inputs.h"
#include "util/error.h"
#include "util/native_x87.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::aircraft_move {

using components::DriveCoord;
using components::NavCell;
using components::NavTargetRef;
using frame_inputs::FrameInputs;

// What the move mission asks of the world for its aircraft. Calls run on
// the simulation thread inside the aircraft's mission visit; the aircraft
// exists for every call (a vanished aircraft is a broken invariant).
class MoveHost {
 public:
  virtual ~MoveHost() = default;
  // Orders the fly locomotor to the NavCom's navigation coordinate; the
  // aircraft must have a NavCom.
  virtual util::Result<void> move_to_nav_com() = 0;
  // Whether the NavCom's navigation cell exists and is the aircraft's own
  // cell.
  virtual bool nav_cell_is_own() = 0;
  // Whether the locomotor is moving; none counts as not moving.
  virtual bool is_moving() = 0;
};

// What the carryall move mission asks of the world for its carryall. Calls
// run on the simulation thread inside the mission visit. The queries say
// what they answer for a vanished carryall; the others treat it as a broken
// invariant.
class CarryallMoveHost {
 public:
  virtual ~CarryallMoveHost() = default;
  // Whether the fly locomotor is landing; false without one.
  virtual bool descending() = 0;
  // The first vehicle in the carryall's own cell on the cell's layer (the
  // bridge deck on a bridge cell); none for a vanished carryall.
  virtual std::optional<std::uint64_t> unit_below() = 0;
  // Whether the object exists and is a vehicle.
  virtual bool nav_is_unit(std::uint64_t id) = 0;
  // Whether the carryall has a pending cell entry; false when vanished.
  virtual bool pending_entry() = 0;
  // Whether the NavCom's landing zone is clear; the carryall must have a
  // NavCom.
  virtual bool land_zone_clear() = 0;
  // Whether the NavCom is an object standing in the carryall's own cell.
  virtual bool nav_in_own_cell() = 0;
  // Replaces the NavCom with an attack cell near it and tells the team.
  virtual util::Result<void> assign_attack_cell() = 0;
  // Orders the fly locomotor to the NavCom's fire-location centre; the
  // carryall must have a NavCom.
  virtual util::Result<void> move_to_nav_center() = 0;
  // Puts the carryall's occupation marks down (on) or takes them up.
  virtual void mark(bool on) = 0;
  // Whether the carryall holds cargo; false when vanished.
  virtual bool loaded() = 0;
  // The first radio contact; none when vanished.
  virtual std::optional<std::uint64_t> contact() = 0;
  // Takes the vehicle into limbo and aboard as cargo.
  virtual util::Result<void> pick_up(std::uint64_t unit) = 0;
  virtual bool is_moving() = 0;
};

// What the hosts reach outside the world record. Calls run on the
// simulation thread with exclusive access to the world; each may change the
// world before the caller reads it again.
class AircraftMoveServices {
 public:
  virtual ~AircraftMoveServices() = default;
  // What a NavCom's coordinate reads beyond the entity store.
  virtual movement::foot_coordinate::NavCoordinateHost& nav_coordinate_host() = 0;
  // Discovery, raw bits, track cell and receiving animation of the
  // occupation marks.
  virtual movement::foot_mark::FootMarkHost& mark_host() = 0;
  // fly_orders::aircraft_locomotor_move_to with the world's playfield
  // bounds and map-state words: whether the locomotor took the move.
  virtual util::Result<bool> aircraft_locomotor_move_to(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft,
                                                        const DriveCoord& to) = 0;
  // aircraft_fire_location::aircraft_nav_cell: the cell of the aircraft's
  // NavCom coordinate; none without a NavCom.
  virtual std::optional<NavCell> aircraft_nav_cell(const Simulation& world, std::uint64_t aircraft) = 0;
  // aircraft_fire_location::fire_location_center of the target; none for a
  // missing object.
  virtual std::optional<DriveCoord> fire_location_center(const Simulation& world, const NavTargetRef& target) = 0;
  // fly_landing::foot_land_zone_clear for the aircraft's landing target
  // with the playfield bounds and no navigation claims.
  virtual bool foot_land_zone_clear(const Simulation& world, std::uint64_t aircraft, const NavTargetRef& zone) = 0;
  // aircraft_fire_location::aircraft_find_attack_cell with the world's
  // scenario_init value, playfield bounds, terrain and generator.
  virtual std::optional<NavTargetRef> aircraft_find_attack_cell(Simulation& world, FrameInputs& inputs,
                                                                std::uint64_t aircraft,
                                                                const std::optional<NavTargetRef>& target) = 0;
  // Simulation::assign_aircraft_destination; may queue follow-ups.
  virtual util::Result<void> assign_aircraft_destination(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft,
                                                         const std::optional<NavTargetRef>& destination) = 0;
  // MemberTeams::get: the team the object belongs to, if any.
  virtual std::optional<std::int32_t> member_team(const Simulation& world, std::uint64_t id) = 0;
  // team_assign_mission_target: the team's mission target becomes the
  // target (a cell stays a cell, an object an object, none none).
  virtual void team_assign_mission_target(Simulation& world, FrameInputs& inputs, std::int32_t team,
                                          const std::optional<NavTargetRef>& target) = 0;
  // Simulation::techno_limbo_with_context with a limbo context made from
  // the frame's effects; an object already in limbo stays as it is.
  virtual util::Result<void> techno_limbo(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // carryall::carryall_board_unit: clears the unit's bridge flag, sets its
  // on-carryall flag and yields its type's size value; none when missing.
  virtual std::optional<util::native_x87::NativeF64Bits> carryall_board_unit(Simulation& world, std::uint64_t unit) = 0;
  // passenger::add_cargo_members with one member of that size.
  virtual void add_cargo_member(Simulation& world, std::uint64_t carrier, std::uint64_t member,
                                util::native_x87::NativeF64Bits size) = 0;
};

// The own cell of an object: its position in leptons over 256, truncated
// toward zero; none for a missing object.
std::optional<NavCell> own_cell(const Simulation& world, std::uint64_t id);

// Both hosts over one aircraft for one mission visit; owns nothing and looks
// the aircraft up by id at every call.
class WorldMove final : public MoveHost, public CarryallMoveHost {
 public:
  WorldMove(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft, AircraftMoveServices& services)
      : world_(world), inputs_(inputs), aircraft_(aircraft), services_(services) {}

  util::Result<void> move_to_nav_com() override;
  bool nav_cell_is_own() override;
  bool is_moving() override;

  bool descending() override;
  std::optional<std::uint64_t> unit_below() override;
  bool nav_is_unit(std::uint64_t id) override;
  bool pending_entry() override;
  bool land_zone_clear() override;
  bool nav_in_own_cell() override;
  util::Result<void> assign_attack_cell() override;
  util::Result<void> move_to_nav_center() override;
  void mark(bool on) override;
  bool loaded() override;
  std::optional<std::uint64_t> contact() override;
  util::Result<void> pick_up(std::uint64_t unit) override;

 private:
  // The aircraft's NavCom; the aircraft must exist.
  const std::optional<NavTargetRef>& nav() const;
  // The NavCom, which must be set.
  NavTargetRef set_nav(const char* sentence) const;

  Simulation& world_;
  FrameInputs& inputs_;
  std::uint64_t aircraft_;
  AircraftMoveServices& services_;
};

}  // namespace sim::world::aircraft_move
