/*
 * Answers a zone batch's questions straight from the live world and passes its repairs on to the
 * zone grid and navigation caches. Nothing is cached here, so each call sees the world as it then
 * is.
 */
#include "sim/match/world_zone_batch.h"

#include <vector>

#include "sim/world/navigation_caches.h"
#include "sim/world/simulation.h"

namespace sim::match::world_zone_batch {

using pathfinding::zone_incremental::BridgeEndpointRecord;

const pathfinding::zone_incremental::ResolvedTerrainGrid* WorldZoneBatch::terrain() const {
  return world_.resolved_terrain_grid();
}

std::optional<pathfinding::zone_incremental::PlayfieldBounds> WorldZoneBatch::playfield_bounds() const {
  return world_.playfield_bounds;
}

// Null when the world has no zone grid.
const pathfinding::zone_incremental::ZoneGrid* WorldZoneBatch::zone_grid() const {
  return world_.zone_grid ? &*world_.zone_grid : nullptr;
}

util::Result<> WorldZoneBatch::clear_fine_zone(std::int16_t x, std::int16_t y) {
  if (!world_.zone_grid) return util::fail("{}", kNoZoneOwner);
  if (!world_.zone_grid->clear_fine_zone(x, y)) return util::fail("{}", kNoZoneStorage);
  return {};
}

// The sign test must precede the casts: -1 would turn into 65535 and name a far cell.
util::Result<> WorldZoneBatch::recalc_at(std::int16_t x, std::int16_t y) {
  if (x < 0 || y < 0) return {};
  world::navigation_caches::publish_cell_and_assign_orphaned_zone(
      world_, rules_, {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)}, nullptr);
  return {};
}

util::Result<> WorldZoneBatch::patch_hierarchy(std::int16_t x, std::int16_t y) {
  const auto* grid = world_.resolved_terrain_grid();
  if (grid == nullptr) return util::fail("{}", kNoTerrain);
  if (!world_.zone_grid) return util::fail("{}", kNoZoneOwner);
  // Held in a local vector, so the repair reads its records apart from the grid it is handed.
  const std::vector<BridgeEndpointRecord> records = world_.zone_grid->bridge_records();
  auto patched = pathfinding::zone_incremental::repair_zone_hierarchy_around_cell(
      *world_.zone_grid, x, y, world_.playfield_bounds, *grid, records);
  if (!patched) return std::unexpected(std::move(patched.error()));
  return {};
}

}  // namespace sim::match::world_zone_batch
