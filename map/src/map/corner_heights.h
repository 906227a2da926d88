#pragma once

// Terrain height edited at its corners: a window of the map lifted into a
// square grid of corner heights (15 to a level), corners raised or lowered a
// level at a time with every pair of neighbouring corners kept at most one
// level apart, and the result turned back into one flat or slope tile per
// changed cell.
//
// A cell (x, y) has the corners (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1),
// in this order everywhere, named by the mask bits 1, 2, 4 and 8.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace map::corner_heights {

inline constexpr std::int32_t kLevelHeight = 15;

// Per slope type 0 to 18, the height offsets of a cell's four corners.
extern const std::array<std::array<std::int32_t, 4>, 19> kSlopeCorners;

struct CornerCell {
  std::int32_t level = 0;
  std::uint8_t slope_row = 0;  // the slope type capped to the corner table by the host's rule
};

// The cells a corner grid reads and writes, on the world's live grid or the
// random map generator's map.
class CornerCells {
 public:
  virtual ~CornerCells() = default;
  // None where the map has no such cell.
  virtual std::optional<CornerCell> cell(std::int32_t x, std::int32_t y) = 0;
  // Whether the cell's corners may move.
  virtual bool editable(std::int32_t x, std::int32_t y) = 0;
};

// The live grid's cap: 19 reads as 17, 20 and above as 18.
constexpr std::uint8_t live_slope_row(std::uint8_t slope) {
  if (slope == 19) return 17;
  return slope > 18 ? 18 : slope;
}
// The generator's cap: above 18 reads as 18.
constexpr std::uint8_t generator_slope_row(std::uint8_t slope) { return slope > 18 ? 18 : slope; }

struct Corner {
  std::int32_t height = 0;
  bool locked = false;   // may not move
  bool touched = false;  // written by an adjustment
  friend bool operator==(Corner, Corner) = default;
};

struct FinalCell {
  bool matched = false;  // only x, y and level mean anything otherwise
  std::uint8_t slope = 0;
  std::int32_t tile = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t level = 0;  // the lowest corner height / 15, truncating
  friend bool operator==(FinalCell, FinalCell) = default;
};

struct CornerGrid {
  std::vector<Corner> corners;  // row-major, size x size
  std::int32_t origin_x = 0;    // map coordinates of corner 0
  std::int32_t origin_y = 0;
  std::int32_t min_height = 0;  // adjustments stay inside this range
  std::int32_t max_height = 0;
  std::int32_t size = 0;

  static CornerGrid build(CornerCells& host, std::int32_t origin_x, std::int32_t origin_y, std::int32_t size,
                          std::int32_t min_height, std::int32_t max_height);

  // One flat or slope tile for each visited cell with a touched corner that
  // spans at most one level and is editable, in visiting order.
  std::vector<FinalCell> finalize(CornerCells& host, std::span<const std::pair<std::int32_t, std::int32_t>> cells,
                                  std::int32_t clear_tile, std::int32_t ramp_base) const;

  // Delta 1 raises, any other value lowers, the masked corners of cell
  // (x, y) and whatever must follow them. A failure undoes every write, the
  // whole corner or (restore_whole false) its height only.
  bool adjust(std::int32_t delta, std::int32_t x, std::int32_t y, std::uint8_t mask, bool restore_whole);
  bool apply_or_discard(std::int32_t delta, std::int32_t x, std::int32_t y, std::uint8_t mask) {
    return adjust(delta, x, y, mask, true);
  }

  // The unlocked corners of cell (x, y) that an adjustment in the direction
  // (<= 0 lowers) should move.
  std::uint8_t pick_mask(std::int32_t x, std::int32_t y, std::int32_t direction) const;

  std::array<std::size_t, 4> cell_corners(std::int32_t x, std::int32_t y) const;
  std::array<std::int32_t, 4> cell_heights(std::int32_t x, std::int32_t y) const;
  std::size_t idx(std::int32_t column, std::int32_t row) const;
  // Editable: the lowest corner / 15. Otherwise the host cell's level, 0
  // without one.
  std::int32_t current_level(CornerCells& host, std::int32_t x, std::int32_t y) const;
};

}  // namespace map::corner_heights
