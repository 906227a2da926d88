#pragma once

// The playfield of a map: the visible LocalSize rectangle, which on the
// isometric cell grid is a rotated rectangle, and the map's Size diamond.
// Sums and bounds are taken in the engine's 32-bit arithmetic, wrapping.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "map/cell_grid.h"
#include "util/rect.h"

namespace map::playfield {

using cell_grid::PackedCell;
using LocalPoint = std::pair<std::int32_t, std::int32_t>;

struct PlayfieldBounds {
  std::int32_t base = 0;     // the Size width, the diamond's base
  std::int32_t off_fc = 0;   // left edge, in playfield columns
  std::int32_t off_100 = 0;  // top edge, in playfield rows
  std::int32_t off_104 = 0;  // width, in columns
  std::int32_t off_108 = 0;  // height, in rows

  // LocalSize clipped to the Size rectangle, its left and top edges kept at
  // least 2 cells in, its width and height kept 2 and 6 cells short of the
  // far edges.
  static PlayfieldBounds from_raw_local_size(std::int32_t size_width, std::int32_t size_height,
                                             const util::rect::Rect& local_size);

  // The level, or the level + 1 for a sloped cell whose x + y (s) lies above
  // the playfield's top edge as lifted by the level.
  std::int32_t slope_adjusted_height(std::int32_t s, std::int8_t level, std::uint8_t slope_type) const;
  bool contains_geometry_packed(PackedCell cell) const;
  // As contains_geometry_packed with the base raised by the slope-adjusted
  // height in the bounds on x + y only.
  bool contains_height_aware_packed(PackedCell cell, std::int8_t level, std::uint8_t slope_type) const;

  friend bool operator==(const PlayfieldBounds&, const PlayfieldBounds&) = default;

  static constexpr std::string_view kSavedName = "PlayfieldBounds";
  template <class V>
  void fields(V& v) {
    v.field("base", base);
    v.field("off_fc", off_fc);
    v.field("off_100", off_100);
    v.field("off_104", off_104);
    v.field("off_108", off_108);
  }
};

// The playfield column and row of a cell; column 0, row 0 is the top-left
// corner of the playfield.
LocalPoint cell_to_local_point(const PlayfieldBounds& bounds, PackedCell cell);
// cell_to_local_point with each value cut to 16 bits.
PackedCell cell_to_local_packed(const PlayfieldBounds& bounds, PackedCell cell);
// The inverse of cell_to_local_point, cut to 16 bits.
PackedCell local_to_packed_cell(const PlayfieldBounds& bounds, std::int32_t column, std::int32_t row);
// The cell moved onto the nearer playfield edge, `inset` cells in: the
// column moves when the cell is farther from the centre row than from the
// centre column, otherwise the row.
PackedCell playfield_edge_cell(const PlayfieldBounds& bounds, PackedCell cell, std::int32_t inset);
// Inside the diamond of a map's Size: W < x + y <= W + 2H, |x - y| < W.
bool size_diamond_contains(std::int32_t size_width, std::int32_t size_height, PackedCell cell);
// (x, y), (x + w - 1, y), (x, y + h - 1), (x + w - 1, y + h - 1), each cut to
// 16 bits and widened again.
std::array<std::pair<std::int32_t, std::int32_t>, 4> rect_playfield_corners(std::int16_t x, std::int16_t y,
                                                                            std::int32_t width, std::int32_t height);
// Leptons to a cell component: divided by 256 toward zero, cut to 16 bits.
std::int16_t lepton_to_packed_cell_component(std::int32_t lepton);

}  // namespace map::playfield
