#pragma once

// The world's side of the hover locomotor: the frame's move (turning toward
// the next cell, stepping, arriving and asking for paths), the cell-centre
// step (the next cell's can-enter answer, crates, the per-cell arrival), the
// height following, the power-down drift and shove spin, and the small
// substrate operations on the hover runtime. The entity store, the terrain
// grid, the occupancy grids and the world's generators are the world's own;
// the subsystems the world does not hold yet are reached through
// HoverProcessServices. Every operation looks its object up again after a
// call that may change the world.

#include <cstdint>
#include <optional>

#include "map/cell_grid.h"
#include "sim/components/components.h"
#include "sim/locomotion/movement_tick.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/movement/hover.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world_movers/track_marks.h"
#include "util/error.h"

namespace sim::rng {
class SimRng;
}
namespace sim::world::substrate {
struct ObjectSubstrate;
}

namespace sim::world::hover_process {

using components::DriveCoord;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;
using locomotion::runtime_payload::HoverRuntime;
using map::cell_grid::NativeCellIdentity;

// Missions that start no shove spin when the hover loses power.
inline constexpr std::int32_t kMissionSleep = 0;
inline constexpr std::int32_t kMissionEnter = 7;
// A hover this far or more above the next cell's ground heads for the
// bridge deck there.
inline constexpr std::int32_t kDeckHeadHeight = 312;
// The largest height difference at the destination's cell that counts as
// arrived; a difference of exactly kNoRetryHeight never asks for a path.
inline constexpr std::int32_t kArrivalHeight = 207;
inline constexpr std::int32_t kNoRetryHeight = 208;
// Low-bridge tubes below this 16-bit value end the move quietly.
inline constexpr std::uint16_t kQuietTubeLimit = 128;

// The statuses of the cell-centre step and the frame move.
inline constexpr std::uint8_t kStatusGoOn = 0;
inline constexpr std::uint8_t kStatusMoved = 1;
inline constexpr std::uint8_t kStatusStopped = 7;

// The two bytes the caller of the cell-centre step and the frame move
// keeps: `cell_step_ran` is set to 1 when the per-cell arrival ran,
// `cell_flag` is ORed with the flag it returned.
struct MoveFlags {
  std::uint8_t cell_step_ran = 0;
  std::uint8_t cell_flag = 0;
  friend bool operator==(const MoveFlags&, const MoveFlags&) = default;
};

// A foot path request of a hover toward its destination.
struct HoverFindPath {
  std::uint64_t actor = 0;
  DriveCoord destination;
  // 0, 1 (blocked by a moving object) or 2 (blocked past BlockagePathDelay).
  std::uint8_t blockage_level = 0;
  movement::movement_tick::MoverSnapshot mover;
};

// What the hover reaches outside the world record, beyond the raw marks'
// services. Calls run on the simulation thread with exclusive access to the
// world and name an object the caller has just found stored; each may
// change the world before the caller reads it again. Errors come back as
// the neighbour's own text and travel up unchanged.
class HoverProcessServices : public virtual track_marks::TrackMarksServices {
 public:
  // The map's bridge grid, null without one.
  virtual const pathfinding::core::PathGrid* bridges() const = 0;
  // What a structure's navigation coordinate reads beyond the store.
  virtual movement::foot_coordinate::NavCoordinateHost& nav_coordinate_host() = 0;
  // The mover's current foot speed (foot_speed::SpeedRules with the world's
  // types and houses).
  virtual std::int32_t foot_speed(const Simulation& world, std::uint64_t id) const = 0;
  // Simulation::per_cell_process with `arrived` true: the arrival's flag.
  virtual StepResult<bool> per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Simulation::foot_find_path for the request: whether a path was found.
  virtual StepResult<bool> foot_find_path(Simulation& world, FrameInputs& inputs, const HoverFindPath& request) = 0;
  // track_path::assign_null_destination with the world's null-destination
  // host; queues follow-ups.
  virtual void assign_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // tube_movement::enter_walk_or_hover_tube: 0 entered, 1 no tube on the
  // cell, 2 a tube with an empty path.
  virtual util::Result<std::int32_t> enter_tube(Simulation& world, std::uint64_t id) = 0;
  // pickup::pickup_crate for the cell: whether the mover may go on.
  virtual bool pickup_crate(Simulation& world, FrameInputs& inputs, std::int32_t cell_x, std::int32_t cell_y,
                            std::uint64_t id) = 0;
  // cell_contact::uncloak_contacts_at_cell for the mover at the cell.
  virtual util::Result<void> uncloak_contacts_at_cell(Simulation& world, std::uint64_t id, std::int32_t cell_x,
                                                      std::int32_t cell_y) = 0;
  // gate_runtime::request_gate_open_for_cell.
  virtual void request_gate_open_for_cell(Simulation& world, std::uint64_t id, std::int32_t cell_x,
                                          std::int32_t cell_y) = 0;
  // track_fresh::override_movement_blocker_at for the mover at the cell.
  virtual void override_movement_blocker_at(Simulation& world, std::uint64_t id, std::int32_t cell_x,
                                            std::int32_t cell_y) = 0;
  // track_fresh::scatter_blocked_track_list for the mover at the cell.
  virtual void scatter_blocked_track_list(Simulation& world, std::uint64_t id, NativeCellIdentity cell) = 0;

