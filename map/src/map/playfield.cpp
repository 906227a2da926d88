/*
 * Converts between map cells and playfield columns and rows, and tests whether cells lie inside
 * the playfield or the Size diamond. The work runs on two diagonals of a cell, s = x + y, which
 * grows down the playfield, and d = x - y, which grows to the right. PlayfieldBounds supplies the
 * limits for the containment tests and the offsets for the conversions. Sums are formed in 64 bits
 * and then cut to 32 or 16.
 */
#include "map/playfield.h"

#include <algorithm>

namespace map::playfield {

namespace {

// The engine's 32-bit registers: every sum wraps.
std::int32_t w32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

std::int16_t w16(std::int64_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(value)));
}

// Rounds down where plain division rounds toward zero: -3 gives -2, not -1. The cell conversions
// need this to stay exact for negative diagonals.
std::int64_t floor_div2(std::int64_t value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

// s = x + y and d = x - y of a packed cell.
std::int32_t sum_of(PackedCell cell) { return std::int32_t{cell.first} + std::int32_t{cell.second}; }
std::int32_t difference_of(PackedCell cell) { return std::int32_t{cell.first} - std::int32_t{cell.second}; }

// s_base moves the limits on s, while those on d keep b.base. With base 100, both offsets 2, width
// 96 and height 92, a cell is inside when 104 < s <= 290 and -96 < d < 96. Only the upper s limit
// is inclusive.
bool contains_with_base(const PlayfieldBounds& b, std::int32_t s_base, PackedCell cell) {
  const std::int32_t s = sum_of(cell);
  const std::int32_t d = difference_of(cell);
  const std::int32_t s_low = w32(std::int64_t{s_base} + 2 * std::int64_t{b.off_100});
  const std::int32_t s_high = w32(std::int64_t{s_base} + 2 * (std::int64_t{b.off_100} + b.off_108) + 2);
  const std::int32_t d_low = w32(2 * std::int64_t{b.off_fc} - b.base);
  const std::int32_t d_high = w32(2 * (std::int64_t{b.off_fc} + b.off_104) - b.base);
  return s_low < s && s <= s_high && d_low < d && d < d_high;
}

// The two halves of f add up to f, so x + y = base + f. With base 100 and both offsets 2, column
// 10, row 5 gives e = 12, f = 7 and cell (16, 91).
PackedCell local_to_cell(const PlayfieldBounds& b, std::int64_t column, std::int64_t row) {
  const std::int64_t e = w32(std::int64_t{b.off_fc} + column);
  const std::int64_t f = w32(std::int64_t{b.off_100} + row);
  return {w16(e + floor_div2(f + 1)), w16(std::int64_t{b.base} - e + floor_div2(f))};
}

}  // namespace

PlayfieldBounds PlayfieldBounds::from_raw_local_size(std::int32_t size_width, std::int32_t size_height,
                                                     const util::rect::Rect& local_size) {
  const util::rect::Rect clipped = util::rect::clip_rect(local_size, util::rect::Rect{0, 0, size_width, size_height});
  PlayfieldBounds bounds;
  bounds.base = size_width;
  bounds.off_fc = std::max(clipped.x, 2);
  bounds.off_100 = std::max(clipped.y, 2);
  // Uses the left edge already raised to 2: a full LocalSize on a 100 x 80 Size gives width 96 and
  // height 72.
  bounds.off_104 = std::min(clipped.width, w32(std::int64_t{size_width} - bounds.off_fc - 2));
  bounds.off_108 = std::min(clipped.height, w32(std::int64_t{size_height} - bounds.off_100 - 6));
  return bounds;
}

// With base 100, off_100 2 and level 3 the threshold is 111, so a sloped cell at s = 110 gets 4
// and one at s = 111 gets 3.
std::int32_t PlayfieldBounds::slope_adjusted_height(std::int32_t s, std::int8_t level, std::uint8_t slope_type) const {
  const std::int32_t threshold = w32(std::int64_t{base} + level + 2 * std::int64_t{off_100} + 4);
  if (slope_type != 0 && s < threshold) return std::int32_t{level} + 1;
  return level;
}

