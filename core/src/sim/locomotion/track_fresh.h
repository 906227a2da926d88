#pragma once

// The pieces of a drive or ship mover's fresh track start that read the
// world: the owner and its type, the cell's levels and overlay, the entry
// answer and its action code, the object that blocks a cell, the crusher's
// pre-scatter, the scatter of a blocked cell, the close-enough stop, the
// path word ahead, the fresh target speed and the finalisation of the track.

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

#include "map/cell_grid.h"
#include "map/resolved_terrain/grid.h"
#include "sim/components/components.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/intern/intern.h"
#include "sim/locomotion/movement_tick.h"
#include "sim/locomotion/track_process.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/occupancy/raw_occupation.h"
#include "sim/pathfinding/passability.h"
#include "util/error.h"

namespace rules::object_type {
struct ObjectType;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::entity_store {
class EntityStore;
}

namespace sim::locomotion::track_fresh {

using components::DriveCoord;
using components::FootPathQueue;
using game_entity::GameEntity;
using ::map::cell_grid::NativeCellIdentity;
using ::map::resolved_terrain::grid::ResolvedTerrainGrid;
using movement::locomotor::MovementLayer;
using occupancy::OccupancyGrid;
using occupancy::RawCellOccupationGrid;
using pathfinding::passability::OverlayGridHost;
using pathfinding::passability::TerrainObjectCellIndex;
using track_process::TrackFamily;

enum class VeterancyLevel : std::uint8_t { Rookie, Veteran, Elite };
// Elite from the rank value 200, veteran from 100.
VeterancyLevel veterancy_level(const GameEntity& entity);

// What stops a track: an object in the cell, a terrain object, or none.
namespace blocking {
struct Occupant {
  std::uint64_t id = 0;
  friend bool operator==(Occupant, Occupant) = default;
};
struct Terrain {
  std::uint64_t id = 0;
  friend bool operator==(Terrain, Terrain) = default;
};
}  // namespace blocking
using BlockingObject = std::optional<std::variant<blocking::Occupant, blocking::Terrain>>;

// What a mover's mission is told blocks its track: an object, or a cell
// (a wall).
namespace blocker {
struct Object {
  std::uint64_t id = 0;
  friend bool operator==(Object, Object) = default;
};
struct Cell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(Cell, Cell) = default;
};
}  // namespace blocker
using MovementBlocker = std::variant<blocker::Object, blocker::Cell>;

// The mover facts of an entry question.
struct EntryMoverFacts {
  std::uint8_t kind = 0;
  std::uint8_t layer = 0;
  std::uint32_t value = 0;
  friend bool operator==(EntryMoverFacts, EntryMoverFacts) = default;
};

// A cell of the track with the layer byte its mover stands on.
struct LayeredCell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint8_t layer = 0;
};

// The world around a fresh track start. The entity answered for an id stays
// valid until the next call that may change the world's entity list.
class TrackFreshHost {
 public:
  virtual ~TrackFreshHost() = default;
  // The live entity, or null when it has left the world.
  virtual GameEntity* entity(std::uint64_t id) = 0;
  // The entity's type through the cached type index or the rule set's
  // lookup; null when it cannot be resolved.
  virtual const rules::object_type::ObjectType* object_type(const GameEntity& entity) = 0;
  // The object-entry rules' answer (0 to 7 valid) for the cell.
  virtual std::uint8_t foot_can_enter_with_facts(NativeCellIdentity cell, const EntryMoverFacts& mover) = 0;
  // Whether the entity crushes at that level.
  virtual bool is_crusher(VeterancyLevel level, const GameEntity& entity) = 0;
  // Asks the objects of the cell on the layer to move aside.
  virtual void scatter_cell_objects(std::int32_t x, std::int32_t y, MovementLayer layer,
                                    std::optional<DriveCoord> source, bool first, bool second) = 0;
  // An occupant that the world's nearest-object query would consider, with
  // its lepton position; none for one it filters out.
  virtual std::optional<occupancy::SpotCandidate> nearest_candidate(std::uint64_t id) = 0;
  // Whether the overlay of the cell has a type flagged as a wall.
  virtual bool cell_overlay_is_wall(std::int16_t x, std::int16_t y) = 0;
  // Whether house a is allied with house b, as the world's current alliances
  // answer it.
  virtual bool allied(intern::InternedId a, intern::InternedId b) = 0;
  // Lets the mover's mission react to what blocks its track.
  virtual void mission_override_movement_blocker(std::uint64_t mover, const MovementBlocker& blocker) = 0;
  // Publishes the fresh target speed of the type's speed toward the cell.
  virtual void publish_fresh_track_target(GameEntity& entity, std::int32_t type_speed, std::int16_t x,
                                          std::int16_t y) = 0;
  virtual void clear_ion_blast_lift(GameEntity& entity) = 0;
  virtual void clear_track_head(GameEntity& entity) = 0;
  // Retires the selector, ends the path at its cursor and zeroes the applied
  // speed fraction.
  virtual void track_finalize_stop(GameEntity& entity) = 0;
  virtual void track_retire_selector(GameEntity& entity) = 0;
  // Whether the cell holds a crate mark whose overlay type is a crate.
  virtual bool crate_mark_at(std::int16_t x, std::int16_t y) = 0;
  // Appends a trigger trace event of the kind for the entity and the cell.
  virtual void append_trigger_trace(std::uint8_t kind, std::uint64_t id, std::int16_t x, std::int16_t y) = 0;
  virtual void track_apply_occupation(GameEntity& entity, TrackFamily family) = 0;
};

// The request a fresh track works for.
struct FreshRequest {
  std::uint64_t owner = 0;
  TrackFamily family = TrackFamily::Drive;
};

