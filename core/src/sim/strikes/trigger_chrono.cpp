/*
 * Finds where a chrono warp arrives: the ground height at the cell centre, which a given infantry
 * host then turns into a spot.
 */
#include "sim/strikes/trigger_chrono.h"

#include "map/resolved_terrain/native_cell_query.h"
#include "sim/game_entity/motion/ground_pose.h"

namespace sim::world::trigger_chrono {

std::expected<Coord, util::Error> chrono_warp_coord(const ResolvedTerrainGrid* terrain, std::int16_t x, std::int16_t y,
                                                    const InfantrySpotHost* infantry) {
  if (terrain == nullptr) return util::fail("Chronoshift needs map cells");
  const std::int32_t cx = std::int32_t{x} * 256 + 128;
  const std::int32_t cy = std::int32_t{y} * 256 + 128;
  const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*terrain);
  const auto z = movement::ground_pose::query_ground_height(query, {cx, cy});
  // A failed height query goes back to the caller as an error. Bridge flags are not read here, so
  // no deck height is applied.
  if (!z) return std::unexpected(util::Error(z.error()));
  const Coord centre{cx, cy, *z};
  if (infantry == nullptr) return centre;
  return infantry->place_infantry_spot_in_cell(centre);
}

}  // namespace sim::world::trigger_chrono
