// The native depth model's CPU functions.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/native_z.h"

namespace render {
namespace {

using namespace native_z;

TEST(NativeZ, RowWalksFollowTheirGradient) {
  struct Case {
    std::uint32_t entry;
    std::int32_t top, height, adjust;
    std::vector<std::int32_t> rows;
  };
  // Entry 0 starts at 32768 - top + adjust, so the last case begins at 32768 - 100 + 5 = 32673,
  // and falls by one a row. Entry 2 climbs instead, by one in three rows.
  const std::vector<Case> cases{
      {0, 0, 10, 0, {32768, 32767, 32766, 32765, 32764, 32763}},
      {1, 0, 10, 0, {32766, 32766, 32765, 32764}},
      {2, 0, 10, 0, {32754, 32755, 32755, 32755, 32756}},
      {2, 0, 9, 0, {32758, 32758, 32758, 32759}},  // height a multiple of 3: seed + 1, no lead
      {7, 0, 10, 0, {32768, 32767}},               // unknown entries walk as entry 0
      {0, 100, 10, 5, {32673, 32672}},
  };
  for (const Case& c : cases) {
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_EQ(sprite_row_z(c.entry, c.top, c.height, c.adjust, static_cast<std::int32_t>(r)), c.rows[r])
          << "entry " << c.entry << " row " << r;
    }
  }
  // A row above the sprite takes the value of row 0; carrying the walk upwards would give 32772.
  EXPECT_EQ(sprite_row_z(0, 0, 10, 0, -4), 32768);
}

// The frames form one sequence, because the pan grows by the difference to the view before. The
// frame after the redraw adds nothing but still moves the reference to 830, so 840 adds 10 to the
// kept 20.
TEST(NativeZ, SeedPansWithSmallMovesOnly) {
  ZSeed seed;
  EXPECT_EQ(seed.frame({0, 0, 1024, 768}), 0);
  EXPECT_EQ(seed.frame({0, 10, 1024, 768}), 10);
  EXPECT_EQ(seed.frame({0, 20, 1024, 768}), 20);
  EXPECT_EQ(seed.seed(), 32768 - 20);
  EXPECT_EQ(seed.frame({0, 820, 1024, 768}), 20);  // a jump of a whole view
  seed.complete_redraw();
  EXPECT_EQ(seed.frame({0, 830, 1024, 768}), 20);  // the redraw keeps the pan
  EXPECT_EQ(seed.frame({0, 840, 1024, 768}), 30);
  EXPECT_EQ(seed.frame({0, 850, 800, 600}), 0);  // a size change
}

TEST(NativeZ, PackedWordsAndDepths) {
  EXPECT_EQ(pack_z_gradient(1, true), 0x101u);
  EXPECT_EQ(pack_building_z_gradient(false, true), 2u);
  // The first flag adds 0x200 and the second 0x100, but the second counts only together with the
  // first: (false, true) stays at the bare 2.
  EXPECT_EQ(pack_building_z_gradient(true, true), 0x302u);
  EXPECT_EQ(pack_building_z_gradient(true, false), 0x202u);
  EXPECT_EQ(pack_voxel_z_gradient(2, true), 0x1402u);
  EXPECT_EQ(shp_frame_flag(false), 0x4000u);
  EXPECT_TRUE(unit_composite(0x1000));
  EXPECT_FALSE(unit_composite(0x1800));
  EXPECT_FLOAT_EQ(depth_for_row(110, 10, 100), 0.001f);
  EXPECT_FLOAT_EQ(depth_for_row(5, 10, 100), 0.999f);
  EXPECT_EQ(decoded_native_z(stored_native_depth(32768)), 32768u);
  // Negative values wrap in 16 bits: 65536 - 5 = 65531.
  EXPECT_EQ(decoded_native_z(stored_native_depth(-5)), 65531u);
  EXPECT_EQ(native_half_word(0xFFFF), 0x7BEFu);
  EXPECT_EQ(native_rgb565_word(255, 255, 255), 0xFFFFu);
  EXPECT_EQ(ground_anchored_z_adjust(2, 10), -20);
  EXPECT_FLOAT_EQ(zshape_lead_skip(10, 2.5f), 8.0f);  // 2.5 rounds to even 2
  EXPECT_FLOAT_EQ(zshape_lead_skip(1, 9.0f), 0.0f);
  EXPECT_EQ(zshape_origin(kBuildingZShapeAnchor, 300, 500, 2, 3, 0, 0, {0, 0}), (ZShapeOrigin{72, 99}));
}

TEST(NativeZ, NegativeCandidatesArePredicted) {
  // With the other arguments at zero, a large second argument is enough to turn the answer, as is
  // a first one near the 16-bit limit.
  EXPECT_FALSE(shp_candidate_may_be_negative(0, 10, 0, 0));
  EXPECT_TRUE(shp_candidate_may_be_negative(-32767, 10, 0, 0));  // the seed wraps within the blit
  EXPECT_TRUE(shp_candidate_may_be_negative(0, 32700, 0, 0));
}

TEST(BlitPolicies, WordsAndTheirColourWord) {
  EXPECT_EQ(blit_policy::opaque(3), 0x10300u);
  EXPECT_EQ(blit_policy::z_read(3), 0x20300u);
  EXPECT_EQ(blit_policy::z_none(3), 0x300u);
  // The first argument is cut to its low byte. Uncut, 0x1FF would reach bit 16 and turn the
  // percentage 50 into 51.
  EXPECT_EQ(blit_policy::translucent(0x1FF, 50), (50u << 16) | 0xFF00u | 1u);
  EXPECT_EQ(blit_policy::ors_colour_word(blit_policy::opaque(1), 9), 1u);
  EXPECT_EQ(blit_policy::ors_colour_word(blit_policy::opaque(3), 9), 9u);
  EXPECT_EQ(blit_policy::ors_colour_word(blit_policy::z_read(3), 9), 1u);
  EXPECT_EQ(blit_policy::ors_colour_word(blit_policy::z_none(3), 9), 0u);
  // A percentage of 2 puts the same 2 at bit 16 that z_read has, so the low bit of the word has to
  // decide first; otherwise this would give 1.
  EXPECT_EQ(blit_policy::ors_colour_word(blit_policy::translucent(1, 2), 9), 0u);
}

TEST(BuildingPieces, KindSevenSortsSecond) {
  std::vector<std::uint8_t> kinds{8, 3, 7, 0, 1};
  // building_piece_order is the sort key, not a comparison: it places 7 between 0 and 1 and leaves
  // the other kinds in numeric order.
  std::ranges::stable_sort(kinds, {}, building_piece_order);
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{0, 7, 1, 3, 8}));
}

}  // namespace
}  // namespace render
