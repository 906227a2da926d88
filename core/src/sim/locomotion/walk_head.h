#pragma once

// A walker's head: the sub-cell spot of the next cell it steps to, chosen,
// marked in the raw occupation grid and started; and the occupation marks of
// walkers by lepton coordinate.

#include <cstdint>
#include <optional>
#include <utility>

#include "sim/locomotion/walk_world.h"

namespace sim::game_entity {
struct GameEntity;
}

namespace sim::locomotion::walk_head {

using walk_world::DriveCoord;
using walk_world::WalkWorld;

// The spot (0, 2, 3 or 4) of a lepton point by its offsets inside its cell:
// the centre within 60 leptons of it, and also the whole quadrant at the
// cell's origin corner; spot 1 never comes from a position.
std::uint8_t spot_of(std::int32_t x, std::int32_t y);

// The head on spot `spot` of the cell holding (x, y), at height z.
DriveCoord spot_point(std::int32_t x, std::int32_t y, std::uint8_t spot, std::int32_t z);

// The lepton point of a walker: its position at its exact height, or its
// level's.
DriveCoord current_point(const game_entity::GameEntity& walker);

// The raw grid's key of the cell holding the lepton point: with a terrain
// grid its native cell (the off-map key for the dummy cell), else the plain
// cell wrapped to 16 bits.
occupancy::RawCell raw_cell_of(const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, std::int32_t x,
                               std::int32_t y);

// The layer and height of a head the walker takes at the requested point.
// On a bridge cell it keeps to the deck when the deck is nearer its height
// than the ground (a tie keeps its standing), or, without a corrected deck,
// when it is more than 312 leptons above the ground; the head is then at
// the deck's level, or the ground plus the deck rise; otherwise on the
// ground under the point (the walker's own height where none is found).
struct HeadHeight {
  bool upper = false;
  std::int32_t z = 0;
  friend bool operator==(HeadHeight, HeadHeight) = default;
};
HeadHeight head_height(const game_entity::GameEntity& walker, const DriveCoord& requested,
                       const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                       const pathfinding::core::PathGrid* path_grid);

// Marks (`set`) or clears the owner's occupation bit of the coordinate's
// spot. The cell is the coordinate's over 256, cut toward zero: with a
// terrain grid its native identity (the dummy cell off the map), else the
// plain coordinate, wrapped to 16 bits. A coordinate at or above the bridge
// surface there is on the deck; a mark goes to the deck only when the cell
// also carries the bridge flag, a clear by the height alone.
void raw_at(occupancy::RawCellOccupationGrid& raw, std::optional<intern::InternedId> owner, const DriveCoord& coord,
            bool set, const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
            const pathfinding::core::PathGrid* path_grid);

// The write raw_at makes for the coordinate: the cell's key, the layer and
// the spot's bit. It reads only the terrain and the path grid, so it may be
// taken ahead of the write.
struct RawSpotMark {
  occupancy::RawCell key;
  movement::locomotor::MovementLayer layer = movement::locomotor::MovementLayer::Ground;
  std::uint8_t mask = 0;
  friend bool operator==(const RawSpotMark& a, const RawSpotMark& b) {
    return a.key.x == b.key.x && a.key.y == b.key.y && a.key.dummy == b.key.dummy && a.layer == b.layer &&
           a.mask == b.mask;
  }
};
RawSpotMark raw_spot_mark(const DriveCoord& coord, bool set,
                          const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                          const pathfinding::core::PathGrid* path_grid);
// Makes the write of a mark taken ahead.
void write_raw_spot_mark(occupancy::RawCellOccupationGrid& raw, std::optional<intern::InternedId> owner,
                         const RawSpotMark& mark, bool set);

// Marks the walker at its step head (true), or at its position when it has
// none (false). A walker not in the store marks nothing.
bool commit_walk_head(WalkWorld& world, std::uint64_t walker);

// Chooses and marks the head for the requested destination; true when a
// step head was marked, false when no spot was free (the walker stays
// marked at its position).
util::Result<bool> walk_find_sub_cell_dest(WalkWorld& world, std::uint64_t walker,
                                           const std::optional<DriveCoord>& requested);

// Starts walking toward a fresh head: facing and full speed. True when
// started.
bool finish_fresh_head(game_entity::GameEntity& walker, std::int32_t frame);

// A mech's head becomes the destination; any other walker chooses a head
// for it at once and stops when that leaves it with neither head nor
// destination.
util::Result<void> foot_force_immediate_destination(WalkWorld& world, std::uint64_t walker,
                                                    const std::optional<DriveCoord>& destination);

// Clears an infantry's occupation before it goes into limbo: its raw spot
// at its step head, else at its coordinate.
void release_walk_occupation_before_foot_limbo(WalkWorld& world, std::uint64_t walker);
void release_walk_occupation_before_foot_limbo(const entity_store::EntityStore& store,
                                               occupancy::RawCellOccupationGrid& raw,
                                               const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                                               const pathfinding::core::PathGrid* path_grid, std::uint64_t walker);

// The native cell of a lepton point for the step-head callback.
std::pair<std::int16_t, std::int16_t> select_step_head_at(
    const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, std::int32_t x, std::int32_t y);

}  // namespace sim::locomotion::walk_head
