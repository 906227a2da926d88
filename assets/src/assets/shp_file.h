#pragma once

// SHP(v2) sprite files: a canvas size and a list of frames, each a rectangle
// of palette indexes stored raw or RLE-zero compressed. Full parses, single
// frames straight from the file bytes, RGBA conversion and header-only probes.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "assets/error.h"
#include "assets/pal_file.h"

namespace assets::shp_file {

inline constexpr std::size_t kFileHeaderSize = 8;
inline constexpr std::size_t kFrameHeaderSize = 24;

// Total pixels one file may decode to, whatever the caller's budget: frames
// that share one data offset cannot multiply memory past it. The largest
// retail sprites decode to a few million pixels.
inline constexpr std::uint64_t kFilePixelBudget = 67108864;

// A validated file's header and frame header table, borrowed.
struct ShpHeaders {
  std::span<const std::uint8_t> frame_headers;  // frame_count × 24 bytes
  std::uint16_t frame_count = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  static std::expected<ShpHeaders, AssetError> parse(std::span<const std::uint8_t> bytes);
  std::span<const std::uint8_t> frame_header(std::size_t index) const {
    return frame_headers.subspan(index * kFrameHeaderSize, kFrameHeaderSize);
  }
};

struct ShpFrame {
  std::vector<std::uint8_t> pixels;  // width × height indexes, row-major
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t flags = 0;
  std::array<std::uint8_t, 3> radar_color{};
};

struct FrameBounds {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const FrameBounds&, const FrameBounds&) = default;
};

struct ShpFile {
  std::vector<ShpFrame> frames;
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  static std::expected<ShpFile, AssetError> from_bytes(std::span<const std::uint8_t> bytes);
  static std::expected<ShpFile, AssetError> from_bytes_bounded(std::span<const std::uint8_t> bytes,
                                                               std::uint64_t pixel_budget);
  static std::expected<ShpFile, AssetError> from_bytes_with_budget(std::span<const std::uint8_t> bytes,
                                                                   std::optional<std::uint64_t> pixel_budget);

  static std::expected<ShpFrame, AssetError> decode_frame(std::span<const std::uint8_t> bytes, std::size_t index);
  // The frame's undecoded data: the bytes from its data offset to the end.
  static std::expected<std::span<const std::uint8_t>, AssetError> encoded_frame_data(
      std::span<const std::uint8_t> bytes, std::size_t index);

  // RGBA of a parsed frame; index 0 keeps its palette colour with alpha 0.
  std::expected<std::vector<std::uint8_t>, AssetError> frame_to_rgba(std::size_t index,
                                                                     const pal_file::Palette& palette) const;

  static std::expected<std::pair<std::uint16_t, std::uint16_t>, AssetError> canvas_size_from_bytes(
      std::span<const std::uint8_t> bytes);
  static std::expected<std::uint16_t, AssetError> frame_count_from_bytes(std::span<const std::uint8_t> bytes);
  // Zeros for an index at or past the frame count.
  static std::expected<FrameBounds, AssetError> frame_bounds_from_bytes(std::span<const std::uint8_t> bytes,
                                                                        std::size_t index);
  // The first frame of strictly largest positive area; 0 when there is none.
  static std::size_t largest_frame_from_bytes(std::span<const std::uint8_t> bytes);
  // Zeros for an index at or past the frame count.
  static std::expected<std::array<std::uint8_t, 3>, AssetError> frame_radar_color_from_bytes(
      std::span<const std::uint8_t> bytes, std::size_t index);

  // Decodes frame `index` from its header.
  static std::expected<ShpFrame, AssetError> frame_at(std::span<const std::uint8_t> bytes, const ShpHeaders& headers,
                                                      std::size_t index);
  // The bytes from frame `index`'s data offset to the end of the file.
  static std::expected<std::span<const std::uint8_t>, AssetError> frame_data_at(std::span<const std::uint8_t> bytes,
                                                                                std::size_t index,
                                                                                std::uint32_t data_offset);
};

}  // namespace assets::shp_file
