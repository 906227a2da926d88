/*
 * Keeps the base zone topology, the per-zone maps projected from it and the zone hierarchy in step
 * after single cells change. ZoneGrid holds the data, and the functions of zone_incremental decide
 * per cell whether a neighbour's node will do or the connectivity must be rebuilt, and repair the
 * hierarchy afterwards. The cell's new class and level have to be stored in the grid before the
 * repair, because the repair reads them from there and not from the terrain.
 * connectivity_deformation_ doubles as the validity mark of the connectivity: while it is empty,
 * the next rebuild cannot take its shortcut.
 */
#include "sim/pathfinding/zone_recalc.h"

#include <array>
#include <vector>

#include "map/base_zone_build.h"
#include "sim/pathfinding/zone_hierarchy_build.h"
#include "util/panic.h"

namespace sim::pathfinding::zone_map {

namespace {

// Raw ids below this one are projected as 0 into the per-zone maps, just like the sentinel.
constexpr std::uint32_t kFirstComponent = 2;

std::uint32_t sentinel_of(std::uint16_t width, std::uint16_t height) {
  return zone_build::zone_sentinel(map::cell_grid::CellGrid::for_extent(width, height));
}

}  // namespace

// Copies one cell's class and level from the terrain into the base topology; a missing terrain
// cell counts as kNoClass at level 0. False means that the position lies outside the grid or the
// class list.
bool ZoneGrid::refresh_base_cell_attributes_at(const ResolvedTerrainGrid& terrain, std::uint16_t x, std::uint16_t y) {
  if (x >= width_ || y >= height_) return false;
  const std::size_t i = std::size_t{y} * width_ + x;
  const auto* cell = terrain.cell(x, y);
  const std::uint8_t current_class = cell != nullptr ? cell->zone_type : map::base_zone_build::kNoClass;
  const std::uint8_t current_level = cell != nullptr ? cell->level : 0;
  auto& classes = base_topology_.movement_classes;
  auto& levels = base_topology_.levels;
  // An unchanged cell leaves the connectivity mark alone, so a later rebuild with the same bridges
  // can still be skipped.
  if (i < classes.size() && i < levels.size() && classes[i] == current_class && levels[i] == current_level) {
    return true;
  }
  forget_history_hash();
  // From here the stored connectivity no longer matches the attributes; without this reset the
  // next rebuild would take its shortcut and miss the change.
  connectivity_deformation_.reset();
  if (i >= classes.size()) return false;
  if (i >= levels.size()) util::invariant_failed("the level list covers the class list");
  classes[i] = current_class;
  levels[i] = current_level;
  return true;
}

// Gives one cell another node without renumbering anything, then carries the change into the
// per-zone maps. The index must lie inside the node list, otherwise this panics.
void ZoneGrid::adopt_base_node(std::size_t index, std::uint32_t node) {
  forget_history_hash();
  connectivity_deformation_.reset();
  if (index >= base_topology_.zone_ids.size()) util::invariant_failed("adopting cell inside the base node list");
  base_topology_.zone_ids[index] = node;
  project_adopted_base_cell(index);
}

// Writes the cell's zone id into the map of each ground movement zone: the zone selects a matrix
// row, and that row translates the node into a raw id. An index past the node list is ignored.
void ZoneGrid::project_adopted_base_cell(std::size_t index) {
  forget_history_hash();
  connectivity_deformation_.reset();
  if (index >= base_topology_.zone_ids.size()) return;
  const std::uint32_t node = base_topology_.zone_ids[index];
  const std::uint32_t sentinel = sentinel_of(width_, height_);
  for (const MovementZone zone : rules::locomotor_type::all_ground()) {
    const auto row = rules::locomotor_type::matrix_row(zone);
    if (!row) util::invariant_failed("concrete movement row");
    if (*row >= base_topology_.raw_zone_ids_by_row.size()) util::invariant_failed("raw zone id row index in range");
    const auto& raw_row = base_topology_.raw_zone_ids_by_row[*row];
    // A node the row does not know reads as the sentinel and so ends up as 0 below.
    const std::uint32_t raw = node < raw_row.size() ? raw_row[node] : sentinel;
    const auto found = maps_.find(zone);
    if (found == maps_.end() || index >= found->second.zones.size()) continue;
    // With raw ids 0, 1 and 5, the map receives 0, 0 and 5.
    found->second.zones[index] = raw < kFirstComponent || raw == sentinel ? 0 : raw;
  }
}

std::expected<void, util::Error> ZoneGrid::rebuild_base_connectivity_preserving_hierarchy(
    const ResolvedTerrainGrid& terrain, std::span<const BridgeEndpointRecord> bridges) {
  forget_history_hash();
  const bool deformation = terrain.deformation_enabled;
  // An empty mark never equals a bool, so a reset always leads to the full rebuild. With the same
  // flag and the same bridges in the same order, only the redirects of the bridge-using maps are
  // renewed.
  if (connectivity_deformation_ == deformation && std::ranges::equal(bridges, bridge_records_)) {
    const BridgeRedirect redirect = zone_build::build_bridge_redirect(&terrain, bridges, width_, height_);
    for (auto& [zone, map] : maps_) {
      if (rules::locomotor_type::can_use_bridges(zone)) map.bridge_redirect = redirect;
    }
    return {};
  }
  auto topology = zone_build::rebuild_base_zone_topology(base_topology_.movement_classes, base_topology_.levels,
                                                         deformation, bridges, width_, height_, native_map_size_);
  // Nothing but the history hash has been touched so far, so a failure keeps the old topology,
  // maps and bridge records together.
  if (!topology) return std::unexpected(util::Error(topology.error()));
  // The maps have to be projected before the topology is moved away in the next statement.
  maps_ = project_movement_rows(*topology, &terrain, bridges, width_, height_);
  base_topology_ = std::move(*topology);
  bridge_records_.assign(bridges.begin(), bridges.end());
  connectivity_deformation_ = deformation;
  return {};
}

// Tries a local patch first and builds the whole hierarchy anew only when the patch asks for it.
// The result is the patch outcome as a number, or 0 after a full build.
std::expected<std::uint8_t, util::Error> ZoneGrid::repair_zone_hierarchy_around_cell(
    std::int16_t x, std::int16_t y, const std::optional<PlayfieldBounds>& bounds, const ResolvedTerrainGrid& terrain,
    std::span<const BridgeEndpointRecord> bridges) {
  forget_history_hash();
  const auto filter = [&](std::int16_t fx, std::int16_t fy) {
    return zone_build::hierarchy::cell_in_playfield(bounds, terrain, fx, fy);
  };
  const auto patched = zone_build::hierarchy::patch_zone_hierarchy_with_query(
      hierarchy_, base_topology_, terrain, bridges, x, y, width_, height_, bounds, filter);
  if (patched != zone_build::hierarchy::PatchOutcome::Rebuild) return static_cast<std::uint8_t>(patched);
  forget_history_hash();
  connectivity_deformation_.reset();
  const BaseZoneTopology copy = base_topology_;
  auto rebuilt =
      zone_build::hierarchy::build_zone_hierarchy_with_query(copy, &terrain, bridges, width_, height_, filter);
  if (!rebuilt) return std::unexpected(std::move(rebuilt.error()));
  replace_hierarchy(std::move(*rebuilt));
  return 0;
}

// Sets the cell to 0 on the finest level; the second pass of a batch takes that 0 as the sign that
// the cell still needs a patch.
bool ZoneGrid::clear_fine_zone(std::int16_t x, std::int16_t y) {
  forget_history_hash();
  return hierarchy_.levels_mut()[0].set_native_zone_at(x, y, native_map_size_, 0);
}

}  // namespace sim::pathfinding::zone_map