  // The hover process's neighbours the world does not hold yet, as
  // movement::hover::HoverHost states them.
  virtual void foot_mark_remove(Simulation& world, std::uint64_t id) = 0;
  virtual void foot_set_location(Simulation& world, std::uint64_t id, const DriveCoord& at) = 0;
  virtual void techno_mark_after_object(Simulation& world, std::uint64_t id) = 0;
  virtual void foot_place_down(Simulation& world, std::uint64_t id) = 0;
  virtual util::Result<std::int32_t> foot_can_enter_with_facts(const Simulation& world, std::uint64_t id,
                                                               NativeCellIdentity cell, std::uint8_t direction,
                                                               const DriveCoord& location,
                                                               std::int32_t cell_height) = 0;
  virtual bool cell_in_playfield(const Simulation& world, std::int16_t x, std::int16_t y) const = 0;
  virtual std::optional<std::uint64_t> nearest_cell_object(const Simulation& world, NativeCellIdentity cell,
                                                           bool upper_layer) const = 0;
  virtual bool owners_allied(const Simulation& world, std::uint64_t a, std::uint64_t b) const = 0;
  virtual util::Result<bool> foot_path_zone_precheck(Simulation& world, std::uint64_t id,
                                                     const DriveCoord& destination) = 0;
  virtual bool owner_is_dead(const Simulation& world, std::uint64_t id) const = 0;
  virtual void play_foot_path_scold(Simulation& world, std::uint64_t id) = 0;
  virtual void drop_unfireable_target(Simulation& world, std::uint64_t id) = 0;
  virtual bool trim_path_for_object_navcom(Simulation& world, std::uint64_t id, const DriveCoord& toward) = 0;
  virtual bool foot_can_fire_at_target(const Simulation& world, std::uint64_t id) const = 0;
  virtual void drop_as_bomb(Simulation& world, std::uint64_t id) = 0;
};

// The world's HoverHost, built for one call over the world, the frame's
// inputs and the services; owns nothing. The raw marks, the radio contacts,
// the stop band and the hover's own world steps are answered over the
// world; the rest forwards to the services. The world steps it runs for the
// hover process (path and arrival at level 0, the cell-centre step with
// the retry flag) pass on the full message of their frame error.
class WorldHoverHost final : public movement::hover::HoverHost {
 public:
  WorldHoverHost(Simulation& world, FrameInputs& inputs, HoverProcessServices& services)
      : world_(world), inputs_(inputs), services_(services) {}

  // The flags the cell-centre steps run through this host left.
  const MoveFlags& flags() const { return flags_; }

