#pragma once

// The cell decoder of TMP terrain templates: a diamond of colour (and depth)
// rows behind a 52-byte header, optionally joined by an "extra" rectangle,
// decoded onto a canvas that covers both.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "assets/error.h"

namespace assets::tmp_decode {

inline constexpr std::size_t kCellHeaderSize = 52;
// Largest side of a canvas joined by an extra image.
inline constexpr std::uint64_t kMaxExtraCanvasSide = 2048;
// Largest diamond and largest canvas, in bytes of one plane.
inline constexpr std::uint64_t kTileByteBudget = 67108864;
// Canvas pixels one template may decode to, over all its cells: cells that
// share one offset cannot multiply memory past it. Retail templates decode
// to well under a million pixels.
inline constexpr std::uint64_t kTemplatePixelBudget = 16777216;

struct TmpTile {
  std::vector<std::uint8_t> color;  // width × height, row-major
  std::vector<std::uint8_t> depth;  // same size
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t extra_y_delta = 0;
  std::int32_t draw_x = 0;  // the cell's drawing offsets from its header
  std::int32_t draw_y = 0;
  std::int32_t origin_x = 0;  // canvas top-left relative to the diamond box, 0 or negative
  std::int32_t origin_y = 0;
  bool has_damaged_data = false;
  std::uint8_t height_level = 0;
  std::uint8_t land_type = 0;
  std::uint8_t slope_type = 0;
  std::array<std::uint8_t, 3> radar_left{};
  std::array<std::uint8_t, 3> radar_right{};
};

// Width of diamond row `row`: 4 at row 0, growing by 4 while row < TH / 2 - 1,
// then shrinking by 4 down to 0. `next_width` steps from one row to the next.
inline std::uint64_t next_diamond_width(std::uint64_t width, std::uint64_t row, std::uint32_t tile_height) {
  if (row < tile_height / 2 - 1) return width + 4;
  return width >= 4 ? width - 4 : 0;
}

// Decodes the cell whose header is at `offset`. `pixel_budget` is what is
// left of the file's canvas budget; the cell's canvas is taken from it.
std::expected<TmpTile, AssetError> parse_tile_cell(std::span<const std::uint8_t> file, std::size_t offset,
                                                   std::uint32_t tile_width, std::uint32_t tile_height,
                                                   std::uint64_t& pixel_budget);

// The stored range [cell + start, cell + start + length) of the file; errors
// name the absolute offsets.
std::expected<std::span<const std::uint8_t>, AssetError> checked_cell_slice(std::span<const std::uint8_t> file,
                                                                            std::size_t cell, std::string_view name,
                                                                            std::uint64_t start, std::uint64_t length);

// A zero-filled plane; `name` is "color" or "depth".
std::expected<std::vector<std::uint8_t>, AssetError> zeroed_plane(std::uint64_t size, std::string_view name);

// Diamond rows into a plane of width `canvas_width`, placed by the origin.
std::expected<void, AssetError> unpack_diamond(std::span<const std::uint8_t> source, std::span<std::uint8_t> plane,
                                               std::uint32_t canvas_width, std::uint32_t tile_width,
                                               std::uint32_t tile_height, std::int32_t origin_x, std::int32_t origin_y);

// The extra rectangle (dx, dy from the diamond box) onto the planes; colour
// 0 is see-through. Without extra depth the depth plane keeps its bytes.
std::expected<void, AssetError> overlay_extra(std::span<std::uint8_t> color, std::span<std::uint8_t> depth,
                                              std::uint32_t canvas_width, std::span<const std::uint8_t> extra_color,
                                              std::span<const std::uint8_t> extra_depth, bool has_extra_depth,
                                              std::uint32_t extra_width, std::uint32_t extra_height, std::int64_t dx,
                                              std::int64_t dy, std::int32_t origin_x, std::int32_t origin_y);

}  // namespace assets::tmp_decode
