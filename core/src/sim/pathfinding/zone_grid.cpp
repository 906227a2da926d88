/*
 * Builds, restores, queries and hashes the zone grid. A build labels the topology, derives the
 * hierarchy from it, then projects it into one zone map per movement row; a failure on the way
 * returns an error and no grid. Loading a save takes two steps: from_saved checks the topology and
 * leaves maps without redirects and a placeholder hierarchy, and finish_native_load then supplies
 * the real ones from the terrain. Reachability compares the zone ids of two endpoints. The history
 * hash is computed on demand under a lock, and the functions here that change a grid in place drop
 * it first.
 */
#include "sim/pathfinding/zone_grid.h"

#include <algorithm>
#include <utility>

#include "map/base_zone_build.h"
#include "sim/parallel/operations.h"
#include "sim/pathfinding/zone_hierarchy_build.h"
#include "util/panic.h"

namespace sim::pathfinding::zone_map {

namespace {

// The redirect's cell for (x, y), when there is one.
std::optional<std::size_t> redirected_index(const ZoneMap& map, std::size_t index) {
  // The redirect is null for a movement zone that cannot use bridges and for maps projected
  // without a terrain, so both end here as no bridge cell.
  if (!map.bridge_redirect || index >= map.bridge_redirect->size()) return std::nullopt;
  const auto& entry = (*map.bridge_redirect)[index];
  if (!entry) return std::nullopt;
  // The entry is (x, y): on a map 100 wide, (7, 3) gives 3 * 100 + 7 = 307. Widening first keeps
  // the product of two 16-bit values from overflowing int.
  return std::size_t{entry->second} * map.width + entry->first;
}

// The presence flag goes first, so an absent size and a size of (0, 0) feed different data to the
// hash.
void hash_native_size(util::state_hasher::StateHasher& hasher, const NativeSourceSize& size) {
  hasher.write_i64(size ? 1 : 0);
  if (!size) return;
  hasher.write_i32(size->first);
  hasher.write_i32(size->second);
}

// Each level one empty record slot, one empty edge list and no cells.
ZoneHierarchy placeholder_hierarchy() {
  // Stands in until finish_native_load or replace_hierarchy installs a real hierarchy; index 0
  // exists in both lists of a level, but no cell has a zone.
  zone_hierarchy::ZoneLevels levels;
  for (auto& level : levels) {
    level.records.emplace_back(std::nullopt);
    level.edges.emplace_back();
  }
  return ZoneHierarchy(std::move(levels));
}

}  // namespace

std::uint32_t ZoneMap::zone_at(std::uint16_t x, std::uint16_t y, bool bridge_layer) const {
  if (x >= width || y >= height) return 0;
  const std::size_t index = std::size_t{y} * width + x;
  if (!bridge_layer) {
    // A ground cell inside the map without an entry is a broken invariant and panics. On the
    // bridge layer, having no target is ordinary and gives 0.
    if (index >= zones.size()) util::invariant_failed("zone map cell inside its zones");
    return zones[index];
  }
  const auto target = redirected_index(*this, index);
  return target && *target < zones.size() ? zones[*target] : 0;
}

// A cell the movement zone cannot use still yields 0 here, not none, so can_reach has to test for
// 0 itself. A zone list that is too short gives none where zone_at would panic.
std::optional<std::uint32_t> ZoneMap::endpoint_zone(std::uint16_t x, std::uint16_t y, bool bridge_layer) const {
  if (x >= width || y >= height) return std::nullopt;
  const std::size_t index = std::size_t{y} * width + x;
  if (!bridge_layer) return index < zones.size() ? std::optional(zones[index]) : std::nullopt;
  const auto target = redirected_index(*this, index);
  if (!target || *target >= zones.size()) return std::nullopt;
  return zones[*target];
}

// Written out because a mutex cannot be copied; a new member has to be added here and to both move
// operations. The copied maps share the redirect list through its shared pointer.
ZoneGrid::ZoneGrid(const ZoneGrid& other)
    : hierarchy_(other.hierarchy_),
      base_topology_(other.base_topology_),
      bridge_records_(other.bridge_records_),
      maps_(other.maps_),
      revision_(other.revision_),
      native_map_size_(other.native_map_size_),
      width_(other.width_),
      height_(other.height_),
      native_load_pending_(other.native_load_pending_),
      connectivity_deformation_(other.connectivity_deformation_) {
  // A worker may be filling the source's cached hash in fold_navigation_history, which is const,
  // so the cache is read under the source's lock.
  const std::lock_guard lock(other.history_lock_);
  history_hash_ = other.history_hash_;
}

ZoneGrid& ZoneGrid::operator=(const ZoneGrid& other) {
  // The copy is finished before this grid is touched, so an exception while copying leaves it as
  // it was.
  if (this != &other) *this = ZoneGrid(other);
  return *this;
}

// Takes no lock, so no other thread may be using the source. The source keeps its size, revision
// and cached hash although its containers were moved from; assign to it or destroy it, but do not
// query it.
ZoneGrid::ZoneGrid(ZoneGrid&& other) noexcept
    : hierarchy_(std::move(other.hierarchy_)),
      base_topology_(std::move(other.base_topology_)),
      bridge_records_(std::move(other.bridge_records_)),
      maps_(std::move(other.maps_)),
      revision_(other.revision_),
      history_hash_(other.history_hash_),
      native_map_size_(other.native_map_size_),
      width_(other.width_),
      height_(other.height_),
      native_load_pending_(other.native_load_pending_),
      connectivity_deformation_(other.connectivity_deformation_) {}

// Each grid keeps its own mutex. The cached hash travels with the data it describes, so it stays
// valid here, but both grids must be free of concurrent readers.
ZoneGrid& ZoneGrid::operator=(ZoneGrid&& other) noexcept {
  hierarchy_ = std::move(other.hierarchy_);
  base_topology_ = std::move(other.base_topology_);
  bridge_records_ = std::move(other.bridge_records_);
  maps_ = std::move(other.maps_);
  revision_ = other.revision_;
  history_hash_ = other.history_hash_;
  native_map_size_ = other.native_map_size_;
  width_ = other.width_;
  height_ = other.height_;
  native_load_pending_ = other.native_load_pending_;
  connectivity_deformation_ = other.connectivity_deformation_;
  return *this;
}

std::expected<ZoneHierarchy, util::Error> build_grid_hierarchy(const BaseZoneTopology& topology,
                                                               const ResolvedTerrainGrid& terrain,
                                                               std::span<const BridgeEndpointRecord> bridges,
                                                               std::uint16_t width, std::uint16_t height,
                                                               const std::optional<PlayfieldBounds>& bounds) {
  // The test of every grid cell, computed once; other coordinates are tested as asked.
  std::vector<std::uint8_t> inside(std::size_t{width} * height, 0);
  for (std::uint16_t y = 0; y < height; ++y) {
    for (std::uint16_t x = 0; x < width; ++x) {
      inside[std::size_t{y} * width + x] =
          zone_build::hierarchy::cell_in_playfield(bounds, terrain, static_cast<std::int16_t>(x),
                                                   static_cast<std::int16_t>(y))
              ? 1
              : 0;
    }
  }
  const auto in_playfield = [&terrain, &bounds, &inside, width, height](std::int16_t x, std::int16_t y) {
    // The tests for negative values are needed: -1 < width is true in int arithmetic, and the cast
    // would then turn -1 into a huge index.
    if (x >= 0 && y >= 0 && x < width && y < height) return inside[std::size_t(y) * width + std::size_t(x)] != 0;
    return zone_build::hierarchy::cell_in_playfield(bounds, terrain, x, y);
  };
  return zone_build::hierarchy::build_zone_hierarchy_with_query(topology, &terrain, bridges, width, height,
                                                                in_playfield);
}

std::expected<ZoneGrid, util::Error> ZoneGrid::build_with_native_map_context(
    const core::PathGrid& path_grid, const ResolvedTerrainGrid& terrain, std::span<const BridgeEndpointRecord> bridges,
    NativeSourceSize native_map_size, const std::optional<PlayfieldBounds>& bounds) {
  ZoneGrid grid;
  // The size comes from the terrain, not from the path grid.
  grid.width_ = terrain.width;
  grid.height_ = terrain.height;
  auto topology =
      zone_build::build_base_zone_topology(path_grid, terrain, bridges, grid.width_, grid.height_, native_map_size);
  if (!topology) return std::unexpected(util::Error(topology.error()));
  // Stored before the hierarchy is built, because that step and the projection both read the
  // topology from the grid.
  grid.base_topology_ = std::move(*topology);
  auto hierarchy = build_grid_hierarchy(grid.base_topology_, terrain, bridges, grid.width_, grid.height_, bounds);
  if (!hierarchy) return std::unexpected(std::move(hierarchy.error()));
  grid.hierarchy_ = std::move(*hierarchy);
  grid.maps_ = project_movement_rows(grid.base_topology_, &terrain, bridges, grid.width_, grid.height_);
  // The span only borrows the records, so the grid takes its own copy.
  grid.bridge_records_.assign(bridges.begin(), bridges.end());
  grid.native_map_size_ = native_map_size;
  return grid;
}

std::expected<ZoneGrid, util::Error> ZoneGrid::rebuild_from_retained_classes_with_native_map_context(
    const ResolvedTerrainGrid& terrain, std::span<const BridgeEndpointRecord> bridges,
    std::optional<NativeSourceSize> native_map_size, const std::optional<PlayfieldBounds>& bounds) const {
  // Two levels of optional: an outer none keeps this grid's size, while an outer value holding
  // none rebuilds with no native size at all.
  const NativeSourceSize size = native_map_size ? *native_map_size : native_map_size_;
  // Needs no path grid, as classes and levels come from the retained topology. This grid is const
  // and stays usable whether or not the rebuild succeeds.
  auto topology = zone_build::rebuild_base_zone_topology(base_topology_.movement_classes, base_topology_.levels,
                                                         terrain.deformation_enabled, bridges, width_, height_, size);
  if (!topology) return std::unexpected(util::Error(topology.error()));
  ZoneGrid grid;
  grid.width_ = width_;
  grid.height_ = height_;
  grid.base_topology_ = std::move(*topology);
  auto hierarchy = build_grid_hierarchy(grid.base_topology_, terrain, bridges, width_, height_, bounds);
  if (!hierarchy) return std::unexpected(std::move(hierarchy.error()));
  grid.hierarchy_ = std::move(*hierarchy);
  grid.maps_ = project_movement_rows(grid.base_topology_, &terrain, bridges, width_, height_);
  grid.bridge_records_.assign(bridges.begin(), bridges.end());
  grid.native_map_size_ = size;
  // A grid at revision 4 yields one at 5. The cached hash and the connectivity flag are not
  // carried over and start empty.
  grid.revision_ = revision_ + 1;
  return grid;
}

ZoneMaps ZoneGrid::project_movement_rows(const BaseZoneTopology& topology, const ResolvedTerrainGrid* terrain,
                                         std::span<const BridgeEndpointRecord> bridges, std::uint16_t width,
                                         std::uint16_t height) {
  // Built once and shared by the maps that use it, since it does not depend on the movement zone.
  const BridgeRedirect redirect = zone_build::build_bridge_redirect(terrain, bridges, width, height);
  const auto zones = rules::locomotor_type::all_ground();
  // The calls may run in parallel: they read the shared inputs and write only their own local map.
  auto maps = sim::parallel::map(zones, [&](MovementZone zone) {
    const auto row = rules::locomotor_type::matrix_row(zone);
    if (!row) util::invariant_failed("ZoneGrid builds only the 13 concrete movement rows");
    if (*row >= topology.raw_zone_ids_by_row.size()) util::invariant_failed("raw zone id row index in range");
    ZoneMap map;
    // With a row of {65535, 1, 2, 3}, a cell of node 3 gets zone 3, while cells of node 1
    // (impassable) and node 0 (no node) both get 0.
    map.zones = zone_build::build_zone_map_from_base_topology(topology.zone_ids, topology.raw_zone_ids_by_row[*row],
                                                              width, height);
    // Other movement zones keep a null redirect, so their bridge-layer queries find no zone.
    if (rules::locomotor_type::can_use_bridges(zone)) map.bridge_redirect = redirect;
    map.width = width;
    map.height = height;
    return std::pair{zone, std::move(map)};
  });
  // The ordered map fixes the iteration order by movement zone, which the history hash depends on.
  ZoneMaps ordered;
  for (auto& [zone, map] : maps) ordered.emplace(zone, std::move(map));
  return ordered;
}

// The pointer refers into maps_ and must not be kept across a change that replaces the maps, such
// as finish_native_load.
const ZoneMap* ZoneGrid::map_for(MovementZone zone) const {
  const auto found = maps_.find(zone);
  return found == maps_.end() ? nullptr : &found->second;
}

std::optional<HierarchyView> ZoneGrid::hierarchy_for(MovementZone zone) const {
  if (!maps_.contains(zone)) return std::nullopt;
  // The view holds a plain pointer to this grid, so it must not outlive it, and it does not follow
  // the grid when that is moved.
  return HierarchyView{this, zone};
}

bool ZoneGrid::can_reach(MovementZone zone, std::uint16_t from_x, std::uint16_t from_y, bool from_layer,
                         std::uint16_t to_x, std::uint16_t to_y, bool to_layer) const {
  const ZoneMap* map = map_for(zone);
  // This comes before the coordinate checks, so a movement zone without a map reaches even cells
  // outside the grid.
  if (map == nullptr) return true;
  const auto from = map->endpoint_zone(from_x, from_y, from_layer);
  // Two unusable cells both have zone 0 and would otherwise compare as connected. Testing one end
  // is enough: a nonzero start can only equal a nonzero target.
  if (!from || *from == 0) return false;
  const auto to = map->endpoint_zone(to_x, to_y, to_layer);
  return to && *to == *from;
}

util::Result<> ZoneGrid::finish_native_load(const ResolvedTerrainGrid& terrain,
                                            std::span<const BridgeEndpointRecord> bridges,
                                            const std::optional<PlayfieldBounds>& bounds) {
  if (terrain.width != width_ || terrain.height != height_) {
    return util::fail("saved navigation dimensions differ from the bound map");
  }
  // Built before anything changes, so a failure leaves the grid pending.
  auto hierarchy = build_grid_hierarchy(base_topology_, terrain, bridges, width_, height_, bounds);
  if (!hierarchy) return std::unexpected(std::move(hierarchy.error()));
  // Everything that can return an error is behind this point. The topology and its node ids stay
  // as saved; only what derives from them is replaced.
  forget_history_hash();
  connectivity_deformation_.reset();
  // Projected again because from_saved had no terrain and so left the maps without redirects.
  maps_ = project_movement_rows(base_topology_, &terrain, bridges, width_, height_);
  hierarchy_ = std::move(*hierarchy);
  ++revision_;
  bridge_records_.assign(bridges.begin(), bridges.end());
  native_load_pending_ = false;
  return {};
}

// Call this after finish_native_load, which would overwrite the restored hierarchy with a freshly
// built one. Levels that are refused leave the present hierarchy, hash and revision alone.
util::Result<> ZoneGrid::restore_saved_hierarchy(ZoneLevels levels) {
  auto restored = ZoneHierarchy::from_saved_levels(std::move(levels), width_, height_, native_map_size_);
  if (!restored) return std::unexpected(std::move(restored.error()));
  replace_hierarchy(std::move(*restored));
  return {};
}

void ZoneGrid::replace_hierarchy(ZoneHierarchy hierarchy) {
  // The hierarchy is part of the history hash, so the cached value no longer holds.
  forget_history_hash();
  hierarchy_ = std::move(hierarchy);
  ++revision_;
}

bool ZoneGrid::movement_classes_match(const ResolvedTerrainGrid& terrain) const {
  const auto& classes = base_topology_.movement_classes;
  // Checked first, as the loop indexes the list by the grid's size.
  if (classes.size() != std::size_t{width_} * height_) return false;
  for (std::uint16_t y = 0; y < height_; ++y) {
    for (std::uint16_t x = 0; x < width_; ++x) {
      const auto* cell = terrain.cell(x, y);
      // A coordinate without a terrain cell matches only the no-cell class. Levels are not
      // compared.
      const std::uint8_t expected = cell != nullptr ? cell->zone_type : map::base_zone_build::kNoClass;
      if (classes[std::size_t{y} * width_ + x] != expected) return false;
    }
  }
  return true;
}

// The order and width of the writes define the hash, so changing either changes the result for the
// same grid. The revision, the pending flag and the connectivity flag are left out.
std::uint64_t ZoneGrid::compute_navigation_history_hash() const {
  util::state_hasher::StateHasher hasher;
  hash_native_size(hasher, base_topology_.native_bridge_source_size);
  hash_native_size(hasher, native_map_size_);
  hasher.write_u64(bridge_records_.size());
  for (const BridgeEndpointRecord& record : bridge_records_) {
    hasher.write_u16(record.endpoint_a.first);
    hasher.write_u16(record.endpoint_a.second);
    hasher.write_u16(record.endpoint_b.first);
    hasher.write_u16(record.endpoint_b.second);
    hasher.write_u8(record.active ? 1 : 0);
    hasher.write_i64(static_cast<std::int64_t>(record.bridge_kind));
  }
  const auto bytes = [&](const std::vector<std::uint8_t>& list) {
    // The length prefix keeps neighbouring lists apart: {1, 2} then {3} would otherwise write the
    // same values as {1} then {2, 3}.
    hasher.write_u64(list.size());
    for (const std::uint8_t b : list) hasher.write_u8(b);
  };
  const auto words = [&](const std::vector<std::uint32_t>& list) {
    hasher.write_u64(list.size());
    for (const std::uint32_t w : list) hasher.write_u32(w);
  };
  bytes(base_topology_.movement_classes);
  bytes(base_topology_.levels);
  words(base_topology_.zone_ids);
  for (const auto& row : base_topology_.raw_zone_ids_by_row) words(row);
  hasher.write_u64(maps_.size());
  for (const auto& [zone, map] : maps_) {
    const auto row = rules::locomotor_type::matrix_row(zone);
    if (!row) util::invariant_failed("concrete movement row");
    // The map is identified by its matrix row, not by the enum value.
    hasher.write_u32(*row);
    hasher.write_u16(map.width);
    hasher.write_u16(map.height);
    words(map.zones);
    hasher.write_u8(map.bridge_redirect ? 1 : 0);
    if (!map.bridge_redirect) continue;
    hasher.write_u64(map.bridge_redirect->size());
    for (const auto& entry : *map.bridge_redirect) {
      hasher.write_i64(entry ? 1 : 0);
      if (!entry) continue;
      hasher.write_u16(entry->first);
      hasher.write_u16(entry->second);
    }
  }
  hierarchy_.fold_history_hash(hasher);
  return hasher.finish();
}

void ZoneGrid::fold_navigation_history(util::state_hasher::StateHasher& hasher) const {
  hasher.write_u16(width_);
  hasher.write_u16(height_);
  std::uint64_t value = 0;
  {
    // Held through the computation, so concurrent callers compute the hash once and the rest wait
    // for it. The mutex is not recursive, so compute_navigation_history_hash must never take it.
    const std::lock_guard lock(history_lock_);
    if (!history_hash_) history_hash_ = compute_navigation_history_hash();
    value = *history_hash_;
  }
  hasher.write_u64(value);
}

// Const because the cache is mutable. Code that changes hashed data has to call this, or later
// folds repeat the old value; calling it with history_lock_ held would deadlock.
void ZoneGrid::forget_history_hash() const {
  const std::lock_guard lock(history_lock_);
  history_hash_.reset();
}

std::expected<ZoneGrid, util::Error> ZoneGrid::from_saved(RetainedZoneGrid saved) {
  // No map has an empty plane; a saved one is refused before anything
  // divides by its width.
  if (saved.width == 0 || saved.height == 0) {
    return std::unexpected(util::Error("saved navigation plane has no cells"));
  }
  const std::size_t cells = std::size_t{saved.width} * saved.height;
  BaseZoneTopology& topology = saved.base_topology;
  if (topology.movement_classes.size() != cells || topology.levels.size() != cells ||
      topology.zone_ids.size() != cells) {
    return std::unexpected(util::Error("saved navigation plane dimensions differ"));
  }
  // Rows have one entry per node plus entry 0, so with 3 nodes they hold 4 entries and cells may
  // carry ids 0 to 3. The projection below looks up rows by these ids and relies on this check.
  const std::size_t row_len = topology.raw_zone_ids_by_row[0].size();
  const bool rows_cover =
      row_len != 0 &&
      std::ranges::all_of(topology.raw_zone_ids_by_row, [&](const auto& r) { return r.size() == row_len; }) &&
      std::ranges::all_of(topology.zone_ids, [&](std::uint32_t id) { return id < row_len; });
  if (!rows_cover) return std::unexpected(util::Error("saved navigation raw rows do not cover base IDs"));
  if (std::ranges::any_of(topology.movement_classes,
                          [](std::uint8_t c) { return c > map::base_zone_build::kNoClass; })) {
    return std::unexpected(util::Error("saved navigation movement class above 7"));
  }
  ZoneGrid grid;
  grid.width_ = saved.width;
  grid.height_ = saved.height;
  // Must run before the topology is moved into the grid below, as must the read of its native
  // size. Without a terrain no redirects can be built yet.
  grid.maps_ = project_movement_rows(topology, nullptr, {}, saved.width, saved.height);
  grid.native_map_size_ = topology.native_bridge_source_size;
  grid.base_topology_ = std::move(topology);
  grid.hierarchy_ = placeholder_hierarchy();
  // Tells callers that redirects, bridge records and the real hierarchy are still to come from
  // finish_native_load.
  grid.native_load_pending_ = true;
  return grid;
}

}  // namespace sim::pathfinding::zone_map
