/*
 * Computes the point a direct strike hits: the cell centre at ground height, or at deck height on
 * a flagged bridge cell.
 */
#include "sim/strikes/trigger_strikes.h"

#include "map/resolved_terrain/native_cell_query.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "util/panic.h"

namespace sim::world::trigger_strikes {

std::optional<Coord> direct_strike_coord(const ResolvedTerrainGrid* terrain, std::int16_t x, std::int16_t y) {
  if (terrain == nullptr) return std::nullopt;
  const std::int32_t cx = std::int32_t{x} * 256 + 128;
  const std::int32_t cy = std::int32_t{y} * 256 + 128;
  const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*terrain);
  const auto z = movement::ground_pose::query_ground_height(query, {cx, cy});
  if (!z) util::invariant_failed("direct strike ground query requires a supported native slope");
  Coord coord{cx, cy, *z};
  // Only flag A raises the point. A cell with flag B alone stays at ground height here, though
  // trigger_cell_coord would raise it, so the two are not interchangeable.
  if ((trigger_camera::cell_flags(*terrain, x, y) & trigger_camera::kBridgeFlagA) != 0) {
    coord[2] = trigger_camera::bridge_deck_z(*terrain, x, y, *z);
  }
  return coord;
}

}  // namespace sim::world::trigger_strikes
