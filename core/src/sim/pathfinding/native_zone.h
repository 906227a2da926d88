#pragma once

// The zone lookups the simulation asks the engine's way: by cell
// coordinates that may lie off the map, numbered through the native square,
// with the engine's reading of cells under a high bridge. They answer raw
// zone ids from the base topology's rows (1: a node the movement zone
// cannot enter; the sentinel for node 0; components from 2), and none
// where the question cannot be answered.
//
// Native size: the topology's native bridge source size, else (width, 0)
// on a square grid, else none.

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "map/cell_grid.h"
#include "map/playfield.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "sim/pathfinding/zone_grid.h"

namespace sim::pathfinding::zone_map {

using map::cell_grid::NativeCellIdentity;
using map::resolved_terrain::native_cell::NativeCellQuery;

// A bridge-layer query over a structural cell that no High record covers.
inline constexpr std::uint32_t kUncoveredBridgeZone = 0xFFFFFFFFu;

// A cell of a native query, or an explicit coordinate.
struct ZoneQueryCell {
  std::variant<NativeCellIdentity, std::pair<std::uint16_t, std::uint16_t>> cell;

  // The query's coordinate of a cell (the dummy's last stamp), or the
  // coordinate itself read as signed 16-bit.
  std::pair<std::int16_t, std::int16_t> coord(const NativeCellQuery& query) const;
};

// The raw zone of native (x, y) for the movement zone.
std::optional<std::uint32_t> native_raw_zone(const ZoneGrid& grid, std::int32_t x, std::int32_t y, MovementZone zone);

// x and y are narrowed to signed 16-bit. On the bridge layer over a
// structural bridge cell the zone is that of the covering High record's
// end the engine would pick.
std::optional<std::uint32_t> get_zone_id_native_in_query(const ZoneGrid& grid, std::int32_t x, std::int32_t y,
                                                         MovementZone zone, bool bridge_layer,
                                                         const NativeCellQuery& query);

// Normal, x and y taken whole.
std::optional<std::uint32_t> get_zone_id_nonbridge_native(const ZoneGrid& grid, std::int32_t x, std::int32_t y);

// True for Invalid, and true at once for a from-cell (or, under the target
// exemption, a to-cell) inside the Size diamond but outside the playfield.
std::optional<bool> can_reach_native(const ZoneGrid& grid, const NativeCellQuery& query, const ZoneQueryCell& from,
                                     const ZoneQueryCell& to, MovementZone zone, bool from_layer, bool to_layer,
                                     bool target_exempt, const std::optional<PlayfieldBounds>& bounds,
                                     std::pair<std::int32_t, std::int32_t> map_size);

// None above level 2; with a native map size the level's native lookup,
// else the level's own cell (0 outside it).
std::optional<std::uint32_t> hierarchy_zone_at_native(const ZoneGrid& grid, std::size_t level, std::uint16_t x,
                                                      std::uint16_t y);

}  // namespace sim::pathfinding::zone_map
