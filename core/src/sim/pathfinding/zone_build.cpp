/*
 * Groups map cells into base nodes and labels, for each ground movement zone, which nodes connect.
 * Classes and levels yield the nodes, active bridge records add links between them, and a flood
 * fill per movement zone turns the links into one row of component ids. A cell's zone is therefore
 * found in two steps, from cell to node in zone_ids and from node to component in a row, which
 * build_zone_map_from_base_topology flattens into one list. Separately, build_bridge_redirect
 * works out per cell which bridge endpoint stands in for a structural bridge cell.
 */
#include "sim/pathfinding/zone_build.h"

#include <algorithm>
#include <deque>
#include <numeric>

#include <fmt/format.h>

#include "map/base_zone_build.h"
#include "sim/parallel/operations.h"
#include "sim/pathfinding/passability.h"
#include "util/panic.h"

namespace sim::pathfinding::zone_build {

namespace {

using Cell = std::pair<std::uint16_t, std::uint16_t>;

constexpr std::uint8_t kRockLand = 3;
// One more than this is INT32_MAX, so the side still fits a signed 32-bit integer.
constexpr std::uint32_t kLargestUsableSideSum = 2147483646;

// One step toward +x (direction 2) or +y (direction 4) inside the grid.
std::optional<std::pair<std::int32_t, std::int32_t>> step_inside(const ResolvedTerrainGrid& terrain, std::int32_t x,
                                                                 std::int32_t y, bool along_y) {
  const std::int32_t nx = along_y ? x : x + 1;
  const std::int32_t ny = along_y ? y + 1 : y;
  if (nx < 0 || ny < 0 || nx >= terrain.width || ny >= terrain.height) return std::nullopt;
  return std::pair{nx, ny};
}

}  // namespace

// The sum is taken unsigned, so a negative total wraps to a huge value and is refused. The squared
// side must also fit 32 bits: 46340 * 46340 = 2147395600 passes and 46341 * 46341 does not, so the
// two sizes may add up to at most 46339.
std::optional<std::int64_t> native_side(std::pair<std::int32_t, std::int32_t> size) {
  const std::uint32_t sum = static_cast<std::uint32_t>(size.first) + static_cast<std::uint32_t>(size.second);
  if (sum > kLargestUsableSideSum) return std::nullopt;
  const std::int64_t side = std::int64_t{sum} + 1;
  const std::int64_t area = side * side;
  if (area < 1 || area > std::int64_t{INT32_MAX}) return std::nullopt;
  return side;
}

// Only the flat index is clamped, not x and y, so an x past the side spills into the next row:
// side 10 with x 12 and y 3 gives 42, which is column 2 of row 4. The side must be at least 1 or
// the clamp bounds cross.
std::int64_t clamped_native_index(std::int64_t side, std::int16_t x, std::int16_t y) {
  return std::clamp<std::int64_t>(side * y + x, 0, side * side - 1);
}

std::string ZoneBuildError::message() const {
  return fmt::format("zone ids run out: movement zone {} has more than {} connected areas",
                     rules::locomotor_type::name(zone), usable_ids);
}

// Checks the shape that later lookups index by, and reports the first mismatch. It does not
// recompute the nodes or the component ids.
std::expected<void, util::Error> BaseZoneTopology::check_restored() const {
  const std::size_t cells = zone_ids.size();
  if (movement_classes.size() != cells || levels.size() != cells) {
    return std::unexpected(
        util::Error(fmt::format("base zone topology lists differ in length: {} classes, {} levels, {} node ids",
                                movement_classes.size(), levels.size(), cells)));
  }
  if (std::ranges::any_of(movement_classes, [](std::uint8_t c) { return c > map::base_zone_build::kNoClass; })) {
    return std::unexpected(util::Error("base zone topology holds a movement class above 7"));
  }
  const std::size_t row_len = raw_zone_ids_by_row[0].size();
  for (const auto& row : raw_zone_ids_by_row) {
    if (row.empty() || row.size() != row_len) {
      return std::unexpected(util::Error("base zone topology rows must have one equal, non-zero length"));
    }
  }
  // Node ids index the rows directly, so the largest one allowed is the row length minus 1; a
  // larger one would stop build_zone_map_from_base_topology with an invariant failure.
  if (std::ranges::any_of(zone_ids, [&](std::uint32_t id) { return id >= row_len; })) {
    return std::unexpected(util::Error("base zone topology names a node past its rows"));
  }
  return {};
}

// Gathers the two per-cell lists and hands them to rebuild_base_zone_topology. A cell missing from
// the terrain keeps kNoClass, and one outside the path grid keeps level 0.
std::expected<BaseZoneTopology, ZoneBuildError> build_base_zone_topology(const core::PathGrid& path_grid,
                                                                         const ResolvedTerrainGrid& terrain,
                                                                         std::span<const BridgeEndpointRecord> bridges,
                                                                         std::uint16_t width, std::uint16_t height,
                                                                         NativeSourceSize native_bridge_source_size) {
  const std::size_t count = std::size_t{width} * height;
  std::vector<std::uint8_t> classes(count, map::base_zone_build::kNoClass);
  std::vector<std::uint8_t> levels(count, 0);
  for (std::uint16_t y = 0; y < height; ++y) {
    for (std::uint16_t x = 0; x < width; ++x) {
      const std::size_t i = std::size_t{y} * width + x;
      if (const auto* cell = terrain.cell(x, y)) classes[i] = cell->zone_type;
      if (x < path_grid.width() && y < path_grid.height()) {
        // The path grid has its own width, so its index can differ from i for the same cell.
        const std::size_t p = std::size_t{y} * path_grid.width() + x;
        if (p < path_grid.cell_count()) levels[i] = static_cast<std::uint8_t>(path_grid.level(p));
      }
    }
  }
  return rebuild_base_zone_topology(std::move(classes), std::move(levels), terrain.deformation_enabled, bridges, width,
                                    height, native_bridge_source_size);
}

// Both lists are in row order with width * height entries; another length is an invariant failure,
// not a returned error. The lists are moved into the result only after the node classes have been
// derived from them.
std::expected<BaseZoneTopology, ZoneBuildError> rebuild_base_zone_topology(
    std::vector<std::uint8_t> movement_classes, std::vector<std::uint8_t> levels, bool terrain_deformation,
    std::span<const BridgeEndpointRecord> bridges, std::uint16_t width, std::uint16_t height,
    NativeSourceSize native_bridge_source_size) {
  if (movement_classes.size() != std::size_t{width} * height) {
    util::invariant_failed("movement class list holds width * height entries");
  }
  if (levels.size() != movement_classes.size()) util::invariant_failed("level list matches the class list");
  auto nodes = map::base_zone_build::rebuild_node_indices(movement_classes, levels, terrain_deformation, width, height);

  // Records are registered from last to first. An inactive record links nothing, and neither does
  // one with an unresolved endpoint or with both ends in the same node.
  for (auto record = bridges.rbegin(); record != bridges.rend(); ++record) {
    if (!record->active) continue;
    const auto a = bridge_endpoint_base_zone(nodes.node_ids, width, native_bridge_source_size,
                                             static_cast<std::int16_t>(record->endpoint_a.first),
                                             static_cast<std::int16_t>(record->endpoint_a.second));
    const auto b = bridge_endpoint_base_zone(nodes.node_ids, width, native_bridge_source_size,
                                             static_cast<std::int16_t>(record->endpoint_b.first),
                                             static_cast<std::int16_t>(record->endpoint_b.second));
    if (!a || !b || *a == *b) continue;
    nodes.buckets.register_native_pair(std::min(*a, *b), std::max(*a, *b));
  }
  // The bridge pairs must be registered before this step, since the flood fills see only the links
  // in this adjacency.
  const auto adjacency = nodes.buckets.into_adjacency(nodes.node_count);
  const CellGrid grid = CellGrid::for_extent(width, height);
  const auto node_classes =
      map::base_zone_build::node_movement_classes(movement_classes, nodes.node_ids, nodes.node_count);

  const auto zones = rules::locomotor_type::all_ground();
  // The rows can be filled in parallel because each call only reads the shared node lists and
  // returns its own vector.
  auto rows = sim::parallel::map(zones, [&](MovementZone zone) {
    return rebuild_zone_ids_for_movement_zone(node_classes, nodes.node_count, adjacency, zone, grid);
  });
  if (rows.size() != kGroundRows) {
    util::invariant_failed("internal error: entered unreachable code: all_ground lists the 13 concrete movement rows");
  }
  BaseZoneTopology topology;
  topology.native_bridge_source_size = native_bridge_source_size;
  topology.movement_classes = std::move(movement_classes);
  topology.levels = std::move(levels);
  topology.zone_ids = std::move(nodes.node_ids);
  for (std::size_t r = 0; r < kGroundRows; ++r) {
    // Rows are examined in order, so if several ran out of ids the error of the first one is
    // returned.
    if (!rows[r]) return std::unexpected(rows[r].error());
    topology.raw_zone_ids_by_row[r] = std::move(*rows[r]);
  }
  return topology;
}

// Flood fill over the nodes, which are numbered from 1, so a row has node_count + 1 entries.
// Passable nodes start as kUnlabelled, and each one still unlabelled when the scan reaches it
// opens a new component. With nodes 1 to 4 passable and only 1 and 3 linked, 1 and 3 share
// kFirstComponent, 2 gets the next id and 4 the one after.
std::expected<std::vector<std::uint32_t>, ZoneBuildError> rebuild_zone_ids_for_movement_zone(
    std::span<const std::uint8_t> node_classes, std::uint32_t node_count,
    const std::vector<std::vector<std::uint32_t>>& adjacency, MovementZone zone, CellGrid grid) {
  const std::size_t len = std::size_t{node_count} + 1;
  const auto row = rules::locomotor_type::matrix_row(zone);
  // A movement zone without a matrix row gets zeros throughout, which read as no zone.
  if (!row) return std::vector<std::uint32_t>(len, 0);
  if (*row >= passability::kZonePassability.size()) util::invariant_failed("movement matrix row in range");
  if (node_classes.size() < len || adjacency.size() < len) util::invariant_failed("node lists cover every node");
  const auto& passable = passability::kZonePassability[*row];

  std::vector<std::uint32_t> ids(len, kImpassableNode);
  for (std::size_t node = 1; node < len; ++node) {
    const std::uint8_t movement_class = node_classes[node];
    if (movement_class > 7) util::invariant_failed("node movement class in range");
    if (passable[movement_class] == passability::kPassable) ids[node] = kUnlabelled;
  }
  const std::uint32_t sentinel = zone_sentinel(grid);
  std::uint32_t counter = kFirstComponent;
  std::deque<std::uint32_t> queue;
  for (std::size_t node = 1; node < len; ++node) {
    if (ids[node] != kUnlabelled) continue;
    // A component id equal to the sentinel would read as no zone.
    if (counter == sentinel) return std::unexpected(ZoneBuildError{zone, sentinel - kFirstComponent});
    // A node is labelled before it is queued, here and below, so it cannot enter the queue twice.
    ids[node] = counter;
    queue.push_back(static_cast<std::uint32_t>(node));
    while (!queue.empty()) {
      const std::uint32_t here = queue.front();
      queue.pop_front();
      for (const std::uint32_t next : adjacency[here]) {
        if (next >= len) util::invariant_failed("adjacent node id in range");
        // Node 0 stands for cells without a node; a bridge end can resolve to it, and entering it
        // would join areas that do not touch.
        if (next == 0 || ids[next] != kUnlabelled) continue;
        ids[next] = counter;
        queue.push_back(next);
      }
    }
    ++counter;
  }
  ids[0] = sentinel;
  return ids;
}

// Gives 0 to cells without a node and to nodes whose raw id is below kFirstComponent or equals the
// sentinel. The extent must be the one the row was built with, because the sentinel is derived
// from it.
std::vector<std::uint32_t> build_zone_map_from_base_topology(std::span<const std::uint32_t> zone_ids,
                                                             std::span<const std::uint32_t> row, std::uint16_t width,
                                                             std::uint16_t height) {
  const std::uint32_t sentinel = zone_sentinel(CellGrid::for_extent(width, height));
  std::vector<std::uint32_t> zones(zone_ids.size(), 0);
  for (std::size_t i = 0; i < zone_ids.size(); ++i) {
    const std::uint32_t node = zone_ids[i];
    if (node == 0) continue;
    if (node >= row.size()) util::invariant_failed("base node id inside its row");
    const std::uint32_t raw = row[node];
    zones[i] = raw < kFirstComponent || raw == sentinel ? 0 : raw;
  }
  return zones;
}

// Without a source size the coordinates index the grid directly, read as unsigned. With one, they
// are first laid out on a square of the native side: size 60 by 40 gives side 101, so x 105 and y
// 2 become index 307, which is column 4 of row 3. An empty result means the endpoint could not be
// resolved.
std::optional<std::uint32_t> bridge_endpoint_base_zone(std::span<const std::uint32_t> zone_ids, std::uint16_t width,
                                                       NativeSourceSize native_bridge_source_size, std::int16_t x,
                                                       std::int16_t y) {
  if (!native_bridge_source_size) {
    const std::size_t index = std::size_t{static_cast<std::uint16_t>(y)} * width + static_cast<std::uint16_t>(x);
    if (index >= zone_ids.size()) return std::nullopt;
    return zone_ids[index];
  }
  // Guards the division by width below.
  if (width == 0) return std::nullopt;
  const auto side = native_side(*native_bridge_source_size);
  if (!side) return std::nullopt;
  const std::int64_t index = clamped_native_index(*side, x, y);
  const std::int64_t column = index % *side;
  const std::int64_t row = index / *side;
  // A native cell beyond this grid yields node 0, which is a value and not a failure, so the
  // caller still treats the endpoint as resolved.
  if (column >= width || row >= static_cast<std::int64_t>(zone_ids.size() / width)) return 0;
  const std::size_t cell = static_cast<std::size_t>(row) * width + static_cast<std::size_t>(column);
  if (cell >= zone_ids.size()) return std::nullopt;
  return zone_ids[cell];
}

// The lowest matching index at or after start wins, so record order decides between overlapping
// bridges.
std::optional<std::size_t> find_high_bridge_record_index(std::span<const BridgeEndpointRecord> bridges,
                                                         std::size_t start, std::int16_t x, std::int16_t y,
                                                         std::uint16_t tolerance) {
  for (std::size_t i = start; i < bridges.size(); ++i) {
    if (bridge_records::covers(bridges[i], x, y, tolerance)) return i;
  }
  return std::nullopt;
}

// An active record sends the cell to endpoint_a. For an inactive one the walk runs toward +x or +y
// to the first cell without a structural bridge: a high bridge tile there that is not rock land
// selects endpoint_b, and anything else, including the grid edge, selects endpoint_a.
std::optional<std::pair<std::uint16_t, std::uint16_t>> bridge_redirect_for_structural_cell(
    const ResolvedTerrainGrid& terrain, std::span<const BridgeEndpointRecord> bridges, std::int16_t x, std::int16_t y) {
  const auto found = find_high_bridge_record_index(bridges, 0, x, y, 1);
  if (!found) return std::nullopt;
  const BridgeEndpointRecord& record = bridges[*found];
  if (record.active) return record.endpoint_a;
  // Endpoints with equal x mean the bridge runs along y.
  const bool along_y = record.endpoint_a.first == record.endpoint_b.first;
  std::pair<std::int32_t, std::int32_t> at{x, y};
  // Each step moves one cell further inside the grid, so the walk ends.
  for (;;) {
    const auto next = step_inside(terrain, at.first, at.second, along_y);
    if (!next) return record.endpoint_a;
    const auto* cell = terrain.cell(static_cast<std::uint16_t>(next->first), static_cast<std::uint16_t>(next->second));
    if (cell == nullptr) return record.endpoint_a;
    if (cell->bridge_facts.has_structural_bridge()) {
      at = *next;
      continue;
    }
    const bool live_high = terrain.high_bridge_tile_offset(*cell).has_value() && cell->land_type != kRockLand;
    return live_high ? record.endpoint_b : record.endpoint_a;
  }
}

// The result is in row order, y * width + x. A structural cell holds its redirect, a plain cell
// covered by a high record holds itself, and the others are empty.
BridgeRedirect build_bridge_redirect(const ResolvedTerrainGrid* terrain, std::span<const BridgeEndpointRecord> bridges,
                                     std::uint16_t width, std::uint16_t height) {
  if (terrain == nullptr) return nullptr;
  struct RedirectRow {
    std::vector<std::optional<Cell>> entries;
    bool structural = false;
  };
  std::vector<std::uint16_t> rows(height);
  std::iota(rows.begin(), rows.end(), std::uint16_t{0});
  const auto built = sim::parallel::map(rows, [&](std::uint16_t y) {
    RedirectRow out;
    out.entries.assign(width, std::nullopt);
    std::vector<BridgeEndpointRecord> row_records;
    for (const BridgeEndpointRecord& record : bridges) {
      if (record.bridge_kind != bridge_records::BridgeRecordKind::High) continue;
      const std::int32_t ay = static_cast<std::int16_t>(record.endpoint_a.second);
      const std::int32_t by = static_cast<std::int16_t>(record.endpoint_b.second);
      const bool along_y = record.endpoint_a.first == record.endpoint_b.first;
      // A bridge along x at row 20 is kept for rows 19 to 21; one along y is kept from its first
      // endpoint's row to its second's. Records stay in their given order, so the first match is
      // still the earliest one.
      const bool in_row = along_y ? ay <= y && y <= by : y - ay <= 1 && ay - y <= 1;
      if (in_row) row_records.push_back(record);
    }
    for (std::uint16_t x = 0; x < width; ++x) {
      const auto* cell = terrain->cell(x, y);
      if (cell == nullptr) continue;
      const auto sx = static_cast<std::int16_t>(x);
      const auto sy = static_cast<std::int16_t>(y);
      if (cell->bridge_facts.has_structural_bridge()) {
        out.entries[x] = bridge_redirect_for_structural_cell(*terrain, row_records, sx, sy);
        out.structural = true;
      } else if (std::ranges::any_of(row_records,
                                     [&](const auto& r) { return bridge_records::covers(r, sx, sy, 1); })) {
        out.entries[x] = Cell{x, y};
      }
    }
    return out;
  });
  // Without a structural cell the whole table is dropped, even if some cells would map to
  // themselves.
  if (std::ranges::none_of(built, [](const RedirectRow& row) { return row.structural; })) return nullptr;
  auto joined = std::make_shared<std::vector<std::optional<Cell>>>();
  joined->reserve(std::size_t{width} * height);
  // Each row has exactly width entries, which keeps the joined index aligned with the cells.
  for (const RedirectRow& row : built) joined->insert(joined->end(), row.entries.begin(), row.entries.end());
  return joined;
}

}  // namespace sim::pathfinding::zone_build
