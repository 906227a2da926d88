#pragma once

// The retail bitmap font (GAME.FNT): one bit per pixel, indexed by 16-bit
// code point. Every drawable code point gets a ready RGBA bitmap; glyphs the
// file points 64 or more code points at are catch-all placeholders.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/error.h"

namespace assets::fnt_file {

inline constexpr std::size_t kHeaderSize = 28;
inline constexpr std::size_t kGlyphDataOffset = 131100;  // header and 65,536 glyph numbers
inline constexpr std::uint32_t kMagic = 0x546E6F66;      // "fonT"
inline constexpr std::uint64_t kRgbaByteCap = 268435456;
inline constexpr std::size_t kPlaceholderUses = 64;

struct FntGlyph {
  std::vector<std::uint8_t> rgba;  // width × bitmap_rows pixels; ink is 255,255,255,255
  std::uint32_t glyph_number = 0;
  std::uint32_t width = 0;
};

struct FntSourceIdentity {
  std::string sha256_hex;
  std::uint64_t length = 0;
  friend bool operator==(const FntSourceIdentity&, const FntSourceIdentity&) = default;
};

class FntFile {
 public:
  static std::expected<FntFile, AssetError> from_bytes(std::span<const std::uint8_t> bytes);
  static FntFile blank(std::uint32_t cell_height, std::uint32_t bitmap_rows);

  // The glyph mapped to the code point, placeholders included.
  const FntGlyph* glyph(std::uint16_t codepoint) const;
  // True when the code point has a glyph that is not a placeholder.
  bool draws(std::uint16_t codepoint) const;
  // Sum of glyph widths plus one pixel between consecutive drawn glyphs.
  std::uint32_t text_width(std::string_view text) const;
  // (code point, glyph) pairs that are not placeholders, by code point.
  std::vector<std::pair<std::uint16_t, const FntGlyph*>> drawn_codepoints() const;

  const std::optional<FntSourceIdentity>& source_identity() const { return source_identity_; }
  const std::vector<std::uint32_t>& placeholder_glyphs() const { return placeholder_glyphs_; }
  std::uint32_t cell_height() const { return cell_height_; }
  std::uint32_t bitmap_rows() const { return bitmap_rows_; }
  std::uint32_t bytes_per_row() const { return bytes_per_row_; }
  std::uint32_t glyph_stride() const { return glyph_stride_; }
  std::size_t glyph_count() const { return glyphs_.size(); }

 private:
  bool is_placeholder(std::uint32_t glyph_number) const;

  std::map<std::uint16_t, FntGlyph> glyphs_;
  std::vector<std::uint32_t> placeholder_glyphs_;  // ascending
  std::optional<FntSourceIdentity> source_identity_;
  std::uint32_t cell_height_ = 0;
  std::uint32_t bitmap_rows_ = 0;
  std::uint32_t bytes_per_row_ = 0;
  std::uint32_t glyph_stride_ = 0;
};

}  // namespace assets::fnt_file
