#pragma once

// The zone grid's saved form: its retained size and topology. Reading runs
// ZoneGrid::from_saved's checks; the read grid waits for finish_native_load
// against the bound map.

#include <expected>

#include "sim/pathfinding/zone_grid.h"
#include "util/error.h"
#include "util/save_codec/forms.h"

template <>
struct util::save_codec::ProxyForm<sim::pathfinding::zone_map::ZoneGrid> {
  using Proxy = sim::pathfinding::zone_map::RetainedZoneGrid;
  static Proxy to_proxy(const sim::pathfinding::zone_map::ZoneGrid& grid) { return grid.saved(); }
  static std::expected<void, util::Error> from_proxy(sim::pathfinding::zone_map::ZoneGrid& grid, Proxy&& saved);
};
