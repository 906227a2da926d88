/*
 * Turns the bytes of a terrain template into a list of decoded cells and colours them on request.
 * from_bytes checks the header and the offset table, then hands each nonzero offset to
 * parse_tile_cell, passing one pixel budget through all the calls. tile_to_rgba works on that
 * result alone and uses the stored tile size to find the diamond inside a cell's canvas.
 * pristine_header_fields_from_bytes is a separate path over the raw bytes that decodes no pixels
 * and checks fewer of the sizes.
 */
#include "assets/tmp_file.h"

#include <algorithm>

#include <fmt/format.h>

#include "util/error.h"
#include "util/read_helpers.h"

namespace assets::tmp_file {
namespace {

AssetError invalid(std::string reason) { return AssetError::InvalidTmpFile{std::move(reason)}; }

// Dereferences the read without testing it, so the caller must already have shown that four bytes
// exist at `at`.
std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return *util::read_helpers::read_u32_le(b, at);
}

}  // namespace

std::expected<TmpFile, AssetError> TmpFile::from_bytes(std::span<const std::uint8_t> bytes) {
  const std::size_t length = bytes.size();
  if (length < kTemplateHeaderSize) {
    return std::unexpected(
        invalid(fmt::format("File too small for header: {} bytes (need {})", length, kTemplateHeaderSize)));
  }
  const std::uint32_t w = u32_at(bytes, 0);
  const std::uint32_t h = u32_at(bytes, 4);
  const std::uint32_t tw = u32_at(bytes, 8);
  const std::uint32_t th = u32_at(bytes, 12);
  // Both products are 64-bit and cannot overflow. A 257x1 template gives 257 against 1 and fails
  // here, while 256x0 gives 0 both ways and is left for the next test.
  const std::uint64_t raw_count = static_cast<std::uint64_t>(w) * h;
  const std::uint64_t low_count = static_cast<std::uint64_t>(w % 256) * (h % 256);
  if (raw_count != low_count) {
    return std::unexpected(invalid(
        fmt::format("Raw template cell count {} disagrees with low-byte count {} (raw dimensions {}x{}, decoded {}x{})",
                    raw_count, low_count, w, h, w % 256, h % 256)));
  }
  if (w >= 256 || h >= 256) {
    return std::unexpected(invalid(fmt::format("Template dimensions contain nonzero high bytes: {}x{}", w, h)));
  }
  if (w == 0 || h == 0) return std::unexpected(invalid(fmt::format("Template dimensions are zero: {}x{}", w, h)));
  // next_diamond_width computes TH / 2 - 1 unsigned, which would wrap for a height below 2; 4 is
  // the width of the first diamond row.
  if (th < 2 || tw < 4) {
    return std::unexpected(invalid(fmt::format("Tile dimensions too small: {}x{} (min {}x2)", tw, th, 4)));
  }
  const std::uint64_t cells = raw_count;
  // Once this holds, every table read in the loop is in range. With both sides below 256 there are
  // at most 65025 cells to reserve.
  if ((length - kTemplateHeaderSize) / 4 < cells) {
    return std::unexpected(invalid(fmt::format("File too small for offset table: {} bytes (need {} for {} cells)",
                                               length, cells * 4 + kTemplateHeaderSize, cells)));
  }

  TmpFile file;
  file.template_width = w;
  file.template_height = h;
  file.tile_width = tw;
  file.tile_height = th;
  file.tiles.reserve(static_cast<std::size_t>(cells));
  std::uint64_t budget = tmp_decode::kTemplatePixelBudget;
  for (std::size_t i = 0; i < cells; ++i) {
    const std::uint32_t offset = u32_at(bytes, kTemplateHeaderSize + 4 * i);
    // An empty cell still takes a slot, so that an index into `tiles` stays the index in the
    // offset table.
    if (offset == 0) {
      file.tiles.emplace_back(std::nullopt);
      continue;
    }
    TILMARK_TRY(TmpTile tile, tmp_decode::parse_tile_cell(bytes, offset, tw, th, budget));
    file.tiles.emplace_back(std::move(tile));
  }
  return file;
}

