#pragma once

// PCX pictures: 8-bit indexed with a VGA palette, or 24-bit direct colour in
// three planes; read leniently, within a byte budget, or with the strict
// rules for pictures received from peers; written as 24-bit files.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/error.h"

namespace assets::pcx_file {

inline constexpr std::size_t kHeaderSize = 128;
inline constexpr std::size_t kVgaPaletteSize = 768;

struct PcxPolicy {
  bool strict_transfer = false;         // refuse every byte the picture does not use
  std::optional<std::uint64_t> budget;  // decoded bytes
};

struct PcxFile {
  std::vector<std::uint8_t> pixels;                     // indexes, or red-green-blue triples; row-major
  std::array<std::uint8_t, kVgaPaletteSize> palette{};  // zero for direct colour
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  bool direct_rgb = false;

  static std::expected<PcxFile, AssetError> from_bytes(std::span<const std::uint8_t> bytes);
  static std::expected<PcxFile, AssetError> from_bytes_bounded(std::span<const std::uint8_t> bytes,
                                                               std::uint64_t budget);
  static std::expected<PcxFile, AssetError> from_transfer_bytes(std::span<const std::uint8_t> bytes);
  static std::expected<PcxFile, AssetError> from_bytes_with_policy(std::span<const std::uint8_t> bytes,
                                                                   const PcxPolicy& policy);

  bool is_indexed() const { return !direct_rgb; }
  // RGBA; the transparent index, when given, gets alpha 0.
  std::vector<std::uint8_t> to_rgba(std::optional<std::uint8_t> transparent_index) const;
};

// A ParseError of format "PCX".
AssetError pcx_error(std::string detail);

// Run-length decoding to exactly `expected` bytes.
std::expected<std::vector<std::uint8_t>, AssetError> decode_pcx_rle(std::span<const std::uint8_t> encoded,
                                                                    std::uint64_t expected, bool strict_transfer);
// The first `width` bytes of each `bytes_per_line` scanline.
std::vector<std::uint8_t> trim_paletted_scanlines(std::span<const std::uint8_t> decoded, std::size_t width,
                                                  std::size_t height, std::size_t bytes_per_line);
// Red, green and blue plane lines interleaved into triples.
std::vector<std::uint8_t> decode_direct_rgb_scanlines(std::span<const std::uint8_t> decoded, std::size_t width,
                                                      std::size_t height, std::size_t bytes_per_line);

// A 24-bit, three-plane PCX file of `rgb` (width × height triples).
std::expected<std::vector<std::uint8_t>, AssetError> encode_direct_rgb(std::uint16_t width, std::uint16_t height,
                                                                       std::span<const std::uint8_t> rgb);

}  // namespace assets::pcx_file
