#include "sim/pathfinding/zone_grid_saved.h"

#include <utility>

#include "util/save_codec/layout.h"

std::expected<void, util::Error> util::save_codec::ProxyForm<sim::pathfinding::zone_map::ZoneGrid>::from_proxy(
    sim::pathfinding::zone_map::ZoneGrid& grid, Proxy&& saved) {
  // The layout tracer reads a placeholder, which the checks would refuse.
  if (layout::describing()) {
    grid = {};
    return {};
  }
  auto read = sim::pathfinding::zone_map::ZoneGrid::from_saved(std::move(saved));
  if (!read) return std::unexpected(std::move(read.error()));
  grid = std::move(*read);
  return {};
}
