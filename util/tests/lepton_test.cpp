/*
 * Checks the conversions between leptons, cells, screen pixels, ground heights and speeds against
 * exact values. A cell is 256 leptons wide, and the split form keeps the rest within the cell in
 * units of 1/65536 lepton. Many cases sit on negative or boundary input, because the direction of
 * rounding there is part of the expected result.
 */
#include "util/lepton.h"

#include <gtest/gtest.h>

#include <bit>

#include "util/fixed_math.h"
#include "util/pixel_conversion.h"

namespace {

using namespace util::lepton;

// The points carry raw single-precision bits; turning them into floats lets the tests compare
// numbers and print them readably.
std::array<float, 2> floats(const ScreenPoint& p) {
  return {std::bit_cast<float>(p[0].bits()), std::bit_cast<float>(p[1].bits())};
}

TEST(Lepton, CellsAndFractions) {
  // Division truncates toward zero: -1 is still in cell 0, and -257 is in cell -1 just like -256.
  EXPECT_EQ(lepton_to_cell(-1), 0);
  EXPECT_EQ(lepton_to_cell(-256), -1);
  EXPECT_EQ(lepton_to_cell(-257), -1);
  EXPECT_EQ(lepton_to_cell(513), 2);
  EXPECT_EQ(lepton_to_cell_packed(-256), 0xFFFFFFu);
  // The rest keeps the sign of the input, which lets absolute_lepton_axis restore it: 0 x 256 - 1
  // = -1. Likewise 1000 is 3 x 256 + 232.
  EXPECT_EQ(split_lepton_axis(-1), (SplitAxis{0, -65536}));
  EXPECT_EQ(absolute_lepton_axis(0, -65536), -1);
  EXPECT_EQ(split_lepton_axis(-256), (SplitAxis{-1, 0}));
  EXPECT_EQ(split_lepton_axis(1000), (SplitAxis{3, 232 * 65536}));
  EXPECT_EQ(absolute_lepton_axis(3, 232 * 65536), 1000);
  EXPECT_EQ(subcell_offset(7), (Offset{128, 128}));
  EXPECT_EQ(subcell_offset(2), (Offset{192, 64}));
  EXPECT_EQ(subcell_lepton_offset(false, 3), (Offset{8388608, 8388608}));
  EXPECT_EQ(subcell_lepton_offset(true, 3), (Offset{64 * 65536, 192 * 65536}));
}

TEST(Lepton, ScreenProjection) {
  // One cell along x moves 30 pixels right and 15 down, one along y 30 left and 15 down, on top of
  // a fixed 15 down. A height of 728 lifts by 105: 15 - 105 = -90.
  EXPECT_EQ(floats(absolute_leptons_to_screen(256, 0, 0)), (std::array<float, 2>{30, 30}));
  EXPECT_EQ(floats(absolute_leptons_to_screen(0, 256, 0)), (std::array<float, 2>{-30, 30}));
  EXPECT_EQ(floats(absolute_leptons_to_screen(256, 256, 0)), (std::array<float, 2>{0, 45}));
  EXPECT_EQ(floats(absolute_leptons_to_screen(0, 0, 728)), (std::array<float, 2>{0, -90}));
  auto flat = floats(lepton_to_screen(1, 1, 0, 0, 0));
  auto raised = floats(lepton_to_screen(1, 1, 0, 0, 1));
  EXPECT_EQ(flat[1] - raised[1], 15.0f);
  EXPECT_EQ(flat[0], raised[0]);
  EXPECT_EQ(floats(lepton_to_screen_exact_z(1, 0, 0, 0, 728)), (std::array<float, 2>{30, -75}));
  EXPECT_EQ(project_absolute_lepton_xy(256, 256), (std::array<std::int32_t, 2>{0, 30}));
  // This projection leaves out the fixed 15 pixels and truncates toward zero: -100 x 30 / 256 is
  // -11.7 and becomes -11.
  EXPECT_EQ(project_absolute_lepton_xy(-100, 0), (std::array<std::int32_t, 2>{-11, -5}));
  // Beyond 2^24 the pixel rounds to the nearest single.
  EXPECT_EQ(absolute_leptons_to_screen(INT32_MAX, INT32_MIN, 0)[0].bits(),
            util::native_x87::i64_to_f32_bits_nearest((static_cast<std::int64_t>(INT32_MAX) - INT32_MIN) * 30 / 256));
}

TEST(Lepton, PixelHeights) {
  struct Case {
    std::int32_t p, leptons;
  };
  // Zero pixels do not give zero leptons, and neighbouring pixels differ by six or seven, so the
  // table pins where the rounding falls.
  for (Case c : {Case{0, -3}, Case{1, 3}, Case{2, 10}, Case{15, 101}, Case{16, 108}, Case{17, 114}, Case{100, 693},
                 Case{-1, -10}}) {
    EXPECT_EQ(native_pixel_height_leptons(c.p), c.leptons) << c.p;
  }
}

TEST(Lepton, GroundHeights) {
  // A level adds 104. Slope 1 at x = 128 adds half of that, and x = 384 gives the same because
  // only the position within the cell counts.
  EXPECT_EQ(*ground_height_with_level_height(2, 0, 0, 0, 104, kRampTable), 208);
  EXPECT_EQ(*ground_height_with_level_height(0, 1, 128, 0, 104, kRampTable), 52);
  EXPECT_EQ(*ground_height_with_level_height(0, 1, 256 + 128, 0, 104, kRampTable), 52);
  EXPECT_EQ(ground_height_with_level_height(0, 21, 0, 0, 104, kRampTable).error(), UnsupportedGroundSlope{21});
  EXPECT_EQ(*ground_height_with_level_height(-1, 0, 0, 0, 104, kRampTable), -103);
  // Clamped at the ceiling and at zero.
  EXPECT_EQ(*ground_height_with_level_height(1, 13, 255, 255, 104, kRampTable), 311);
  EXPECT_EQ(*ground_height_with_level_height(0, 9, 255 + 512, 255, 104, kRampTable), 104);
  EXPECT_EQ(*ground_height_with_level_height(1, 5, 10, 10, 104, kRampTable), 104);
  EXPECT_EQ(*ground_height_with_level_height(0, 17, 0, 0, 104, kRampTable), 52);
}

TEST(PixelConversion, PixelsToLeptons) {
  using util::pixel_conversion::PixelConversionBounds;
  using L = std::array<std::int32_t, 2>;
  EXPECT_EQ(PixelConversionBounds::isometric_pixel_to_leptons(30, 15), (L{256, 0}));
  EXPECT_EQ(PixelConversionBounds::isometric_pixel_to_leptons(60, 0), (L{256, -256}));
  EXPECT_EQ(PixelConversionBounds::isometric_pixel_to_leptons(0, 30), (L{256, 256}));
  // A pixel is 256 / 60 = 4.27 leptons on each axis here, truncated to 4.
  EXPECT_EQ(PixelConversionBounds::isometric_pixel_to_leptons(1, 0), (L{4, -4}));
  PixelConversionBounds bounds;
  EXPECT_EQ(bounds.width, 472);
  EXPECT_EQ(bounds.height, 448);
  // An offset of one whole width or height counts as none, while -30 stays negative and is not
  // wrapped to 442.
  EXPECT_EQ(bounds.offset_to_leptons(472, 0), (L{0, 0}));
  EXPECT_EQ(bounds.offset_to_leptons(0, 448), (L{0, 0}));
  EXPECT_EQ(bounds.offset_to_leptons(-30, 15), (L{0, 256}));
}

TEST(FixedMath, SpeedToLeptonsPerFrame) {
  using util::fixed_math::du2_speed_to_leptons_per_frame;
  struct Case {
    std::int32_t speed, leptons;
  };
  // The result is speed x 256 / 100, truncated and held within 0 to 255: 99 gives 253, and 100
  // would give 256 but is capped.
  for (Case c : {Case{1, 2}, Case{4, 10}, Case{10, 25}, Case{25, 64}, Case{50, 128}, Case{75, 192}, Case{99, 253},
                 Case{100, 255}, Case{150, 255}, Case{-5, 0}, Case{INT32_MIN, 0}, Case{INT32_MAX, 255}}) {
    EXPECT_EQ(du2_speed_to_leptons_per_frame(c.speed), c.leptons) << c.speed;
  }
}

}  // namespace
