#pragma once

// A river across a land map: from a random point of the map's edge it walks
// inward along a heading that wanders by bounded Gaussian steps, painting a
// stroke of water across the heading at every step. It may fork once, drop
// one cliff level over a waterfall or end in a lake; a kept river gets
// shores, a bank and green ground, and most rivers without a waterfall sink
// into a valley (the rest of the map rises one cliff level).

#include <cstdint>

#include "map/rmg/forward.h"

namespace map::rmg::water_context {
struct WaterContext;
struct WaterInput;
}  // namespace map::rmg::water_context
namespace map::rmg::lake {
struct WaterBudget;
}

namespace map::rmg::river {

struct RiverStart {
  std::uint64_t continues = 0;  // 0: a fresh river from the edge; else a branch
  std::int32_t x = 0;
  std::int32_t y = 0;
  double heading = 0.0;  // radians; (cos h, -sin h) in cell coordinates
};

// A normal deviate times spread plus mean, drawn again until it lies in
// lo..hi; a window the deviates can hardly reach is replaced by lo..hi.
double bounded_gaussian(x87::Gaussian& gaussian, rng::RmgRng& rng, double mean, double spread, double lo, double hi);

// Every cell of body `id` back to clear ground at the context's base level.
void rollback(water_context::WaterContext& ctx, std::int32_t id);

// Depth 0 a main river, 1 a branch. False when the river was not kept (its
// cells are then clear again).
bool carve(water_context::WaterContext& ctx, const water_context::WaterInput& input, lake::WaterBudget& budget,
           const RiverStart& start, std::int32_t depth);

}  // namespace map::rmg::river
