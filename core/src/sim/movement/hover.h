#pragma once

// A hover unit's runtime steps: the speed request and facing for the next
// step, the speed ramp, the altitude and bob, and the stop; plus the slope
// it is drawn and fires on. All float steps are the masked 53-bit x87
// arithmetic, stored back with its truncating store.

#include <cstdint>
#include <optional>

#include "map/cell_grid.h"
#include "sim/components/components.h"
#include "sim/locomotion/runtime_payload.h"
#include "util/error.h"

namespace rules::ruleset::general {
struct GeneralRules;
}
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::movement::foot_speed {
class SpeedRules;
}

namespace sim::movement::hover {

using components::DriveCoord;
using locomotion::runtime_payload::HoverRuntime;
using rules::ruleset::general::GeneralRules;

// Rule durations in minutes become frames at this rate.
inline constexpr std::int32_t kFramesPerMinute = 900;
// A facing this far (16-bit units) or further from the next point holds the
// hover still until it has turned.
inline constexpr std::int32_t kAdvanceFacingLimit = 8193;
// Under this distance to the end (leptons) the hover asks for half speed.
inline constexpr std::int32_t kFullSpeedDistance = 256;

// Turns the facing toward `there` (at once when pushed) and sets the speed
// request: 0.0 while the facing is too far off or `advance` is clear, else
// 1.0, or 0.5 within the last cell of the destination (or of `there` without
// one). A pushed hover also runs at full current speed from 256 leptons.
void choose_request(HoverRuntime& hover, const DriveCoord& here, const DriveCoord& there, bool advance,
                    std::int32_t frame);

// Moves the current speed one frame toward the request times the multiplier
// (HoverBoost with `boost`), capped at 1.0: up by 1 / (HoverAcceleration x
// 900), down by 1 / (HoverBrake x 900) and never below 0.0.
void ramp_speed(HoverRuntime& hover, bool boost, const GeneralRules& rules);

// The new height above ground from the current one and the bob, never
// negative; updates the bob's vertical velocity. `uphill`: the ground at the
// next path step is higher than under the hover.
std::int32_t altitude_step(HoverRuntime& hover, std::int32_t height, bool uphill, std::uint64_t id, std::int32_t frame,
                           bool powered, const GeneralRules& rules);

// Clears the destination; true when it differed from the head.
bool stop_moving(HoverRuntime& hover);

// What the slope under a hover depends on.
struct SlopeFacts {
  bool on_bridge = false;
  // The type's voxel tilt applies.
  bool tilt_applies = false;
  bool powered = false;
  // A cell query was given.
  bool has_cell_query = false;
  // The exact height less the surface under the object, when the position
  // has an exact height.
  std::optional<std::int32_t> height_above_surface;
  // The slope byte of the cell under the object (the out-of-map cell's
  // outside the grid).
  std::uint8_t cell_ramp = 0;
};

// The ramp index a hover is drawn and fires on, or 0.
std::uint8_t hover_draw_slope(const SlopeFacts& facts);

// The hover process: the operations the world's hover step is built from.

using components::FootPathQueue;
using game_entity::GameEntity;
using map::cell_grid::NativeCellIdentity;

// Missions the failed path reads.
inline constexpr std::int32_t kMissionMove = 2;
inline constexpr std::int32_t kMissionAreaGuard = 11;
inline constexpr std::int32_t kMissionEnter = 7;
// The cell-entry verdict of a cell held by another object.
inline constexpr std::int32_t kVerdictOccupied = 6;
// Retries of the path search after a blocked step.
inline constexpr std::uint32_t kBlockedRetries = 10;
// A hover this far above a cell's ground looks for its blocker on the
// upper layer.
inline constexpr std::int32_t kUpperLayerHeight = 312;

// The neighbours of the hover process. Every call runs on the simulation
// thread with exclusive access to the world; errors come back as the
// neighbour's own text and are passed on unchanged.
class HoverHost {
 public:
  virtual ~HoverHost() = default;

  // Sets or removes the object's raw track mark at the point.
  virtual void track_raw_mark_at(std::uint64_t id, const DriveCoord& at, bool unmark) = 0;
  // Removes the object's occupation marks from the map.
  virtual void foot_mark_remove(std::uint64_t id) = 0;
  virtual void foot_set_location(std::uint64_t id, const DriveCoord& at) = 0;
  // Marks the object's lifecycle as placed and its techno marks.
  virtual void techno_mark_after_object(std::uint64_t id) = 0;
  virtual void foot_place_down(std::uint64_t id) = 0;

