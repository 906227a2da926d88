#pragma once

// The strike point of a cell for the strikes that triggers and
// superweapons aim at the map.

#include <cstdint>
#include <optional>

#include "sim/strikes/trigger_camera.h"

namespace sim::world::trigger_strikes {

using trigger_camera::Coord;
using trigger_camera::ResolvedTerrainGrid;

// The cell centre at ground height, raised to the bridge deck only on a
// cell with the bridge flag 0x100; none without a terrain grid.
std::optional<Coord> direct_strike_coord(const ResolvedTerrainGrid* terrain, std::int16_t x, std::int16_t y);

}  // namespace sim::world::trigger_strikes