bool PlayfieldBounds::contains_geometry_packed(PackedCell cell) const { return contains_with_base(*this, base, cell); }

bool PlayfieldBounds::contains_height_aware_packed(PackedCell cell, std::int8_t level, std::uint8_t slope_type) const {
  // The lift raises both s limits. In the example of base 100, off_100 2 and level 3, a flat cell
  // at s = 108 is inside (limit 107), but a sloped one is not (limit 108).
  const std::int32_t lifted = w32(std::int64_t{base} + slope_adjusted_height(sum_of(cell), level, slope_type));
  return contains_with_base(*this, lifted, cell);
}

LocalPoint cell_to_local_point(const PlayfieldBounds& b, PackedCell cell) {
  const std::int64_t half_base = b.base / 2;
  // Makes up for the half lost in base / 2 when the base is odd: with base 101 and both offsets 2,
  // cell (15, 92) has d = -77 and lands on column 10; without it, on 9.
  const std::int64_t odd = b.base & 1;
  const std::int32_t column = w32(half_base - b.off_fc + floor_div2(std::int64_t{difference_of(cell)} + odd));
  const std::int32_t row = w32(std::int64_t{sum_of(cell)} - b.base - b.off_100);
  return {column, row};
}

PackedCell cell_to_local_packed(const PlayfieldBounds& bounds, PackedCell cell) {
  const LocalPoint local = cell_to_local_point(bounds, cell);
  return {w16(local.first), w16(local.second)};
}

PackedCell local_to_packed_cell(const PlayfieldBounds& bounds, std::int32_t column, std::int32_t row) {
  return local_to_cell(bounds, column, row);
}

PackedCell playfield_edge_cell(const PlayfieldBounds& b, PackedCell cell, std::int32_t inset) {
  auto [column, row] = cell_to_local_point(b, cell);
  const std::int64_t half_width = b.off_104 / 2;
  const std::int64_t half_height = b.off_108 / 2;
  std::int64_t c = column;
  std::int64_t r = row;
  const std::int64_t column_gap = c >= half_width ? c - half_width : half_width - c;
  const std::int64_t row_gap = r >= half_height ? r - half_height : half_height - r;
  // On a tie the row moves, and a cell exactly on the centre line goes to the right or bottom
  // edge. With a 96 x 72 playfield and inset 1, local (40, 5) has gaps 8 and 31, so its column
  // becomes 1.
  if (column_gap < row_gap) {
    c = c < half_width ? inset : w32(std::int64_t{b.off_104} - inset);
  } else {
    r = r < half_height ? inset : w32(std::int64_t{b.off_108} - inset);
  }
  return local_to_cell(b, c, r);
}

bool size_diamond_contains(std::int32_t size_width, std::int32_t size_height, PackedCell cell) {
  const std::int32_t s = sum_of(cell);
  const std::int32_t d = difference_of(cell);
  return size_width < s && s <= w32(std::int64_t{size_width} + 2 * std::int64_t{size_height}) && d < size_width &&
         -d < size_width;
}

std::array<std::pair<std::int32_t, std::int32_t>, 4> rect_playfield_corners(std::int16_t x, std::int16_t y,
                                                                            std::int32_t width, std::int32_t height) {
  const std::int32_t left = x;
  const std::int32_t top = y;
  // The far edges can wrap: x = 32767 with width 2 gives right = -32768.
  const std::int32_t right = w16(std::int64_t{x} + width - 1);
  const std::int32_t bottom = w16(std::int64_t{y} + height - 1);
  return {{{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
}

std::int16_t lepton_to_packed_cell_component(std::int32_t lepton) { return w16(lepton / 256); }

}  // namespace map::playfield
