/*
 * Decodes a bitmap font held in memory into one RGBA bitmap per mapped 16-bit code point, then
 * answers lookup and width queries from that map. from_bytes checks the header and the total size
 * first, so the later table reads need no checks of their own. It then walks the whole code point
 * table, counting how many code points share each glyph number, and turns those counts into the
 * placeholder list. That list must stay ascending, because the queries that leave placeholders out
 * search it by bisection.
 */
#include "assets/fnt_file.h"

#include <algorithm>

#include <fmt/format.h>

#include "util/log.h"
#include "util/read_helpers.h"
#include "util/sha256.h"
#include "util/utf8.h"

namespace assets::fnt_file {
namespace {

constexpr std::string_view kLogTarget = "tilmark_assets::assets::fnt_file";

AssetError fnt_error(std::string detail) { return AssetError::parse("FNT", std::move(detail)); }

}  // namespace

std::expected<FntFile, AssetError> FntFile::from_bytes(std::span<const std::uint8_t> bytes) {
  using util::read_helpers::read_u32_le;
  const std::size_t length = bytes.size();
  // Covers the header and the whole table, 28 + 2 * 65536 = 131100 bytes, so the dereferenced
  // header reads and the table lookups below stay in bounds.
  if (length < kGlyphDataOffset) {
    return std::unexpected(fnt_error(fmt::format("file too small: {} < {}", length, kGlyphDataOffset)));
  }
  const std::uint32_t magic = *read_u32_le(bytes, 0);
  const std::uint32_t bytes_per_row = *read_u32_le(bytes, 8);
  const std::uint32_t bitmap_rows = *read_u32_le(bytes, 12);
  const std::uint32_t cell_height = *read_u32_le(bytes, 16);
  const std::uint32_t glyph_count = *read_u32_le(bytes, 20);
  const std::uint32_t stride = *read_u32_le(bytes, 24);
  if (magic != kMagic) {
    return std::unexpected(fnt_error(fmt::format("bad magic: 0x{:08X}, expected 0x{:08X}", magic, kMagic)));
  }
  if (stride == 0 || bitmap_rows == 0 || bytes_per_row == 0)
    return std::unexpected(fnt_error("zero-valued header field"));
  // With these limits the bitmap is at most 255 * 32 = 8160 bytes, so the 32-bit product below and
  // its + 1 cannot overflow.
  if (bitmap_rows > 255 || bytes_per_row > 32) {
    return std::unexpected(fnt_error(
        fmt::format("glyph bitmap of {} rows of {} bytes is past {} rows of {}", bitmap_rows, bytes_per_row, 255, 32)));
  }
  const std::uint32_t bitmap_bytes = bytes_per_row * bitmap_rows;
  // A record is one width byte followed by the bitmap, so a stride equal to bitmap_bytes is
  // already one byte short.
  if (stride <= bitmap_bytes) {
    return std::unexpected(fnt_error(fmt::format("glyph_stride {} holds less than its {} rows of {} bytes ({})", stride,
                                                 bitmap_rows, bytes_per_row, bitmap_bytes + 1)));
  }
  // A longer stride is accepted: records are located by the file's stride, and the surplus bytes
  // at the end of each one are not drawn.
  if (stride != bitmap_bytes + 1) {
    util::log::warn(kLogTarget, "FNT glyph_stride {} != expected {} (1 + {} × {}), using file value", stride,
                    bitmap_bytes + 1, bytes_per_row, bitmap_rows);
  }
  const std::span<const std::uint8_t> data = bytes.subspan(kGlyphDataOffset);
  if (data.size() < static_cast<std::uint64_t>(glyph_count) * stride) {
    return std::unexpected(
        fnt_error(fmt::format("file too small for {} glyphs of {} bytes: {}", glyph_count, stride, length)));
  }

  FntFile font;
  font.cell_height_ = cell_height;
  font.bitmap_rows_ = bitmap_rows;
  font.bytes_per_row_ = bytes_per_row;
  font.glyph_stride_ = stride;
  std::map<std::uint32_t, std::size_t> uses;
  std::uint64_t total = 0;
  // The counter is 32 bits wide because a 16-bit one would wrap after 0xFFFF and never end the
  // loop.
  for (std::uint32_t cp = 0; cp <= 0xFFFF; ++cp) {
    const std::uint32_t n =
        bytes[kHeaderSize + 2 * cp] | (static_cast<std::uint32_t>(bytes[kHeaderSize + 2 * cp + 1]) << 8);
    // Glyph numbers start at 1 and zero means unmapped. With a stride of 73, glyph 3 starts at 2 *
    // 73 = 146.
    if (n == 0) continue;
    const std::uint64_t start = static_cast<std::uint64_t>(n - 1) * stride;
    if (start > data.size() || data.size() - start < stride) continue;
    const auto record = data.subspan(static_cast<std::size_t>(start), stride);
    const std::uint32_t width = record[0];
    if (width == 0) continue;
    const std::uint64_t size = static_cast<std::uint64_t>(width) * 4 * bitmap_rows;
    // Tested before the allocation. Code points that share a glyph each get their own copy, so a
    // shared glyph counts towards the cap once per code point.
    if (total + size > kRgbaByteCap) {
      return std::unexpected(fnt_error(fmt::format("glyphs decode to more than {} bytes", kRgbaByteCap)));
    }
    total += size;
    FntGlyph glyph;
    glyph.glyph_number = n;
    glyph.width = width;
    glyph.rgba.assign(static_cast<std::size_t>(size), 0);
    for (std::uint32_t r = 0; r < bitmap_rows; ++r) {
      for (std::uint32_t c = 0; c < width; ++c) {
        // The leftmost pixel is the highest bit. With 3 bytes per row, column 10 of row 2 is in
        // byte 2 * 3 + 1 = 7 under mask 0x20.
        const std::uint32_t index = r * bytes_per_row + c / 8;
        // A width above 8 * bytes_per_row can push the index past the record on the last row; such
        // pixels stay transparent.
        if (index < stride - 1 && (record[1 + index] & (0x80u >> (c % 8))) != 0) {
          std::fill_n(glyph.rgba.begin() + (static_cast<std::size_t>(r) * width + c) * 4, 4, 255);
        }
      }
    }
    ++uses[n];
    font.glyphs_.emplace(static_cast<std::uint16_t>(cp), std::move(glyph));
  }
  // The map iterates by rising glyph number, which gives the order std::binary_search needs in
  // is_placeholder.
  for (const auto& [number, count] : uses) {
    if (count >= kPlaceholderUses) font.placeholder_glyphs_.push_back(number);
  }
  util::log::info(kLogTarget, "Parsed GAME.FNT: {} glyphs, cell_height={}, bitmap_rows={}, bytes_per_row={}",
                  font.glyphs_.size(), cell_height, bitmap_rows, bytes_per_row);
  font.source_identity_ = FntSourceIdentity{util::sha256::sha256_hex(bytes), length};
  return font;
}

// Makes a font without glyphs or source identity: lookups return null and text measures 0. For 20
// rows the stride is 3 * 20 + 1 = 61.
FntFile FntFile::blank(std::uint32_t cell_height, std::uint32_t bitmap_rows) {
  FntFile font;
  font.cell_height_ = cell_height;
  font.bitmap_rows_ = bitmap_rows;
  font.bytes_per_row_ = 3;
  font.glyph_stride_ = 3 * bitmap_rows + 1;
  return font;
}

bool FntFile::is_placeholder(std::uint32_t glyph_number) const {
  return std::binary_search(placeholder_glyphs_.begin(), placeholder_glyphs_.end(), glyph_number);
}

// The pointer refers into this font's map, so it must not be used after the font is gone.
const FntGlyph* FntFile::glyph(std::uint16_t codepoint) const {
  const auto it = glyphs_.find(codepoint);
  return it == glyphs_.end() ? nullptr : &it->second;
}

bool FntFile::draws(std::uint16_t codepoint) const {
  const FntGlyph* g = glyph(codepoint);
  return g != nullptr && !is_placeholder(g->glyph_number);
}

// Widths 5 and 7 give 5 + 7 + 1 = 13. Code points without a glyph add neither width nor gap, while
// placeholders count like other glyphs. The loop relies on next_code_point to advance the
// position.
std::uint32_t FntFile::text_width(std::string_view text) const {
  std::uint32_t sum = 0;
  std::uint32_t count = 0;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t cp = util::utf8::next_code_point(text, at);
    if (cp > 0xFFFF) continue;
    if (const FntGlyph* g = glyph(static_cast<std::uint16_t>(cp))) {
      sum += g->width;  // wraps at 32 bits
      ++count;
    }
  }
  // Without the zero case, count - 1 would wrap for text that has no glyphs.
  return count == 0 ? 0 : sum + (count - 1);
}

std::vector<std::pair<std::uint16_t, const FntGlyph*>> FntFile::drawn_codepoints() const {
  std::vector<std::pair<std::uint16_t, const FntGlyph*>> out;
  for (const auto& [cp, g] : glyphs_) {
    if (!is_placeholder(g.glyph_number)) out.emplace_back(cp, &g);
  }
  return out;
}

}  // namespace assets::fnt_file