std::expected<std::vector<std::uint8_t>, AssetError> TmpFile::tile_to_rgba(std::size_t index,
                                                                           const pal_file::Palette& palette) const {
  const std::uint64_t count = static_cast<std::uint64_t>(template_width) * template_height;
  if (index >= count || index >= tiles.size()) {
    return std::unexpected(AssetError(AssetError::TmpTileOutOfRange{index, count}));
  }
  if (!tiles[index]) return std::unexpected(invalid(fmt::format("Tile {} is an empty cell", index)));
  const TmpTile& tile = *tiles[index];
  const std::int64_t tw = tile_width;
  const std::int64_t th = tile_height;
  // Sized by the cell's own canvas, which can be larger than the tile when an extra image widens
  // it.
  std::vector<std::uint8_t> rgba(tile.color.size() * 4);
  std::uint8_t* out = rgba.data();
  for (std::size_t n = 0; n < tile.color.size(); ++n, out += 4) {
    const std::uint8_t v = tile.color[n];
    const pal_file::Color c = palette.color(v);
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    std::uint8_t alpha = 255;
    // Other indices stay opaque wherever they lie, so pixels of an extra image outside the diamond
    // remain visible.
    if (v == 0) {
      // Index 0 is an opaque colour inside the diamond, see-through outside it.
      const std::int64_t col = static_cast<std::int64_t>(n % tile.width) + tile.origin_x;
      // Adding the origin turns a canvas position into one in the diamond box: with origin_y -10,
      // canvas row 10 is diamond row 0.
      const std::int64_t row = static_cast<std::int64_t>(n / tile.width) + tile.origin_y;
      alpha = 0;
      if (row >= 0 && row < th && col >= 0 && col < tw) {
        // Gives the row width directly instead of stepping with next_diamond_width. For a 48x24
        // tile, row 0 is 4 wide from column 22, row 11 is the full 48 from column 0, and row 23
        // has width 0 and so no opaque pixel.
        const std::int64_t mask = 4 * std::min(row + 1, th - 1 - row);
        const std::int64_t start = (tw - mask) / 2;
        if (mask > 0 && col >= start && col < start + mask) alpha = 255;
      }
    }
    out[3] = alpha;
  }
  return rgba;
}

// One bad cell fails the whole call, and every failure gives the same message. The tile width is
// not looked at.
std::expected<std::vector<std::pair<std::int32_t, bool>>, AssetError> TmpFile::pristine_header_fields_from_bytes(
    std::span<const std::uint8_t> bytes) {
  auto failure = [] { return std::unexpected(invalid("Invalid TMP header/offset table for native draw dimensions")); };
  if (bytes.size() < kTemplateHeaderSize) return failure();
  const std::uint32_t w = u32_at(bytes, 0);
  const std::uint32_t h = u32_at(bytes, 4);
  const std::uint32_t th = u32_at(bytes, 12);
  if (w < 1 || w > 255 || h < 1 || h > 255) return failure();
  const std::size_t cells = static_cast<std::size_t>(w) * h;
  if ((bytes.size() - kTemplateHeaderSize) / 4 < cells) return failure();
  std::vector<std::pair<std::int32_t, bool>> out;
  out.reserve(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    const std::uint32_t offset = u32_at(bytes, kTemplateHeaderSize + 4 * i);
    if (offset == 0) {
      out.emplace_back(static_cast<std::int32_t>(th), false);
      continue;
    }
    // The offset is compared first so that the subtraction cannot wrap. A whole header covers the
    // reads below, the last of which ends at byte 40.
    if (offset > bytes.size() || bytes.size() - offset < tmp_decode::kCellHeaderSize) return failure();
    const std::uint32_t y = u32_at(bytes, offset + 4);
    const std::uint32_t extra_y = u32_at(bytes, offset + 24);
    const std::uint32_t flags = u32_at(bytes, offset + 36);
    const bool damaged = (flags & 4) != 0;
    // 32-bit wrapping: TH + (y - extra y), the tile height less the extra y delta.
    const std::uint32_t draw = (flags & 1) != 0 ? th + (y - extra_y) : th;
    // The wrapped sum is read back as signed: TH 24 with y 0 and extra y 40 wraps to 4294967280
    // and comes out as -16.
    out.emplace_back(static_cast<std::int32_t>(draw), damaged);
  }
  return out;
}

}  // namespace assets::tmp_file
