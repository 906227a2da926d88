#pragma once

// The retail 16-bit RGB565 colour rules: packing, unpacking, mixing and the
// presentation level tables through which a stored 16-bit value becomes a
// screen colour. Colours are 32-bit words with red in the low byte, then
// green, blue and alpha. Pure functions; nothing here touches the GPU.

#include <array>
#include <cstdint>
#include <span>

namespace render {

struct DirectDrawPixelFormat {
  std::uint32_t red_right = 3;
  std::uint32_t red_left = 11;
  std::uint32_t green_right = 2;
  std::uint32_t green_left = 5;
  std::uint32_t blue_right = 3;
  std::uint32_t blue_left = 0;
  std::uint32_t bytes_per_pixel = 2;

  std::uint32_t pack_rgb8(std::uint32_t colour) const;
  std::uint32_t unpack_rgb8(std::uint32_t packed) const;
  // Levels 0, 25, 50 and 75 as the retail blitter mixed; any other level is a.
  std::uint32_t mix_packed_rgb16(std::uint32_t a, std::uint32_t b, std::uint32_t level) const;
};

inline constexpr DirectDrawPixelFormat kRgb565{};

struct NativeSurfacePresentationProfile {
  std::array<std::uint8_t, 64> six_bit_levels{};
  std::array<std::uint8_t, 32> five_bit_levels{};
  DirectDrawPixelFormat format;

  // The screen colour of a colour stored to the 16-bit surface; alpha kept.
  std::uint32_t quantize_rgba8(std::uint32_t colour) const;
  std::uint32_t invert_rgba8(std::uint32_t colour) const;
  // Clears the low bits each channel loses; no level table.
  std::uint32_t storage_roundtrip_rgb8(std::uint32_t colour) const;
  // Five-bit levels in words 0-31, six-bit levels in 32-95.
  std::array<std::uint32_t, 96> shader_words() const;
  // Alpha 0 for every pixel whose colour packs to the key's 16-bit value.
  void apply_packed_color_key_rgba8(std::span<std::uint8_t> pixels, std::uint32_t key) const;
};

// The active retail presentation profile.
const NativeSurfacePresentationProfile& retail_presentation_profile();

// Each channel a + t (b - a) / 256, truncated toward zero; t is the low byte.
std::uint32_t interpolate_rgb8(std::uint32_t a, std::uint32_t b, std::uint32_t t);

}  // namespace render
