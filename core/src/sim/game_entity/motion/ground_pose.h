#pragma once

// An object's place: its cell, its offset inside the cell and its height;
// and the heights of the ground, slopes and bridge decks under a world
// coordinate. All of it is integer arithmetic in leptons (256 to a cell
// side, 104 to a height level).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <array>
#include <string_view>

#include "map/entities.h"
#include "sim/game_entity/motion/fixed16.h"
#include "util/lepton.h"
#include "util/save_codec/forms.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace map::resolved_terrain::native_cell {
class NativeCellQuery;
}
namespace map::cell_grid {
class NativeCellIdentity;
}
namespace sim::pathfinding::core {
class PathGrid;
}

namespace sim::movement::ground_pose {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::native_cell::NativeCellQuery;
using sim::pathfinding::core::PathGrid;

inline constexpr std::int32_t kLevelLeptons = util::lepton::kLevelHeight;
// A high bridge deck stands four levels above the ground it spans.
inline constexpr std::int32_t kDeckRiseLeptons = 416;

struct WorldXy {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(WorldXy, WorldXy) = default;
};

struct WorldCoord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  friend bool operator==(WorldCoord, WorldCoord) = default;
};

struct Position {
  std::uint16_t rx = 0;
  std::uint16_t ry = 0;
  std::uint8_t z = 0;
  std::optional<std::int32_t> exact_z_leptons;
  // Lepton offsets inside the cell (256 leptons to a cell).
  FixedI32 sub_x;
  FixedI32 sub_y;

  friend bool operator==(const Position&, const Position&) = default;

  // The cell is the lepton value's cell clamped to 0 to 65535, the offset
  // what is left (negative left of cell 0, past 255 beyond cell 65535).
  void put_world_xy(WorldXy xy);
  // As put_world_xy, with the exact height the coordinate's Z; z stays.
  void put_location(WorldCoord coord);
  // As put_location, with z the level of Z (truncated, low 8 bits).
  Position at_location_with_level(WorldCoord coord);
  // The exact height becomes the surface under the position plus the
  // offset; unchanged when no surface is found.
  void set_height(bool on_bridge, std::int32_t offset, const ResolvedTerrainGrid* grid, const PathGrid* path_grid);

  static constexpr std::string_view kSavedName = "Position";
  template <class V>
  void fields(V& v) {
    v.field("rx", rx);
    v.field("ry", ry);
    v.field("z", z);
    v.field("exact_z_leptons", exact_z_leptons);
    v.field("sub_x", sub_x);
    v.field("sub_y", sub_y);
  }
};

// A height query's failure: a ramp index past the slope table.
struct GroundSlopeError {
  std::uint8_t ramp = 0;
  bool native_query = true;  // asked of the terrain, not of the path grid
  // "native ground query: UnsupportedGroundSlope(21)", or without the
  // prefix from the path grid.
  std::string message() const;
  friend bool operator==(const GroundSlopeError&, const GroundSlopeError&) = default;
};
using GroundHeight = std::expected<std::int32_t, GroundSlopeError>;

// What the height of an object depends on, as the entity store gives it.
struct PoseFacts {
  Position position;
  bool on_bridge = false;
  map::entities::EntityCategory category = map::entities::EntityCategory::Unit;
  // A structure's foundation in cells.
  std::uint8_t foundation_width = 1;
  std::uint8_t foundation_height = 1;
};

// The fraction bits of the offsets never reach the world X/Y.
WorldXy position_world_xy(const Position& position);
// Z is the exact height, else z as a signed level.
WorldCoord position_world_coord(const Position& position);
// Structures measure from the centre of their foundation.
WorldXy object_center_xy(const PoseFacts& object);
WorldCoord object_location(const PoseFacts& object, const ResolvedTerrainGrid* terrain);
WorldCoord object_get_coords(const PoseFacts& object, const ResolvedTerrainGrid* terrain);
std::int32_t object_world_z_leptons(const PoseFacts& object, const ResolvedTerrainGrid* terrain);

// The slope height of the cell under the pair (the dummy cell's snapshot
// outside the map).
GroundHeight query_ground_height(const NativeCellQuery& query, WorldXy xy);
// The deck's height when on a bridge over a deck, else the ground (plus
// the deck rise when on a bridge).
GroundHeight query_surface_z(const NativeCellQuery& query, WorldXy xy, bool on_bridge);
map::cell_grid::NativeCellIdentity query_object_cell(const NativeCellQuery& query, WorldXy xy);
// In levels.
std::int32_t query_object_cell_height(const NativeCellQuery& query, WorldXy xy, bool on_bridge);
std::int32_t deck_surface_z(const NativeCellQuery& query, map::cell_grid::NativeCellIdentity cell,
                            std::int32_t fallback);
std::optional<std::int32_t> corrected_deck_z(const ResolvedTerrainGrid& grid, std::size_t cell);
// The cell under the pair for the bridge-deck and navigation questions:
// direct on small grids, else through the grid's canonical numbering; none
// off the map or on a cell the grid does not hold.
std::optional<std::size_t> pose_cell_index(const ResolvedTerrainGrid& grid, WorldXy xy);

// From the terrain, else from the path grid's level and slope; none
// without either or outside the path grid.
std::optional<GroundHeight> ground_at(WorldXy xy, const ResolvedTerrainGrid* grid, const PathGrid* path_grid);
// A failure is logged and answers none: the caller keeps its height.
std::optional<std::int32_t> supported_ground(const std::optional<GroundHeight>& ground, WorldXy xy);
std::optional<std::int32_t> ground_surface_z_at(WorldXy xy, bool on_bridge, const ResolvedTerrainGrid* grid,
                                                const PathGrid* path_grid);

}  // namespace sim::movement::ground_pose
