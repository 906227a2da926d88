#pragma once

// The drive-track point runner: one frame of a Drive or Ship unit's movement
// budget spent on the points of its current track. Each paid point puts the
// unit on the point (track_place), keeps the raw track marks in step, turns
// its body to the point's facing and chains into the next curve without
// stopping when the path turns; the end of a track runs the per-cell
// arrival and the destination test; what is left of the budget moves the
// unit part of the way to the next point. The runner keeps no state between
// frames: the unit's locomotor and record carry everything over.

#include <cstdint>
#include <expected>

#include "sim/components/components.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world_movers/track_marks.h"

namespace sim::occupancy {
class OccupancyGrid;
}
namespace sim::movement::foot_mark {
class FootMarkHost;
}

namespace sim::world::track_points {

using components::DriveCoord;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;

// What the runner reaches outside the world record, beyond the marks'
// services. Calls run on the simulation thread with exclusive access to the
// world; an id the store no longer holds answers the neutral value.
class TrackPointsServices : public virtual track_marks::TrackMarksServices {
 public:
  // The map's bridge grid, null without one.
  virtual const pathfinding::core::PathGrid* bridges() const = 0;
  // Whether the Onyx extension plays (the Onyx form of the raw marks).
  // Discovery, track cell and receiving animation of the occupation marks.
  virtual movement::foot_mark::FootMarkHost& foot_mark_host() = 0;
  // Simulation::per_cell_process with its track-arrival argument: the
  // arrival's flag byte; an error stops the frame.
  virtual StepResult<std::uint8_t> per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                    std::uint8_t track_arrival) = 0;
  // object_entry::foot_can_enter_with_facts: the verdict for the unit
  // entering the cell with the 8-bit facing at the height level.
  virtual StepResult<std::uint8_t> foot_can_enter(const Simulation& world, std::uint64_t id, std::int32_t cell_x,
                                                  std::int32_t cell_y, std::uint8_t facing, std::int32_t level) = 0;
  // cell_contact::uncloak_contacts_at_cell for the mover at the cell.
  virtual StepResult<> uncloak_contacts_at_cell(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                std::int32_t cell_x, std::int32_t cell_y) = 0;
  // gate_runtime::request_gate_open_for_cell; the answer is not used here.
  virtual void request_gate_open_for_cell(Simulation& world, std::uint64_t id, std::int32_t cell_x,
                                          std::int32_t cell_y) = 0;
  // track_fresh::scatter_blocked_track_list for the unit at the cell; may
  // queue follow-ups.
  virtual void scatter_blocked_track_list(Simulation& world, std::uint64_t id, std::int32_t cell_x,
                                          std::int32_t cell_y) = 0;
  // pickup::pickup_crate with the overlay registry: whether the unit goes
  // on (false when the crate removed it or took it off the map).
  virtual bool pickup_crate(Simulation& world, FrameInputs& inputs, std::int32_t cell_x, std::int32_t cell_y,
                            std::uint64_t id) = 0;
  // mission_handlers::enter_idle_mode: whether the unit entered it.
  virtual bool enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // track_host::track_reached_destination with the world's NavCom and
  // arrival answers.
  virtual StepResult<bool> track_reached_destination(const Simulation& world, std::uint64_t id, bool ship) = 0;
  // Whether the cell's overlay type has Wall.
  virtual bool cell_overlay_is_wall(const Simulation& world, std::uint16_t x, std::uint16_t y) const = 0;
  // veterancy::is_crusher at the unit's veterancy rank.
  virtual bool is_crusher(const Simulation& world, std::uint64_t id) const = 0;
  // Sets the unit's vehicle-crush flag (not held by the record yet).
  virtual void set_vehicle_crush(Simulation& world, std::uint64_t id) = 0;
  // Clears the unit's at-rest flag (not held by the record yet).
  virtual void clear_at_rest(Simulation& world, std::uint64_t id) = 0;
  // Tilts the unit forward after a crush: its RockingState, created with
  // every angle and velocity 0 when absent, gets the forward velocity
  // -0.0500000007450580596923828125 whatever it had.
  virtual void tilt_forward(Simulation& world, std::uint64_t id) = 0;
};

// The unit whose track is run.
struct TrackMover {
  std::uint64_t id = 0;
  // The ship runtime instead of the drive runtime.
  bool ship = false;
  // Spend only the residual carried over; the frame's budget is not added.
  bool residual_only = false;
};

struct TrackRunReport {
  // Points placed this run, saturating.
  std::uint32_t points = 0;
  bool stop = false;
  // The OR of the flag bytes of the run's per-cell arrivals.
  std::uint8_t arrival_flags = 0;
  friend bool operator==(const TrackRunReport&, const TrackRunReport&) = default;
};

// Layer hints of track_place.
inline constexpr std::uint8_t kDrivePoint = 0;
inline constexpr std::uint8_t kShipPoint = 1;
inline constexpr std::uint8_t kNoTrackPoint = 2;

// Runs one frame of track points; a unit without a track state gives the
// empty report. Errors of the per-cell arrival, the cell-entry test,
// uncloaking and the destination test end the run at once (placed points
// stay placed). `overlays` says whether an overlay registry is given.
StepResult<TrackRunReport> try_run_track_points_observed(Simulation& world, TrackPointsServices& services,
                                                         const TrackMover& mover, std::int32_t budget,
                                                         FrameInputs& inputs, bool overlays);

// Puts the unit at the coordinate: in its own cell the location only; into
// a new cell its marks move with it, its bridge standing follows the
// crossing from the old cell, a track point (hint kDrivePoint or
// kShipPoint) runs the train smash, and a drive point may crush on entry.
// With `set_height` (the end of a track) the level and height come from the
// bridge grid and the ground.
void track_place(Simulation& world, TrackPointsServices& services, std::uint64_t id, const DriveCoord& at,
                 std::int32_t old_cell_x, std::int32_t old_cell_y, bool set_height, std::uint8_t layer_hint,
                 FrameInputs& inputs);

}  // namespace sim::world::track_points
