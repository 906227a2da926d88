// The retail RGB565 colour rules.

#include <gtest/gtest.h>

#include <vector>

#include "render/native_surface_format.h"

namespace render {
namespace {

TEST(Rgb565, PackUnpackAndMix) {
  EXPECT_EQ(kRgb565.pack_rgb8(0xFFFFFFFF), 0xFFFFu);
  // Red sits in the low byte, and unpacking shifts without filling the low bits, so white comes
  // back as 248, 252, 248.
  EXPECT_EQ(kRgb565.unpack_rgb8(0xFFFF), 248u | 252u << 8 | 248u << 16);
  EXPECT_EQ(kRgb565.mix_packed_rgb16(0xFFFF, 0x0000, 50), 0x7BEFu);
  // 0xE79C holds the channels 28, 60 and 28: the 31, 63 and 31 of the first colour with the two
  // low bits of each cleared.
  EXPECT_EQ(kRgb565.mix_packed_rgb16(0xFFFF, 0x0000, 25), 0xE79Cu);
  EXPECT_EQ(kRgb565.mix_packed_rgb16(0xFFFF, 0x1234, 75), 0xE79Cu);
  EXPECT_EQ(kRgb565.mix_packed_rgb16(0xFFFF, 0x1234, 0), 0x1234u);
  EXPECT_EQ(kRgb565.mix_packed_rgb16(0xFFFF, 0x1234, 60), 0xFFFFu);
}

TEST(PresentationProfile, LevelsQuantiseAndInvert) {
  const NativeSurfacePresentationProfile& p = retail_presentation_profile();
  EXPECT_EQ(p.quantize_rgba8(0x80FFFFFF), 0x80FFFFFFu);
  EXPECT_EQ(p.quantize_rgba8(135) & 0xFF, 132u);
  EXPECT_EQ(p.six_bit_levels[32], 129);  // not the nearest integer to 32 x 255 / 63
  // 29 x 255 / 31 is 238.5 and gives 238, while 135 above falls on level 16, where 131.6 gives
  // 132. One rounding rule cannot replace the table.
  EXPECT_EQ(p.five_bit_levels[29], 238);
  EXPECT_EQ(p.invert_rgba8(0xFF000000), 0xFFFFFFFFu);
  EXPECT_EQ(p.storage_roundtrip_rgb8(0x12FFFFFF), 0x12F8FCF8u);
  auto words = p.shader_words();
  EXPECT_EQ(words[31], 255u);
  EXPECT_EQ(words[32 + 53], 214u);
}

TEST(PresentationProfile, ColourKeyComparesPackedValues) {
  std::vector<std::uint8_t> pixels{252, 3, 250, 255, 255, 4, 255, 255};
  // 252, 3, 250 packs to 31, 0, 31 like the key, so its alpha drops to 0; green 4 packs to 1 and
  // misses.
  retail_presentation_profile().apply_packed_color_key_rgba8(pixels, 0xFF00FF);
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{252, 3, 250, 0, 255, 4, 255, 255}));
  std::vector<std::uint8_t> broken(5);
  EXPECT_DEATH(retail_presentation_profile().apply_packed_color_key_rgba8(broken, 0), "whole pixels");
}

TEST(Interpolation, TruncatesTowardZero) {
  // Weights count in 256ths: half of 255 is 127.5, cut to 127 going up and to -127 going down,
  // which leaves 128.
  EXPECT_EQ(interpolate_rgb8(0, 0xFFFFFF, 128), 0x7F7F7Fu);
  EXPECT_EQ(interpolate_rgb8(0xFFFFFF, 0, 128), 0x808080u);
  EXPECT_EQ(interpolate_rgb8(0, 0xFFFFFF, 255) & 0xFF, 254u);
  EXPECT_EQ(interpolate_rgb8(0x102030, 0xFFFFFF, 0), 0x102030u);
}

}  // namespace
}  // namespace render
