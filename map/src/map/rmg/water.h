#pragma once

// The first phase of a generation: every cell gets the clear tile, then the
// map type decides where water lies. Archipelago, Continent and Team
// Continents start all water and grow land masses out of it, lose their
// one-cell ponds, get shores and a green margin behind them; Inland and
// Mountainous stay land and, with water, get a river and a lake.

#include <cstdint>
#include <vector>

#include "map/rmg/water_context.h"
#include "map/rmg/x87.h"

namespace map::rmg::water {

// The land fraction of a water amount: high at 0, low at 100.
x87::X87Value land_target(std::int32_t amount, double high, double low);

// `count` island rectangles (count > 0) in lines of parts, short lines
// staggered, four cells of water between neighbours.
std::vector<zones::LocalRect> partition_grid(rng::RmgRng& rng, std::int32_t count, const zones::LocalRect& rect);

void run(water_context::WaterContext& context, const water_context::WaterInput& input);

}  // namespace map::rmg::water
