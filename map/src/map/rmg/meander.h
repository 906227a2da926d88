#pragma once

// The growth operations lakes, rivers and waterfall steps share: a water
// body widened ring by ring into untouched clear ground, and a winding arm
// grown out of a body along a heading that drifts at random.

#include <cstdint>
#include <utility>

namespace map::rmg::water_context {
struct WaterContext;
}

namespace map::rmg::meander {

// The cells x <= cx < x + width, y <= cy < y + height.
struct CellBox {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool contains(std::int32_t cx, std::int32_t cy) const {
    return x <= cx && cx < x + width && y <= cy && cy < y + height;
  }
};

struct MeanderArm {
  std::int32_t owner = 0;  // the body the arm grows from and writes
  float weight = 0.0f;     // with the body's border size, how many cells the arm takes
  CellBox box;
  std::pair<std::int32_t, std::int32_t> start{0, 0};      // directions are measured from here
  std::pair<std::int32_t, std::int32_t> size_hint{0, 0};  // the queue holds max(2 w h, 100)
  bool drain = false;                                     // claim every cell still queued after the growth
};

// A jitter in [0, 2) from the word plus the angle weighted 1.5, as single bits
// read back as a float.
float frontier_cost(std::uint32_t word, double angle);

// The angle in [0, pi] between the direction from (x2, y2) to (x1, y1) and the
// heading (0 along +x, pi/2 along -y).
double angle_off_heading(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, double heading);

// Widens body `id` by `rings` rings of eight neighbours inside `box`; false
// when a ring meets anything but untouched clear ground (with `absorb`, the
// cells of body id - 1 are taken too and clear ones get `level`).
bool dilate_chained(water_context::WaterContext& ctx, std::int32_t id, std::int32_t rings, bool absorb,
                    std::uint8_t level, const CellBox& box);

// Grows the arm; false when it touched a foreign body.
bool grow_meander_arm(water_context::WaterContext& ctx, const MeanderArm& arm);

}  // namespace map::rmg::meander
