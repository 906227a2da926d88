#include "sim/occupancy/reservation_repair.h"

#include "map/cell_grid.h"

namespace sim::occupancy {

namespace {

// The key of a cell as the reservation grid resolves it: the native cell of
// the cell reference with a terrain grid, else the folded coordinate.
std::optional<CellKey> reservation_key(const ResolvedTerrainGrid* terrain, std::int32_t x, std::int32_t y) {
  if (terrain != nullptr) {
    const ResolvedTerrainCell* native = get_cellclass_fallback(terrain, x, y).native_cell();
    if (native == nullptr) return std::nullopt;
    return CellKey{native->rx, native->ry};
  }
  const auto packed = ::map::cell_grid::packed_cell_coord(x, y);
  const auto canonical = ::map::cell_grid::canonical_cell_coord(packed.first, packed.second);
  if (!canonical) return std::nullopt;
  return CellKey{canonical->first, canonical->second};
}

}  // namespace

void repair_base_reservations_after_clear(const OccupancyGrid& occupancy, const ResolvedTerrainGrid* terrain,
                                          const CellRect& rect, std::uint64_t cleared,
                                          const std::function<void(std::uint64_t building)>& mark_again) {
  scan_cell_rect(rect, [&](std::int32_t x, std::int32_t y) {
    const auto key = reservation_key(terrain, x, y);
    if (!key) return;
    const auto building = occupancy.first_building_on_layer(key->x, key->y, MovementLayer::Ground);
    if (building && *building != cleared) mark_again(*building);
  });
}

}  // namespace sim::occupancy