// The owner's type; "retired Drive/Ship owner" when it is gone, "Drive/Ship
// owner without ObjectType" when its type cannot be resolved.
util::Result<const rules::object_type::ObjectType*> track_object(TrackFreshHost& host, std::uint64_t owner);

// The overlay type of the cell (the dummy's own off the map); none without a
// terrain grid or an overlay grid.
std::optional<std::int32_t> track_overlay(const ResolvedTerrainGrid* terrain, const OverlayGridHost* overlays,
                                          std::int16_t x, std::int16_t y);

// The entry answer for the cell, asked with the mover kind 2 and the cell's
// layer byte; "Drive/Ship candidate query requires map cells" without a
// terrain grid.
util::Result<std::uint8_t> track_can_enter(TrackFreshHost& host, const ResolvedTerrainGrid* terrain,
                                           const LayeredCell& cell, std::uint32_t value);

struct CellLevels {
  std::int32_t level = 0;
  // 1 when a corrected high-bridge deck level exists.
  std::uint16_t has_deck = 0;
  std::int16_t deck_level = 0;
  friend bool operator==(CellLevels, CellLevels) = default;
};
// The cell's level (the dummy's off the map) and its corrected deck level;
// "Drive/Ship accept arm requires map cells" without a terrain grid.
util::Result<CellLevels> track_cell_levels(const ResolvedTerrainGrid* terrain, std::int16_t x, std::int16_t y);

// A landed aircraft on the ground first, then the nearest eligible occupant
// of the layer to the cell corner, then a terrain object.
BlockingObject find_blocking_object(TrackFreshHost& host, const OccupancyGrid* occupancy,
                                    const TerrainObjectCellIndex& terrain_objects, std::int32_t x, std::int32_t y,
                                    MovementLayer layer);

// The grids a fresh track reads.
struct FreshGrids {
  const ResolvedTerrainGrid* terrain = nullptr;
  const OccupancyGrid* occupancy = nullptr;
  const RawCellOccupationGrid* raw = nullptr;
  const TerrainObjectCellIndex* terrain_objects = nullptr;
};

// Hands the object or wall that blocks the packed cell (x in the low 16
// bits, y in the next 16) to the mover's mission; never an own-house or
// allied object.
void override_movement_blocker_at(TrackFreshHost& host, const FreshGrids& grids, std::int32_t packed_cell,
                                  std::uint64_t mover);

// A crusher about to enter the cell scatters the infantry of the layer it
// will drive on.
void track_crusher_pre_scatter(TrackFreshHost& host, const FreshGrids& grids, const FreshRequest& request,
                               std::int16_t x, std::int16_t y);

// Asks what stands in the cell, on the layer of the owner's height, to move
// aside.
void scatter_blocked_track_list(TrackFreshHost& host, const FreshGrids& grids, std::uint64_t owner, std::int32_t x,
                                std::int32_t y);

// False without a terrain grid, for a destination more than 207 leptons
// above or below, and over a tunnel.
bool track_stop_band(const ResolvedTerrainGrid* terrain, const DriveCoord& position, const DriveCoord& destination);

// The owner is within close_enough leptons of its live destination and in
// its stop band; "retired Drive/Ship code-6 owner" when it is gone.
util::Result<bool> track_close_enough_stop(TrackFreshHost& host, const ResolvedTerrainGrid* terrain,
                                           std::uint64_t owner, std::int32_t close_enough);

// The destination of the selected drive or ship runtime, else (0, 0, 0).
DriveCoord live_track_destination(const GameEntity& entity);

// The movement pass's Find_Path request of the mover toward the destination:
// its snapshot (reading its in_playfield flag), id, destination and the
// caller's walk_existing_first flag; the walk plan and position snapshot keep
// the pass's defaults. "retired Drive/Ship Find_Path requester" when the
// mover is gone.
util::Result<movement::movement_tick::FootPathRequest> track_path_request(const entity_store::EntityStore& store,
                                                                          std::uint64_t mover,
                                                                          const DriveCoord& destination,
                                                                          bool walk_existing_first);

// The step k places after the cursor, when the path reaches it before its
// end and before a 255.
std::optional<std::uint8_t> path_word(const FootPathQueue& path, std::uint32_t step_offset);

// With a terrain grid and a cell whose coordinates are not negative, the
// type's speed toward the cell is published as the fresh target.
void publish_fresh_speed(TrackFreshHost& host, const ResolvedTerrainGrid* terrain, std::uint64_t owner, std::int16_t x,
                         std::int16_t y);

// Ends the fresh start: with a destination the path moves on by the cursor
// advance and the selector's track starts; without one the owner stops.
// "retired Drive/Ship finalize owner" when the owner is gone.
util::Result<void> track_fresh_finalize(TrackFreshHost& host, const FreshRequest& request,
                                        const std::optional<DriveCoord>& destination, std::uint32_t cursor_advance,
                                        std::uint32_t selector);

// The second candidate refused the mover: its path ends at the cursor and it
// stops.
util::Result<void> track_second_refused(TrackFreshHost& host, const FreshRequest& request);

struct FreshDispatch {
  static constexpr std::uint8_t kInvalid = 255;
  std::uint8_t action = kInvalid;
  std::uint8_t argument = 0;
  bool extra = false;
  friend bool operator==(FreshDispatch, FreshDispatch) = default;
};

// The action code of an entry answer; 255 with the answer as argument for
// an answer above 7.
FreshDispatch dispatch_entry(bool second_stage, std::uint8_t answer, bool request_flag, bool owner_alive);

}  // namespace sim::locomotion::track_fresh
