/*
 * Owns the world's map stores through a pointer, and sizes and fills their per-cell tables.
 * size_to_map has to come before lay_map_overlays, which does nothing without an overlay grid;
 * sizing again replaces that grid and loses the overlays laid in it. Cells are indexed row by row,
 * as y * width + x.
 */
#include "sim/world/map_stores.h"

#include <vector>

#include <utility>

#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::world::map_stores {

// The holder's header only declares MapStores, so the members that create, copy or delete it are
// defined here, where the type is complete.
MapStoresHolder::MapStoresHolder() : stores_(std::make_unique<MapStores>()) {}
// Copying reads through get(), so a moved-from holder cannot be the source.
MapStoresHolder::MapStoresHolder(const MapStoresHolder& other) : stores_(std::make_unique<MapStores>(other.get())) {}
MapStoresHolder::MapStoresHolder(MapStoresHolder&& other) noexcept = default;
MapStoresHolder& MapStoresHolder::operator=(const MapStoresHolder& other) {
  // The copy is made before the old stores are released. A moved-from holder may be the target,
  // since only the source is read.
  if (this != &other) stores_ = std::make_unique<MapStores>(other.get());
  return *this;
}
MapStoresHolder& MapStoresHolder::operator=(MapStoresHolder&& other) noexcept = default;
MapStoresHolder::~MapStoresHolder() = default;

// Const itself but gives a mutable reference; the holder's const operators add the const back.
MapStores& MapStoresHolder::get() const {
  if (!stores_) util::invariant_failed("the map stores of a world are read only while the world holds them");
  return *stores_;
}

void size_to_map(MapStores& stores, std::uint16_t width, std::uint16_t height, std::uint16_t native_width,
                 std::uint16_t native_height) {
  // Widened before multiplying, because two 16-bit values would multiply as int, and 65535 * 65535
  // overflows that.
  const std::size_t cells = std::size_t{width} * height;
  overlay_grid::OverlayGrid overlay;
  overlay.width = width;
  overlay.height = height;
  overlay.cells = util::synced::ChunkedVec<overlay_grid::OverlayCell>::filled({}, cells);
  overlay.retained_neighbor_counts = util::synced::ChunkedVec<std::uint8_t>::filled(0, cells);
  stores.overlay_grid = std::move(overlay);

  stores.fog = vision::FogState(width, height);

  smudge_grid::SmudgeGrid smudge;
  smudge.width = width;
  smudge.height = height;
  smudge.cells = util::synced::ChunkedVec<smudge_grid::SmudgeCell>::filled({}, cells);
  stores.smudge_grid = std::move(smudge);

  auto& terrain = stores.terrain_objects;
  // The index is rebuilt from the cells map, with 0 where no entry applies. Cells off the map are
  // skipped: at width 10, cell (3, 2) goes to index 23, but (10, 2) would land on 30, the start of
  // row 3.
  terrain.cell_grid.assign(cells, 0);
  for (const auto& [cell, first] : *terrain.cells) {
    if (cell.first < width && cell.second < height)
      terrain.cell_grid[std::size_t{cell.second} * width + cell.first] = first;
  }

  ore_growth::OreGrowthState ore;
  ore.total_cells = cells;
  ore.map_width = width;
  ore.map_height = height;
  // A map without a header size takes its grid size.
  ore.native_rect = {native_width == 0 ? width : native_width, native_height == 0 ? height : native_height};
  stores.ore_growth_state = std::move(ore);
}

void lay_map_overlays(MapStores& stores, std::span<const map::packed_overlay::OverlayEntry> entries) {
  if (!stores.overlay_grid) return;
  auto& grid = *stores.overlay_grid;
  for (const auto& entry : entries) {
    if (entry.x >= grid.width || entry.y >= grid.height) continue;
    const std::size_t index = std::size_t{entry.y} * grid.width + entry.x;
    overlay_grid::OverlayCell& cell = grid.cells.write(index);
    // The data is written even when the entry clears the overlay. If two entries name the same
    // cell, the later one wins.
    cell.overlay_id = entry.overlay == 0xFF ? std::nullopt : std::optional<std::uint8_t>(entry.overlay);
    cell.overlay_data = entry.data;
  }
}

}  // namespace sim::world::map_stores

namespace sim::world {

const terrain_object::TerrainObjectStore& Simulation::terrain_objects() const { return map_stores->terrain_objects; }
const wave::WaveStore& Simulation::waves() const { return map_stores->waves; }
const overlay_grid::OverlayGrid* Simulation::overlay_grid() const {
  return map_stores->overlay_grid ? &*map_stores->overlay_grid : nullptr;
}
const smudge_grid::SmudgeGrid* Simulation::smudge_grid() const {
  return map_stores->smudge_grid ? &*map_stores->smudge_grid : nullptr;
}

}  // namespace sim::world
