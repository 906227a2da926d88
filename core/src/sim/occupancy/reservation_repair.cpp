/*
 * Walks a rectangle of cells after a building's reservations were cleared and has the other
 * buildings found there mark theirs again.
 */
#include "sim/occupancy/reservation_repair.h"

#include "sim/occupancy/reservation_key.h"

namespace sim::occupancy {

void repair_base_reservations_after_clear(const OccupancyGrid& occupancy, const ResolvedTerrainGrid* terrain,
                                          const CellRect& rect, std::uint64_t cleared,
                                          const std::function<void(std::uint64_t building)>& mark_again) {
  scan_cell_rect(rect, [&](std::int32_t x, std::int32_t y) {
    const auto key = reservation_cell_key(terrain, x, y);
    if (!key) return;
    const auto building = occupancy.first_building_on_layer(key->x, key->y, MovementLayer::Ground);
    // A building standing on several cells of the rectangle is reported once for each, so
    // mark_again must tolerate repeats.
    if (building && *building != cleared) mark_again(*building);
  });
}

}  // namespace sim::occupancy
