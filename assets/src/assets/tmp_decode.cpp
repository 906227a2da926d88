/*
 * Decodes one TMP tile cell into a colour plane and a depth plane of equal size. parse_tile_cell
 * reads the cell header, works out a canvas that holds both the tile's diamond and its optional
 * extra image, slices the stored planes out of the file and charges the caller's pixel budget
 * before allocating. unpack_diamond then spreads the packed diamond rows over the canvas, and
 * overlay_extra draws the extra image on top. Both shift by the same origin, which is zero or
 * negative and maps tile coordinates to canvas coordinates.
 */
#include "assets/tmp_decode.h"

#include <algorithm>
#include <limits>
#include <new>

#include <fmt/format.h>

#include "util/error.h"
#include "util/read_helpers.h"

namespace assets::tmp_decode {
namespace {

AssetError invalid(std::string reason) { return AssetError::InvalidTmpFile{std::move(reason)}; }

// The read result is dereferenced untested, so the four bytes at `at` must lie inside the span.
// Callers here read from a header slice that was already bounds-checked.
std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return *util::read_helpers::read_u32_le(b, at);
}
std::int32_t s32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(u32_at(b, at));
}

}  // namespace

// Start is relative to the cell, not to the file. Both sums are checked for overflow because start
// and length can come straight from stored fields. Cell 1000, start 100 and length 900 give the
// range 1100..2000, which a file of exactly 2000 bytes still satisfies.
std::expected<std::span<const std::uint8_t>, AssetError> checked_cell_slice(std::span<const std::uint8_t> file,
                                                                            std::size_t cell, std::string_view name,
                                                                            std::uint64_t start, std::uint64_t length) {
  std::uint64_t from = 0;
  std::uint64_t end = 0;
  if (__builtin_add_overflow(static_cast<std::uint64_t>(cell), start, &from) ||
      __builtin_add_overflow(from, length, &end)) {
    return std::unexpected(invalid(fmt::format("Stored {} range at {} with length {} overflows", name, from, length)));
  }
  if (end > file.size()) {
    return std::unexpected(
        invalid(fmt::format("Stored {} range {}..{} extends past file end {}", name, from, end, file.size())));
  }
  return file.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(length));
}

// A vector reports a size beyond its maximum as length_error and exhausted memory as bad_alloc;
// both become ordinary errors. The zero fill matters, since pixels outside the diamond and the
// extra image are never written.
std::expected<std::vector<std::uint8_t>, AssetError> zeroed_plane(std::uint64_t size, std::string_view name) {
  try {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    return std::unexpected(invalid(fmt::format("Decoded {} plane of {} bytes cannot be allocated", name, size)));
  } catch (const std::length_error&) {
    return std::unexpected(invalid(fmt::format("Decoded {} plane of {} bytes cannot be allocated", name, size)));
  }
}

// The source holds the diamond's rows back to back without padding; each is copied to its centred
// place in the plane. An error partway leaves the rows already copied in the plane, so the caller
// must discard it.
std::expected<void, AssetError> unpack_diamond(std::span<const std::uint8_t> source, std::span<std::uint8_t> plane,
                                               std::uint32_t canvas_width, std::uint32_t tile_width,
                                               std::uint32_t tile_height, std::int32_t origin_x,
                                               std::int32_t origin_y) {
  // The zero test comes first because the remainder would otherwise divide by zero.
  if (canvas_width == 0 || plane.size() % canvas_width != 0) {
    return std::unexpected(
        invalid(fmt::format("Decoded pixel buffer length {} does not match width {}", plane.size(), canvas_width)));
  }
  const std::uint64_t rows = plane.size() / canvas_width;
  std::uint64_t cursor = 0;
  std::uint64_t width = 4;
  // The next width is computed before `i` advances, so next_diamond_width gets the index of the
  // row just handled. parse_tile_cell walks the same sequence to size the source, and the two
  // loops must stay in step.
  for (std::uint64_t i = 0; i < tile_height; width = next_diamond_width(width, i, tile_height), ++i) {
    // An empty row takes no source bytes but still counts as a row of the tile.
    if (width == 0) continue;
    std::uint64_t end = 0;
    if (__builtin_add_overflow(cursor, width, &end)) return std::unexpected(invalid("Diamond source range overflow"));
    if (end > source.size()) {
      return std::unexpected(invalid(fmt::format("Diamond row {} needs {} bytes at offset {}, but plane is {} bytes", i,
                                                 width, cursor, source.size())));
    }
    // Columns of the diamond box: the row is centred; the canvas origin is 0 or negative.
    const std::int64_t row = static_cast<std::int64_t>(i) - origin_y;
    // In a 60-pixel-wide tile a 4-pixel row starts at column (60 - 4) / 2 = 28; an origin_x of -10
    // moves it to 38.
    const std::int64_t column =
        (static_cast<std::int64_t>(tile_width) - static_cast<std::int64_t>(width)) / 2 - origin_x;
    // The sign tests must come before the casts: column -2 plus width 4 would wrap round to 2 and
    // pass as in range.
    if (row < 0 || column < 0 || static_cast<std::uint64_t>(row) >= rows ||
        static_cast<std::uint64_t>(column) + width > canvas_width) {
      return std::unexpected(
          invalid(fmt::format("Diamond row {} falls outside decoded {}x{} buffer", i, canvas_width, rows)));
    }
    std::copy_n(source.data() + cursor, width,
                plane.data() + static_cast<std::size_t>(row) * canvas_width + static_cast<std::size_t>(column));
    cursor = end;
  }
  return {};
}