namespace sim::pathfinding::zone_incremental {

namespace {

using Code = RepairOutcome::Code;

// The order matters twice: consecutive entries are adjacent cells, which lets the transition count
// walk round the centre, and the first matching entry is the one whose node is adopted.
constexpr std::array<std::array<std::int32_t, 2>, 8> kRing = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

// The defaults stand for a neighbour off the map, which the transition count skips.
struct Neighbour {
  std::uint8_t movement_class = map::base_zone_build::kNoClass;
  std::uint32_t node = 0;
};

// Outcome 0 or 1 without adopting or rebuilding, then the hierarchy repair.
std::expected<RepairOutcome, util::Error> finish(ZoneGrid& grid, RepairOutcome outcome, std::int16_t x, std::int16_t y,
                                                 const std::optional<PlayfieldBounds>& bounds,
                                                 const ResolvedTerrainGrid& terrain,
                                                 std::span<const BridgeEndpointRecord> bridges) {
  // The number returned by the hierarchy repair is dropped; only its error replaces the outcome.
  // Apart from a failed base rebuild, each way out of repair_zone_cell comes through here.
  auto repaired = grid.repair_zone_hierarchy_around_cell(x, y, bounds, terrain, bridges);
  if (!repaired) return std::unexpected(std::move(repaired.error()));
  return outcome;
}

}  // namespace

// Locates the cell's base record, gathers its eight neighbours, then either adopts a neighbour's
// node or rebuilds the connectivity. The hierarchy is repaired last because it is derived from the
// base topology.
std::expected<RepairOutcome, util::Error> repair_zone_cell(ZoneGrid& grid, std::int16_t x, std::int16_t y,
                                                           bool any_class, const std::optional<PlayfieldBounds>& bounds,
                                                           const ResolvedTerrainGrid& terrain,
                                                           std::span<const BridgeEndpointRecord> bridges) {
  const auto& topology = grid.base_topology();
  const std::uint16_t width = grid.width();
  const std::uint16_t height = grid.height();
  std::int32_t nx = x;
  std::int32_t ny = y;
  std::optional<std::int64_t> side;
  if (topology.native_bridge_source_size) {
    side = zone_build::native_side(*topology.native_bridge_source_size);
    if (!side) return finish(grid, {Code::Nothing, {}}, x, y, bounds, terrain, bridges);
    // The position becomes a linear index and is split again: with a side of 100, index 250 gives
    // column 50, row 2.
    const std::int64_t index = zone_build::clamped_native_index(*side, x, y);
    nx = static_cast<std::int32_t>(index % *side);
    ny = static_cast<std::int32_t>(index / *side);
  }
  const auto record = map::base_zone_build::base_record_index(nx, ny, width, height);
  if (!record) return finish(grid, {side ? Code::Nothing : Code::NoRecord, {}}, x, y, bounds, terrain, bridges);
  if (*record >= topology.movement_classes.size()) util::invariant_failed("base record inside the class list");
  const std::uint8_t movement_class = topology.movement_classes[*record];
  if (movement_class == map::base_zone_build::kNoClass) {
    return finish(grid, {Code::Nothing, {}}, x, y, bounds, terrain, bridges);
  }

  const auto cx = static_cast<std::int64_t>(*record % width);
  const auto cy = static_cast<std::int64_t>(*record / width);
  std::array<Neighbour, 8> ring{};
  for (std::size_t d = 0; d < ring.size(); ++d) {
    std::optional<std::size_t> v;
    if (side) {
      // A step off a side edge continues on the neighbouring native row.
      const auto n = static_cast<std::uint32_t>(*side * (cy + kRing[d][1]) + (cx + kRing[d][0]));
      if (n < *side * *side && n % *side < width && n / *side < height) {
        v = static_cast<std::size_t>(n / *side) * width + static_cast<std::size_t>(n % *side);
      }
    } else {
      v = map::base_zone_build::base_record_index(static_cast<std::int32_t>(cx + kRing[d][0]),
                                                  static_cast<std::int32_t>(cy + kRing[d][1]), width, height);
    }
    if (!v || *v >= topology.movement_classes.size()) continue;
    // Class and node are copied, so the candidate stays valid while adoption or a rebuild changes
    // the topology.
    ring[d] = {topology.movement_classes[*v], *v < topology.zone_ids.size() ? topology.zone_ids[*v] : 0};
  }

  // Together with the class test further down, this means that an adopted node comes from a
  // neighbour of the cell's own class: any class with any_class, otherwise class 0 only.
  const std::uint8_t target = any_class ? movement_class : 0;
  const auto candidate = std::ranges::find_if(ring, [&](const Neighbour& n) { return n.movement_class == target; });
  bool adopt = candidate != ring.end();
  if (adopt) {
    const auto& normal = topology.raw_zone_ids_by_row[0];
    const std::uint32_t sentinel = zone_build::zone_sentinel(map::cell_grid::CellGrid::for_extent(width, height));
    // Neighbours are compared by their raw ids in row 0, so different nodes with the same raw id
    // count as one region.
    const auto raw = [&](std::uint32_t node) { return node < normal.size() ? normal[node] : sentinel; };
    // The walk starts from the raw id of node 0, not from the first neighbour. If that id is 0, a
    // ring of 5 5 5 7 7 7 5 5 has three transitions and may adopt; one more change forces a
    // rebuild.
    std::uint32_t carried = 0;
    int transitions = 0;
    for (const Neighbour& n : ring) {
      if (n.movement_class == map::base_zone_build::kNoClass || raw(n.node) == raw(carried)) continue;
      ++transitions;
      carried = n.node;
    }
    adopt = !(movement_class != 0 && !any_class) && transitions <= 3;
  }
  RepairOutcome outcome;
  if (adopt) {
    grid.adopt_base_node(*record, candidate->node);
    outcome = {Code::Adopted, candidate->node};
  } else {
    auto rebuilt = grid.rebuild_base_connectivity_preserving_hierarchy(terrain, bridges);
    if (!rebuilt) return std::unexpected(std::move(rebuilt.error()));
    outcome = {Code::Rebuilt, {}};
  }
  return finish(grid, outcome, x, y, bounds, terrain, bridges);
}

std::expected<std::uint8_t, util::Error> repair_zone_hierarchy_around_cell(
    ZoneGrid& grid, std::int16_t x, std::int16_t y, const std::optional<PlayfieldBounds>& bounds,
    const ResolvedTerrainGrid& terrain, std::span<const BridgeEndpointRecord> bridges) {
  return grid.repair_zone_hierarchy_around_cell(x, y, bounds, terrain, bridges);
}

// Runs two passes, both from the last cell to the first and both skipping cells outside the
// playfield. A failure ends the batch at once and leaves the work on earlier cells in place.
util::Result<> recalculate_zone_batch(ZoneBatchHost& host, std::span<const Cell> cells) {
  if (cells.empty()) return {};
  const auto in_playfield = [&](const ResolvedTerrainGrid& terrain, const Cell& cell) {
    return zone_build::hierarchy::cell_in_playfield(host.playfield_bounds(), terrain, cell.first, cell.second);
  };
  for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
    // The host is asked again for each cell, so no pointer is kept across its mutating calls.
    const ResolvedTerrainGrid* terrain = host.terrain();
    if (terrain == nullptr) return std::unexpected(util::Error(host.missing_terrain_message()));
    if (!in_playfield(*terrain, *cell)) continue;
    if (auto cleared = host.clear_fine_zone(cell->first, cell->second); !cleared) return cleared;
    if (auto recalculated = host.recalc_at(cell->first, cell->second); !recalculated) return recalculated;
  }
  for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
    const ResolvedTerrainGrid* terrain = host.terrain();
    if (terrain == nullptr) return std::unexpected(util::Error(host.missing_terrain_message()));
    if (!in_playfield(*terrain, *cell)) continue;
    const ZoneGrid* grid = host.zone_grid();
    if (grid == nullptr) return std::unexpected(util::Error(host.missing_fine_zone_message()));
    const auto zone = grid->hierarchy().level(0).zone_at(cell->first, cell->second, grid->native_map_size());
    if (!zone) return std::unexpected(util::Error(host.missing_fine_zone_message()));
    // A repair of the first pass has refilled the cell already.
    if (*zone != 0) continue;
    if (auto patched = host.patch_hierarchy(cell->first, cell->second); !patched) return patched;
  }
  return {};
}

util::Result<> recalculate_zone_rectangle(ZoneBatchHost& host, std::int32_t x, std::int32_t y, std::int32_t width,
                                          std::int32_t height) {
  std::vector<Cell> cells;
  if (width > 0 && height > 0) {
    cells.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Coordinates wrap modulo 65536, so 40000 becomes -25536.
    const auto wrap16 = [](std::int64_t v) {
      return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v)));
    };
    // The 64-bit counters keep x + width from overflowing near the largest 32-bit value. An empty
    // rectangle yields an empty batch, which succeeds.
    for (std::int64_t cx = x; cx < std::int64_t{x} + width; ++cx) {
      for (std::int64_t cy = y; cy < std::int64_t{y} + height; ++cy) cells.emplace_back(wrap16(cx), wrap16(cy));
    }
  }
  return recalculate_zone_batch(host, cells);
}

}  // namespace sim::pathfinding::zone_incremental