  // The cell-entry verdict for the cell with the object's location and the
  // height (in levels) of the cell under it.
  virtual util::Result<std::int32_t> foot_can_enter_with_facts(std::uint64_t id, NativeCellIdentity cell,
                                                               std::uint8_t direction, const DriveCoord& location,
                                                               std::int32_t cell_height) = 0;
  virtual bool cell_in_playfield(std::int16_t x, std::int16_t y) = 0;
  // The object that occupies the cell (on its upper layer when asked).
  virtual std::optional<std::uint64_t> nearest_cell_object(NativeCellIdentity cell, bool upper_layer) = 0;
  // Same house, or allied houses.
  virtual bool owners_allied(std::uint64_t a, std::uint64_t b) = 0;
  // The object's radio contact list has an entry.
  virtual bool has_radio_contact(std::uint64_t id) = 0;
  // Whether the destination lies in the track stop band of the location.
  virtual bool in_track_stop_band(const DriveCoord& location, const DriveCoord& destination) = 0;
  virtual void assign_null_destination(std::uint64_t id) = 0;
  // Asks the objects blocking the cell to scatter.
  virtual void scatter_blocked_track_list(std::uint64_t id, NativeCellIdentity cell) = 0;

  // The foot zone precheck of the destination.
  virtual util::Result<bool> foot_path_zone_precheck(std::uint64_t id, const DriveCoord& destination) = 0;
  virtual bool owner_is_dead(std::uint64_t id) = 0;
  virtual void play_foot_path_scold(std::uint64_t id) = 0;
  virtual void drop_unfireable_target(std::uint64_t id) = 0;
  // Trims the path toward the navigation target; whether it trimmed.
  virtual bool trim_path_for_object_navcom(std::uint64_t id, const DriveCoord& toward) = 0;
  virtual bool foot_can_fire_at_target(std::uint64_t id) = 0;

  // The world's path-and-arrival and movement steps of one frame; their
  // error texts are passed on.
  virtual util::Result<void> hover_path_and_arrival(std::uint64_t id) = 0;
  virtual util::Result<void> hover_process_movement(std::uint64_t id) = 0;
  // The world's altitude and shove steps, and a fall into water.
  virtual void hover_altitude(std::uint64_t id) = 0;
  virtual void hover_shove(std::uint64_t id) = 0;
  virtual void drop_as_bomb(std::uint64_t id) = 0;
};

// The world of one hover call.
struct HoverWorld {
  entity_store::EntityStore& store;
  const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain = nullptr;
  HoverHost& host;
  std::int32_t frame = 0;
  // The general rules' CloseEnough, in leptons.
  std::int32_t close_enough = 640;
};

// The object's hover runtime: a Hover locomotor with its payload.
HoverRuntime* hover(GameEntity& object);
const HoverRuntime* hover(const GameEntity& object);

struct PathWord {
  bool present = false;
  // The step byte, or the position of the end marker (the path's length
  // without one).
  std::uint32_t value = 0;
  friend bool operator==(PathWord, PathWord) = default;
};
// The index-th step after the cursor, when it lies before the end marker.
PathWord path_word(const FootPathQueue& path, std::size_t index);

// The hover's location in leptons (the height exact, else its level x 104);
// none when the object is not a hover.
std::optional<DriveCoord> hover_location(const GameEntity& object);

// The mover's current speed: the speed rules' current speed with the
// object's type and VeteranSpeed.
std::int32_t hover_foot_speed(const GameEntity& object, const foot_speed::SpeedRules& speed);

// 0 not a hover, 1 destination stored, 2 stored and the hover restarted.
std::int32_t hover_move_to(HoverWorld& world, std::uint64_t id, const DriveCoord& destination);

// Moves the hover one step along its facing, with the occupation and bridge
// bookkeeping of a new cell.
void hover_step(HoverWorld& world, std::uint64_t id, std::int32_t step, std::int32_t height);

// The cell-entry verdict of the cell for the hover.
util::Result<std::int32_t> hover_can_enter(HoverWorld& world, std::uint64_t id, NativeCellIdentity cell,
                                           std::uint8_t direction);

util::Result<void> hover_found_path(HoverWorld& world, std::uint64_t id);
util::Result<void> hover_failed_path(HoverWorld& world, std::uint64_t id);
void hover_trim_path(HoverWorld& world, std::uint64_t id);
void hover_drop_track(HoverWorld& world, std::uint64_t id);
// Not a hover: false. Otherwise clears the destination (unless it is the
// head) and ends the path at the cursor; true.
bool hover_stop_moving(HoverWorld& world, std::uint64_t id);
// The altitude and shove steps; a hover that ends a shove turn low over
// water sinks.
void hover_process_tail(HoverWorld& world, std::uint64_t id);

// A hover's frame, in this order (it reaches the state hash): the path and
// arrival step, the movement step, then the tail (altitude, shove, water).
// Nothing for an object that is not a hover; one that stops being a hover
// (or is gone) after a step skips the steps after it. An error of a step
// ends the frame's move and is passed on.
util::Result<void> hover_move(HoverWorld& world, std::uint64_t id);

}  // namespace sim::movement::hover
