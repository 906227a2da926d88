#pragma once

// A river's drop of one cliff level over a waterfall: the ground checked,
// the near water laid, the river grown on and shored, everything of the
// river so far raised, the lower water laid and the step dressed with the
// theater's waterfall pieces.

#include <cstdint>
#include <utility>

namespace map::rmg::water_context {
struct WaterContext;
}

namespace map::rmg::waterfall {

struct WaterfallRequest {
  std::uint64_t kind = 0;  // 0 north, 2 east, 4 south, 6 west
  std::int32_t x1 = 0;     // the two end cells of the river mouth
  std::int32_t y1 = 0;
  std::int32_t x2 = 0;
  std::int32_t y2 = 0;
  std::pair<std::int32_t, std::int32_t> arm_hint{0, 0};
  std::int32_t owner = 0;  // the river's region
};

// (x, y, width, height).
struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Plain water of a random variant and sub-cell on every map cell of the
// rectangle, owned by `owner`; two draws per cell.
void fill_water(water_context::WaterContext& ctx, const Rect& rect, std::int32_t owner);

// False when the ground is taken (nothing changed) or when growing, shoring
// or widening the river failed (changes stay for the caller to undo).
bool build(water_context::WaterContext& ctx, const WaterfallRequest& request);

}  // namespace map::rmg::waterfall
