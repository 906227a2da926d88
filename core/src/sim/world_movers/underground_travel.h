#pragma once

// Underground travel of tunnelling units: the world's step while a unit
// travels hidden below the ground, at a fixed pace towards its underground
// destination, and, on arrival, where it comes up (or its end when there is
// nowhere to come up). The tunnel locomotor's own states, digging in and
// out, are the tunnel process's.

#include <cstdint>
#include <optional>

#include "sim/components/components.h"
#include "sim/movement/tunnel_process.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "util/error.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::underground_travel {

using components::DriveCoord;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;

// The underground height: one cell's depth below the ground.
inline constexpr std::int32_t kUndergroundZ = -256;
// Leptons travelled in one step.
inline constexpr std::int32_t kPace = 19;
// A distance below this has arrived.
inline constexpr std::int32_t kArrivalWindow = 20;
// A tunnel height from this up plays the dig effects on surfacing.
inline constexpr std::int32_t kDigEffectsFrom = -49;

struct Cell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// What the world cannot answer itself for the underground step. Every call
// runs on the simulation thread with exclusive access to the world.
class UndergroundTravelServices {
 public:
  virtual ~UndergroundTravelServices() = default;

  // object_entry::mover_can_enter for the unit at the lepton point: 0 enters,
  // any other verdict is blocked; the test's error when it fails.
  virtual util::Result<std::int32_t> mover_can_enter(Simulation& world, std::uint64_t id, const DriveCoord& at) = 0;
  // cell_rect::cell_is_in_playfield_height_aware_in_query for the cell.
  virtual bool cell_in_playfield(const Simulation& world, Cell cell) const = 0;
  // find_nearby_cell::nearby_passable_cell around the lepton point with 256
  // and the search's flags: with `in_zone`, in mode 0 restricted to the zone
  // of the unit's current cell (ZoneGrid::get_zone_id_native_in_query);
  // without, in mode 6 with no zone. None when no cell is found.
  virtual std::optional<Cell> nearby_passable_cell(const Simulation& world, std::uint64_t id, const DriveCoord& around,
                                                   bool in_zone) = 0;
  // sim_combat_commit::receive_own_health_c4: the unit deals itself damage
  // equal to its own health; its error ends the step.
  virtual StepResult<> receive_own_health_c4(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // tunnel_process::tunnel_move_to: starts an underground leg to the point.
  virtual void tunnel_move_to(Simulation& world, FrameInputs& inputs, std::uint64_t id, const DriveCoord& to) = 0;
  // tunnel_process::tunnel_height: the unit's height above the ground
  // surface under it, negative below.
  virtual std::int32_t tunnel_height(const Simulation& world, std::uint64_t id) const = 0;
  // tunnel_process::tunnel_dig_effects of a unit coming up.
  virtual void tunnel_dig_effects(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // ground_pose::foot_set_location_marked: moves the unit with its marks
  // removed and re-placed.
  virtual void foot_set_location_marked(Simulation& world, std::uint64_t id, const DriveCoord& at) = 0;
  // foot_mark::techno_mark_after_object: the radio contact and receiver
  // animations after a mark.
  virtual void techno_mark_after_object(Simulation& world, std::uint64_t id) = 0;
  // foot_mark::foot_place_down: places the marked unit down in its cell.
  virtual void foot_place_down(Simulation& world, std::uint64_t id) = 0;
};

// The unit's position while underground: x and y in leptons, z its exact
// height, else its level x 104. None for an object that is gone or has no
// locomotor.
std::optional<DriveCoord> tunnel_location(const Simulation& world, std::uint64_t id);

// The tunnel process's view of the world for one call of the active
// locomotor's tunnel steps: the entity store, the frame, TunnelSpeed,
// ConditionYellow, the rules' Onyx form and DigSound from the rules passed
// in; the rules name no dig animation, so it is empty (none).
movement::tunnel_process::TunnelWorld tunnel_world(Simulation& world, const FrameInputs& inputs,
                                                   movement::tunnel_process::TunnelHost& host);

// One underground step of the unit (the active locomotor's tunnel_digging).
// An absent unit or tunnel location ends the step silently. A failed
// cell-entry test on arrival ends the step with its error (the unit stays
// where it is) instead of counting as allowed.
StepResult<> tunnel_digging(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                            UndergroundTravelServices& services);

}  // namespace sim::world::underground_travel
