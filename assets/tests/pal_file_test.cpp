/*
 * Checks how a 768-byte palette file becomes 256 opaque colours. Bytes are scaled on the way in by
 * from_bytes, while from_rgb takes its colours unscaled from a callback. with_house_colors then
 * returns a changed copy, and to_rgba_bytes and packed show the byte order of the result.
 */
#include "assets/pal_file.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using assets::pal_file::Color;
using assets::pal_file::HouseColorRamp;
using assets::pal_file::Palette;

TEST(PalFile, RefusesWrongSizes) {
  // 256 entries of three bytes make 768. The sizes one below and one above catch a check that
  // tests only one side.
  for (std::size_t size : {std::size_t{0}, std::size_t{767}, std::size_t{769}}) {
    const std::vector<std::uint8_t> bytes(size);
    auto palette = Palette::from_bytes(bytes);
    ASSERT_FALSE(palette);
    EXPECT_EQ(palette.error().message(), "Invalid PAL file: expected 768 bytes, got " + std::to_string(size));
  }
}

TEST(PalFile, ShiftsSixBitLevelsWithinAByte) {
  std::vector<std::uint8_t> bytes(768);
  // Each level is multiplied by 4 and keeps its low 8 bits: 0x3F gives 0xFC, 0x40 wraps to 0, 0xFF
  // gives 0xFC and 65 gives 260 - 256 = 4.
  bytes[0] = 0x3F;
  bytes[1] = 0x40;
  bytes[2] = 0xFF;
  bytes[3] = 1;
  bytes[4] = 65;
  const Palette palette = Palette::from_bytes(bytes).value();
  EXPECT_EQ(palette.color(0), (Color{0xFC, 0x00, 0xFC, 255}));
  EXPECT_EQ(palette.color(1), (Color{4, 4, 0, 255}));
  const auto rgba = palette.to_rgba_bytes();
  for (std::size_t i = 3; i < rgba.size(); i += 4) ASSERT_EQ(rgba[i], 255);
  // Red is the lowest byte and alpha the highest.
  EXPECT_EQ(Color::rgb(1, 2, 3).packed(), 0xFF030201u);
}

TEST(PalFile, HouseRampReplacesEntries16To31WithOpaqueColours) {
  const Palette base = Palette::from_rgb([](std::uint8_t i) { return Color::rgb(i, i, i); });
  HouseColorRamp ramp;
  // The ramp has alpha 0 on purpose, since the replaced entries must come out with 255.
  for (std::size_t k = 0; k < 16; ++k) ramp[k] = Color{static_cast<std::uint8_t>(200 + k), 1, 2, 0};
  const Palette housed = base.with_house_colors(ramp);
  // 15 and 32 are the neighbours of the replaced range and must keep their colours.
  EXPECT_EQ(housed.color(15), base.color(15));
  EXPECT_EQ(housed.color(32), base.color(32));
  for (std::size_t k = 0; k < 16; ++k) {
    EXPECT_EQ(housed.color(static_cast<std::uint8_t>(16 + k)), (Color{static_cast<std::uint8_t>(200 + k), 1, 2, 255}));
  }
  EXPECT_EQ(base.color(16), Color::rgb(16, 16, 16));  // the receiver is unchanged
}

TEST(PalFile, FromRgbCallsEveryIndexInOrder) {
  // The theater loader's fallback palette.
  const Palette fallback = Palette::from_rgb([](std::uint8_t i) {
    // The blue level wraps above index 63, because 4 * 64 is 256.
    return Color::rgb(i, static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(4 * i));
  });
  const auto rgba = fallback.to_rgba_bytes();
  EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin(), rgba.begin() + 8),
            (std::vector<std::uint8_t>{0, 255, 0, 255, 1, 254, 4, 255}));
}

}  // namespace