// Draws the extra image over the unpacked diamond. dx and dy place its top left corner relative to
// the tile, and subtracting the origin turns that into a canvas position: dx 5 with origin_x -10
// starts at column 15.
std::expected<void, AssetError> overlay_extra(std::span<std::uint8_t> color, std::span<std::uint8_t> depth,
                                              std::uint32_t canvas_width, std::span<const std::uint8_t> extra_color,
                                              std::span<const std::uint8_t> extra_depth, bool has_extra_depth,
                                              std::uint32_t extra_width, std::uint32_t extra_height, std::int64_t dx,
                                              std::int64_t dy, std::int32_t origin_x, std::int32_t origin_y) {
  if (canvas_width == 0 || color.size() != depth.size() || color.size() % canvas_width != 0) {
    return std::unexpected(invalid("Decoded color/depth buffers have inconsistent dimensions"));
  }
  const std::uint64_t rows = color.size() / canvas_width;
  // An extra image without area is a success that changes nothing, but only after the canvas
  // buffers have passed their check.
  if (extra_width == 0 || extra_height == 0) return {};
  const std::uint64_t extra_size = static_cast<std::uint64_t>(extra_width) * extra_height;
  if (extra_color.size() < extra_size || (has_extra_depth && extra_depth.size() < extra_size)) {
    return std::unexpected(invalid("Decoded color/depth buffers have inconsistent dimensions"));
  }
  for (std::uint64_t r = 0; r < extra_height; ++r) {
    for (std::uint64_t c = 0; c < extra_width; ++c) {
      const std::size_t source = static_cast<std::size_t>(r * extra_width + c);
      const std::uint8_t v = extra_color[source];
      // Index 0 is transparent: the diamond's colour and depth stay as they are, and the pixel's
      // position is not checked.
      if (v == 0) continue;
      const std::int64_t x = dx - origin_x + static_cast<std::int64_t>(c);
      const std::int64_t y = dy - origin_y + static_cast<std::int64_t>(r);
      if (x < 0 || y < 0 || static_cast<std::uint64_t>(x) >= canvas_width || static_cast<std::uint64_t>(y) >= rows) {
        return std::unexpected(
            invalid(fmt::format("Extra pixel ({},{}) falls outside decoded {}x{} buffer", c, r, canvas_width, rows)));
      }
      const std::size_t at = static_cast<std::size_t>(y) * canvas_width + static_cast<std::size_t>(x);
      color[at] = v;
      // Depth changes only where a colour was written, so the two planes stay matched pixel by
      // pixel.
      if (has_extra_depth) depth[at] = extra_depth[source];
    }
  }
  return {};
}

