#pragma once

// Tubes in a match's grid: the automatic one-cell tubes of the tunnel tile
// sets made while the grid is built, the map's constructed tubes bound to
// their entry cells, and the queries of tubes by cell, a step along a
// direction and the walk of a raw direction path as the engine walks it,
// reads past the end of its direction table included.
//
// The grid's tube list is indexed by TubeId; native_tube_indices holds one
// entry per cell (bit 15 set means none) and the shared dummy cell one tube
// number for every coordinate off the map.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "map/cell_grid.h"
#include "map/resolved_terrain/grid.h"
#include "map/tube_facts.h"
#include "map/tubes.h"

namespace map::theater {
struct TheaterData;
}

namespace map::resolved_terrain::tubes_in_grid {

using cell_grid::NativeCellIdentity;
using grid::ResolvedTerrainGrid;
using terrain_cell::ResolvedTerrainCell;
using tube_facts::TubeFact;
using tube_facts::TubeId;

inline constexpr std::string_view kLogTarget = "tilmark_map::map::resolved_terrain::tubes";

struct NativeTubeRegistryBindError {
  enum class Kind : std::uint8_t { RegistryAlreadyPopulated = 0, RegistryCapacity = 1 };
  Kind kind = Kind::RegistryAlreadyPopulated;
  std::size_t entries = 0;  // RegistryCapacity

  std::string message() const;
  friend bool operator==(const NativeTubeRegistryBindError&, const NativeTubeRegistryBindError&) = default;
};

struct PathWalkError {
  enum class Kind : std::uint8_t { DirectionData = 0, TubeIndex = 1 };
  Kind kind = Kind::DirectionData;
  std::int32_t raw_token = 0;        // DirectionData
  std::uint32_t native_address = 0;  // DirectionData: where the engine would read the token's offset
  std::uint16_t tube_index = 0;      // TubeIndex

  friend bool operator==(const PathWalkError&, const PathWalkError&) = default;
};

using Coord = std::pair<std::uint16_t, std::uint16_t>;

// Every Tunnel cell (in cell order) without a tube whose final tile is one
// of the first four of a tunnel set gets a one-cell tube facing 2, 4, 6 or
// 0 by its place in the set. Nothing happens without theater data.
void build_auto_low_bridge_tubes(std::span<ResolvedTerrainCell> cells, std::uint16_t width, std::uint16_t height,
                                 const theater::TheaterData* theater, std::vector<TubeFact>& tubes);

// Appends the map's tubes and their native ids and binds each to its entry
// cell (an entry off the map to the shared dummy cell). A registry that
// already holds tubes or cannot grow is refused and left as it was.
std::expected<std::size_t, NativeTubeRegistryBindError> bind_native_map_tubes(
    ResolvedTerrainGrid& grid, std::vector<tubes::ConstructedMapTube> map_tubes);

// Present when the id is below the number of tubes.
std::optional<TubeFact> tube(const ResolvedTerrainGrid& grid, TubeId id);
// The tube whose entry is the cell at (x, y) inside the rectangle.
std::optional<TubeFact> tube_at_cell(const ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y);
// A real cell's entry, or the dummy's tube number.
std::optional<TubeFact> tube_for_native_cell(const ResolvedTerrainGrid& grid, NativeCellIdentity identity);
// By the native lookup rule; a miss stamps the dummy with (x, y) and reads its tube.
std::optional<TubeFact> tube_at_native_coord(const ResolvedTerrainGrid& grid, std::int16_t x, std::int16_t y);

// Direction 8: the exit of the cell's tube, (0, 0) when it has none.
// Directions 0 to 7: the neighbour inside the rectangle. Others: none.
std::optional<Coord> step_coord_by_direction(const ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y,
                                             std::uint8_t direction);

// The end of a raw direction path from (x, y), coordinates wrapping at 16 bits.
std::expected<std::pair<std::int16_t, std::int16_t>, PathWalkError> walk_native_path(
    const ResolvedTerrainGrid& grid, std::int16_t x, std::int16_t y, std::span<const std::int32_t> tokens);

}  // namespace map::resolved_terrain::tubes_in_grid
