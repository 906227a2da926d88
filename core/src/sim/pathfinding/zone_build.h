#pragma once

// The base zone topology: the map's cells split into base nodes by the
// scanline fill, their contacts (bridges included) and, for each of the 13
// ground movement zones, a raw zone id per node numbering the connected
// components that movement zone can travel; and the bridge redirect, the
// cell whose zone stands for a high bridge's upper layer.
//
// Raw zone ids per row: entry 0 is the grid kind's sentinel (65535, or
// 4294967295 on an extended grid), 1 a node the movement zone cannot enter,
// 2 and up the components in ascending order of their lowest node id.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/cell_grid.h"
#include "map/resolved_terrain/grid.h"
#include "rules/locomotor_type.h"
#include "sim/pathfinding/bridge_records.h"
#include "sim/pathfinding/core.h"
#include "util/error.h"

namespace sim::pathfinding::zone_build {

using bridge_records::BridgeEndpointRecord;
using map::cell_grid::CellGrid;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using rules::locomotor_type::MovementZone;

inline constexpr std::size_t kGroundRows = 13;
inline constexpr std::uint32_t kUnlabelled = 0;  // passable, not yet labelled, while labelling
inline constexpr std::uint32_t kImpassableNode = 1;
inline constexpr std::uint32_t kFirstComponent = 2;

// The size of the engine cell array the bridge records were written for.
using NativeSourceSize = std::optional<std::pair<std::int32_t, std::int32_t>>;

// The side D = a + b + 1 of the native square of size (a, b), when the
// square is usable: a + b (unsigned) at most 2147483646 and 1 <= D * D <= 2^31 - 1.
std::optional<std::int64_t> native_side(std::pair<std::int32_t, std::int32_t> size);
// D * y + x clamped to [0, D * D - 1]; exact, as D * D fits 32 bits.
std::int64_t clamped_native_index(std::int64_t side, std::int16_t x, std::int16_t y);

constexpr std::uint32_t zone_sentinel(CellGrid grid) { return grid.is_extended() ? 0xFFFFFFFFu : 0xFFFFu; }

// A movement zone has more components than its grid kind has ids below the
// sentinel: the map cannot be loaded.
struct ZoneBuildError {
  MovementZone zone = MovementZone::Normal;
  std::uint32_t usable_ids = 0;
  std::string message() const;
};

struct BaseZoneTopology {
  NativeSourceSize native_bridge_source_size;
  std::vector<std::uint8_t> movement_classes;                               // per cell, 7: no cell
  std::vector<std::uint8_t> levels;                                         // per cell
  std::vector<std::uint32_t> zone_ids;                                      // per cell base node id, 0: none
  std::array<std::vector<std::uint32_t>, kGroundRows> raw_zone_ids_by_row;  // per node id 0 to N

  std::uint32_t node_count() const {
    return raw_zone_ids_by_row[0].empty() ? 0 : static_cast<std::uint32_t>(raw_zone_ids_by_row[0].size() - 1);
  }
  // A restored topology: equal per-cell lists, classes 0 to 7, rows of equal
  // non-zero length and node ids inside them.
  std::expected<void, util::Error> check_restored() const;

  friend bool operator==(const BaseZoneTopology&, const BaseZoneTopology&) = default;

  static constexpr std::string_view kSavedName = "BaseZoneTopology";
  template <class V>
  void fields(V& v) {
    v.field("native_bridge_source_size", native_bridge_source_size);
    v.field("movement_classes", movement_classes);
    v.field("levels", levels);
    v.field("zone_ids", zone_ids);
    v.field("raw_zone_ids_by_row", raw_zone_ids_by_row);
  }
};

// Classes from the terrain (7 where it has no cell), levels from the path
// grid (0 outside it).
std::expected<BaseZoneTopology, ZoneBuildError> build_base_zone_topology(const core::PathGrid& path_grid,
                                                                         const ResolvedTerrainGrid& terrain,
                                                                         std::span<const BridgeEndpointRecord> bridges,
                                                                         std::uint16_t width, std::uint16_t height,
                                                                         NativeSourceSize native_bridge_source_size);

// Both lists must hold width * height entries.
std::expected<BaseZoneTopology, ZoneBuildError> rebuild_base_zone_topology(
    std::vector<std::uint8_t> movement_classes, std::vector<std::uint8_t> levels, bool terrain_deformation,
    std::span<const BridgeEndpointRecord> bridges, std::uint16_t width, std::uint16_t height,
    NativeSourceSize native_bridge_source_size);

// node_count + 1 entries; Invalid gives zeros.
std::expected<std::vector<std::uint32_t>, ZoneBuildError> rebuild_zone_ids_for_movement_zone(
    std::span<const std::uint8_t> node_classes, std::uint32_t node_count,
    const std::vector<std::vector<std::uint32_t>>& adjacency, MovementZone zone, CellGrid grid);

// Per cell: its node's raw id, 0 where that is below 2 or the sentinel.
std::vector<std::uint32_t> build_zone_map_from_base_topology(std::span<const std::uint32_t> zone_ids,
                                                             std::span<const std::uint32_t> row, std::uint16_t width,
                                                             std::uint16_t height);

// The node under a bridge endpoint: 0 for a native cell outside the grid;
// none past the list or for an unusable native square.
std::optional<std::uint32_t> bridge_endpoint_base_zone(std::span<const std::uint32_t> zone_ids, std::uint16_t width,
                                                       NativeSourceSize native_bridge_source_size, std::int16_t x,
                                                       std::int16_t y);

std::optional<std::size_t> find_high_bridge_record_index(std::span<const BridgeEndpointRecord> bridges,
                                                         std::size_t start, std::int16_t x, std::int16_t y,
                                                         std::uint16_t tolerance);

std::optional<std::pair<std::uint16_t, std::uint16_t>> bridge_redirect_for_structural_cell(
    const ResolvedTerrainGrid& terrain, std::span<const BridgeEndpointRecord> bridges, std::int16_t x, std::int16_t y);

// Row-major, width * height entries; shared by the zone maps that use it.
using BridgeRedirect = std::shared_ptr<const std::vector<std::optional<std::pair<std::uint16_t, std::uint16_t>>>>;

// None without a terrain or when no row holds a structural bridge cell.
BridgeRedirect build_bridge_redirect(const ResolvedTerrainGrid* terrain, std::span<const BridgeEndpointRecord> bridges,
                                     std::uint16_t width, std::uint16_t height);

}  // namespace sim::pathfinding::zone_build