// `pixel_budget` is shared between calls and lowered by the canvas area of each cell. It is
// charged before the planes are allocated, so a cell that fails after that point has still used
// its share.
std::expected<TmpTile, AssetError> parse_tile_cell(std::span<const std::uint8_t> file, std::size_t offset,
                                                   std::uint32_t tile_width, std::uint32_t tile_height,
                                                   std::uint64_t& pixel_budget) {
  // Comparing the offset first keeps the subtraction from wrapping below zero.
  if (offset > file.size() || file.size() - offset < kCellHeaderSize) {
    return std::unexpected(
        invalid(fmt::format("Tile cell at offset {} extends past file end ({})", offset, file.size())));
  }
  const auto header = file.subspan(offset, kCellHeaderSize);
  const std::int32_t x = s32_at(header, 0);
  const std::int32_t y = s32_at(header, 4);
  const std::uint32_t extra_color_offset = u32_at(header, 8);
  const std::uint32_t depth_offset = u32_at(header, 12);
  const std::uint32_t extra_depth_offset = u32_at(header, 16);
  const std::int32_t extra_x = s32_at(header, 20);
  const std::int32_t extra_y = s32_at(header, 24);
  const std::uint32_t extra_width = u32_at(header, 28);
  const std::uint32_t extra_height = u32_at(header, 32);
  const std::uint32_t flags = u32_at(header, 36);
  // Flag values: 1 for an extra image, 2 for stored depth, 4 for damaged data. Flags of 3 mean an
  // extra image and depth for both images.
  const bool has_extra = (flags & 1) != 0;
  const bool has_depth = (flags & 2) != 0;

  TmpTile tile;
  tile.has_damaged_data = (flags & 4) != 0;
  tile.draw_x = x;
  tile.draw_y = y;
  tile.height_level = header[40];
  tile.land_type = header[41];
  tile.slope_type = header[42];
  tile.radar_left = {header[43], header[44], header[45]};
  tile.radar_right = {header[46], header[47], header[48]};

  std::int64_t dx = 0;
  std::int64_t dy = 0;
  std::int64_t left = 0;
  std::int64_t top = 0;
  // Without an extra image the canvas is the tile box itself, with its origin at 0,0.
  std::uint64_t canvas_width = tile_width;
  std::uint64_t canvas_height = tile_height;
  if (has_extra) {
    std::int32_t dx32 = 0;
    std::int32_t dy32 = 0;
    // Both positions are stored values, so their difference may not fit 32 bits, as with
    // 2000000000 and -2000000000; such a cell is refused.
    if (__builtin_sub_overflow(extra_x, x, &dx32)) {
      return std::unexpected(
          invalid(fmt::format("Extra X origin {} cannot be represented relative to stored tile X {}", extra_x, x)));
    }
    if (__builtin_sub_overflow(extra_y, y, &dy32)) {
      return std::unexpected(
          invalid(fmt::format("Extra Y origin {} cannot be represented relative to stored tile Y {}", extra_y, y)));
    }
    dx = dx32;
    dy = dy32;
    // The canvas is the smallest box around the tile and the extra image. For a 60x30 tile with a
    // 40x50 extra image at dx 10, dy -30: left 0, top -30, right 60, bottom 30, so the canvas is
    // 60x60 with origin 0,-30.
    left = std::min<std::int64_t>(dx, 0);
    top = std::min<std::int64_t>(dy, 0);
    const std::int64_t right = std::max<std::int64_t>(tile_width, dx + extra_width);
    const std::int64_t bottom = std::max<std::int64_t>(tile_height, dy + extra_height);
    if (right - left > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(
          invalid(fmt::format("Tile plus extra X bounds [{}, {}) do not fit a decoded image", left, right)));
    }
    if (bottom - top > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(
          invalid(fmt::format("Tile plus extra Y bounds [{}, {}) do not fit a decoded image", top, bottom)));
    }
    canvas_width = static_cast<std::uint64_t>(right - left);
    canvas_height = static_cast<std::uint64_t>(bottom - top);
    // This side limit applies only to cells with an extra image; a plain tile is limited by the
    // byte budgets below.
    if (canvas_width > kMaxExtraCanvasSide || canvas_height > kMaxExtraCanvasSide) {
      return std::unexpected(invalid(fmt::format(
          "Decoded tile dimensions {}x{} exceed {} px a side: the extra image's origin is nowhere near its tile",
          canvas_width, canvas_height, kMaxExtraCanvasSide)));
    }
    tile.extra_y_delta = dy32;
  }
  // No value is lost in the cast: left and top are 0 or a negative 32-bit difference.
  tile.origin_x = static_cast<std::int32_t>(left);
  tile.origin_y = static_cast<std::int32_t>(top);

  if (tile_height < 2) {
    return std::unexpected(invalid(fmt::format("Tile height {} cannot contain a TMP diamond", tile_height)));
  }
  std::uint64_t diamond_size = 0;
  std::uint64_t width = 4;
  // Adds up the row widths to get the stored size of one diamond plane; rows of 4, 8 and 4 would
  // take 16 bytes. Testing the budget inside the loop stops an oversized tile early.
  for (std::uint64_t i = 0; i < tile_height; width = next_diamond_width(width, i, tile_height), ++i) {
    if (width > tile_width) {
      return std::unexpected(
          invalid(fmt::format("Diamond row {} width {} exceeds tile width {}", i, width, tile_width)));
    }
    diamond_size += width;
    if (diamond_size > kTileByteBudget) {
      return std::unexpected(
          invalid(fmt::format("Tile {}x{} exceeds the {}-byte tile budget", tile_width, tile_height, kTileByteBudget)));
    }
  }

  // The diamond's colour has no stored offset: it follows the cell header directly. The other
  // planes are found through offsets in the header.
  TILMARK_TRY(const auto diamond_color,
              checked_cell_slice(file, offset, "diamond color", kCellHeaderSize, diamond_size));
  std::span<const std::uint8_t> diamond_depth;
  if (has_depth) {
    TILMARK_TRY(diamond_depth, checked_cell_slice(file, offset, "diamond depth", depth_offset, diamond_size));
  }
  std::span<const std::uint8_t> extra_color;
  std::span<const std::uint8_t> extra_depth;
  // Two 32-bit sides cannot overflow 64 bits. Without the extra flag the value goes unused.
  const std::uint64_t extra_size = static_cast<std::uint64_t>(extra_width) * extra_height;
  if (has_extra) {
    TILMARK_TRY(extra_color, checked_cell_slice(file, offset, "extra color", extra_color_offset, extra_size));
    if (has_depth) {
      TILMARK_TRY(extra_depth, checked_cell_slice(file, offset, "extra depth", extra_depth_offset, extra_size));
    }
  }

  // The canvas needs its own limit, since a small extra image far from its tile can span a large
  // box. The stored ranges were checked first, so a truncated cell fails without being charged.
  const std::uint64_t canvas = canvas_width * canvas_height;
  if (canvas > kTileByteBudget) {
    return std::unexpected(invalid(fmt::format("Decoded tile dimensions {}x{} exceed the {}-byte tile budget",
                                               canvas_width, canvas_height, kTileByteBudget)));
  }
  if (canvas > pixel_budget) {
    return std::unexpected(
        invalid(fmt::format("Decoded cells exceed the {}-pixel template budget", kTemplatePixelBudget)));
  }
  pixel_budget -= canvas;

  TILMARK_TRY(tile.color, zeroed_plane(canvas, "color"));
  // The depth plane exists even when none is stored and then stays zero; overlay_extra insists on
  // two planes of equal size.
  TILMARK_TRY(tile.depth, zeroed_plane(canvas, "depth"));
  tile.width = static_cast<std::uint32_t>(canvas_width);
  tile.height = static_cast<std::uint32_t>(canvas_height);
  const auto cw = static_cast<std::uint32_t>(canvas_width);
  TILMARK_TRY_VOID(
      unpack_diamond(diamond_color, tile.color, cw, tile_width, tile_height, tile.origin_x, tile.origin_y));
  if (has_depth) {
    TILMARK_TRY_VOID(
        unpack_diamond(diamond_depth, tile.depth, cw, tile_width, tile_height, tile.origin_x, tile.origin_y));
  }
  // Must follow the diamond unpacking, which copies whole rows and would overwrite the extra
  // pixels.
  if (has_extra) {
    TILMARK_TRY_VOID(overlay_extra(tile.color, tile.depth, cw, extra_color, extra_depth, has_depth, extra_width,
                                   extra_height, dx, dy, tile.origin_x, tile.origin_y));
  }
  return tile;
}

}  // namespace assets::tmp_decode
