#include "sim/world/world_map.h"

#include <fmt/format.h>

#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"

namespace sim::world::world_map {
namespace {

// The first part the world cannot keep, or none.
std::optional<std::string_view> unkept_part(const WorldMap& record) {
  if (!record.ice_cracks.empty()) return "cracked ice";
  if (record.terrain_dent) return "a pending terrain dent";
  if (record.bridge_state) return "bridge state";
  if (!record.pending_bridge_collapses.cells.empty()) return "bridge cells waiting to collapse";
  if (record.crate_authority != CrateAuthority{}) return "crate slots";
  return std::nullopt;
}

}  // namespace

WorldMap capture(const Simulation& world) {
  WorldMap record;
  record.zone_grid = world.zone_grid;
  record.real_cell_bridge_flags_0x1180 = world.real_cell_bridge_flags_0x1180;
  record.dynamic_terrain_cells = world.dynamic_terrain_cells;
  record.overlay_grid = world.map_stores->overlay_grid;
  record.smudge_grid = world.map_stores->smudge_grid;
  return record;
}

util::Result<> restore(Simulation& world, WorldMap record) {
  if (auto part = unkept_part(record)) {
    return std::unexpected(util::Error(fmt::format("the saved map holds {}, which this world cannot keep", *part)));
  }
  world.zone_grid = std::move(record.zone_grid);
  world.real_cell_bridge_flags_0x1180 = std::move(record.real_cell_bridge_flags_0x1180);
  world.dynamic_terrain_cells = std::move(record.dynamic_terrain_cells);
  world.map_stores->overlay_grid = std::move(record.overlay_grid);
  world.map_stores->smudge_grid = std::move(record.smudge_grid);
  return {};
}

}  // namespace sim::world::world_map