  void track_raw_mark_at(std::uint64_t id, const DriveCoord& at, bool unmark) override;
  void foot_mark_remove(std::uint64_t id) override { services_.foot_mark_remove(world_, id); }
  void foot_set_location(std::uint64_t id, const DriveCoord& at) override {
    services_.foot_set_location(world_, id, at);
  }
  void techno_mark_after_object(std::uint64_t id) override { services_.techno_mark_after_object(world_, id); }
  void foot_place_down(std::uint64_t id) override { services_.foot_place_down(world_, id); }
  util::Result<std::int32_t> foot_can_enter_with_facts(std::uint64_t id, NativeCellIdentity cell,
                                                       std::uint8_t direction, const DriveCoord& location,
                                                       std::int32_t cell_height) override {
    return services_.foot_can_enter_with_facts(world_, id, cell, direction, location, cell_height);
  }
  bool cell_in_playfield(std::int16_t x, std::int16_t y) override { return services_.cell_in_playfield(world_, x, y); }
  std::optional<std::uint64_t> nearest_cell_object(NativeCellIdentity cell, bool upper_layer) override {
    return services_.nearest_cell_object(world_, cell, upper_layer);
  }
  bool owners_allied(std::uint64_t a, std::uint64_t b) override { return services_.owners_allied(world_, a, b); }
  bool has_radio_contact(std::uint64_t id) override;
  bool in_track_stop_band(const DriveCoord& location, const DriveCoord& destination) override;
  void assign_null_destination(std::uint64_t id) override { services_.assign_null_destination(world_, inputs_, id); }
  void scatter_blocked_track_list(std::uint64_t id, NativeCellIdentity cell) override {
    services_.scatter_blocked_track_list(world_, id, cell);
  }
  util::Result<bool> foot_path_zone_precheck(std::uint64_t id, const DriveCoord& destination) override {
    return services_.foot_path_zone_precheck(world_, id, destination);
  }
  bool owner_is_dead(std::uint64_t id) override { return services_.owner_is_dead(world_, id); }
  void play_foot_path_scold(std::uint64_t id) override { services_.play_foot_path_scold(world_, id); }
  void drop_unfireable_target(std::uint64_t id) override { services_.drop_unfireable_target(world_, id); }
  bool trim_path_for_object_navcom(std::uint64_t id, const DriveCoord& toward) override {
    return services_.trim_path_for_object_navcom(world_, id, toward);
  }
  bool foot_can_fire_at_target(std::uint64_t id) override { return services_.foot_can_fire_at_target(world_, id); }
  util::Result<void> hover_path_and_arrival(std::uint64_t id) override;
  util::Result<void> hover_process_movement(std::uint64_t id) override;
  void hover_altitude(std::uint64_t id) override;
  void hover_shove(std::uint64_t id) override;
  void drop_as_bomb(std::uint64_t id) override { services_.drop_as_bomb(world_, id); }

 private:
  Simulation& world_;
  FrameInputs& inputs_;
  HoverProcessServices& services_;
  MoveFlags flags_;
};

// The hover runtime of a stored hover for writing, or null.
HoverRuntime* hover_mut(substrate::ObjectSubstrate& substrate, std::uint64_t id);
// Speed request and current speed 0, and the object's foot speed factor 0.
void hover_halt(substrate::ObjectSubstrate& substrate, std::uint64_t id);

// Whether the hover counts as up: powered, or unpowered with a positive
// height above the surface.
bool hover_is_up(const Simulation& world, const game_entity::GameEntity& object);

// Clears the head; a head that was set loses its occupation mark.
void hover_release_head(Simulation& world, HoverProcessServices& services, std::uint64_t id, bool onyx_form);
// The path-retry timer starts now with no time, and the path ends at its
// cursor.
void hover_restart_path(Simulation& world, std::uint64_t id, std::int32_t now);

// The power-down drift: an up hover outside Sleep and Enter starts a shove
// spin of 20 to 30 steps, left or right (two draws of the generator, in
// that order); a destination other than the head is dropped with the path
// after the cursor; the locomotor loses power. False when not a hover.
bool hover_power_off(Simulation& world, rng::SimRng& generator, std::uint64_t id);
// One frame of shove spin: an up hover turns its body by the low byte of
// the steps left times 256 at once; a hover that is not up stops spinning.
void hover_shove(Simulation& world, std::uint64_t id);
// One frame of height following above the surface, the ground one path
// step ahead counting as rising when it is higher.
void hover_altitude(Simulation& world, const rules::ruleset::RuleSet& rules, const pathfinding::core::PathGrid* bridges,
                    std::uint64_t id);

// The arrival test and the path request, with a blockage level (0, 1, 2).
StepResult<> hover_path_and_arrival(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                    std::uint8_t blockage_level, HoverProcessServices& services);
// The cell-centre step: the status byte (0 go on, 1 to 6 the can-enter
// answer that stopped it, 7 stopped). `crates`: a movement context is
// given, so the next cell's crate is offered.
StepResult<std::uint8_t> hover_process_movement(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool retry,
                                                MoveFlags& flags, HoverProcessServices& services, bool crates = true);
// The frame's move from the object turn: 1 after a step (also of length
// 0), 0 or 1 when the move ends early, 0 for an object that is not alive
// or no hover.
StepResult<std::uint8_t> hover_move(Simulation& world, FrameInputs& inputs, std::uint64_t id, MoveFlags& flags,
                                    HoverProcessServices& services);
// The path step after a restarted hover move-to: path and arrival at level
// 0, then the cell-centre step with the retry flag and no crate offered
// (no movement context); its status.
StepResult<std::uint8_t> hover_move_to_path_step(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                 HoverProcessServices& services);

}  // namespace sim::world::hover_process
