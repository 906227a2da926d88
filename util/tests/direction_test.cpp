/*
 * Pins the rounding and wrap-around of facings, the eight-way direction tables and the choice of a
 * direction from a projected screen vector. Most rows sit on either side of a boundary, so a
 * change from rounding to truncation, or a slightly different threshold, shows at once. The last
 * test ties the two slope thresholds to entries of the embedded trigonometry table.
 */
#include "util/direction.h"

#include <gtest/gtest.h>

#include <bit>

#include "util/direction_tables/quantize.h"
#include "util/native_x87.h"
#include "util/retail_trig.h"

namespace {

using namespace util::direction;
using namespace util::direction_tables::quantize;

// Each conversion rounds to the nearest step and wraps. Eight directions are 8192 apart, so 4096
// is the first facing that rounds up to 1, and 61440 = 65536 - 4096 already rounds round to 0.
TEST(Quantize, RoundingOfFacings) {
  EXPECT_EQ(dir_from_facing16(4095), 0);
  EXPECT_EQ(dir_from_facing16(4096), 1);
  EXPECT_EQ(dir_from_facing16(12287), 1);
  EXPECT_EQ(dir_from_facing16(61440), 0);
  EXPECT_EQ(round_facing16_to_8(127), 0);
  EXPECT_EQ(round_facing16_to_8(128), 1);
  EXPECT_EQ(round_facing16_to_8(65407), 255);
  EXPECT_EQ(round_facing16_to_8(65408), 0);
  EXPECT_EQ(step32_from_facing16(1023), 0);
  EXPECT_EQ(step32_from_facing16(1024), 1);
  EXPECT_EQ(step32_from_facing16(64512), 0);
  EXPECT_EQ(muzzle_anim_index_8way(0), 1);
  EXPECT_EQ(muzzle_anim_index_8way(61440), 1);
}

TEST(Quantize, OnyxFacingBuckets) {
  struct Case {
    std::int32_t count;
    std::uint16_t facing;
    std::int32_t bucket;
  };
  // Counts 65536 and -1 share bucket 8292, which is facing 100 plus 65536 / 8. With 16 buckets,
  // facing 57344 is step 14; adding 16 / 8 gives 16, which wraps to 0.
  for (Case c : {Case{7, 1234, 0}, Case{0, 1234, 0}, Case{8, 0, 1}, Case{12, 0, 1}, Case{32, 0, 4},
                 Case{65536, 100, 8292}, Case{-1, 100, 8292}, Case{8, 65535, 1}, Case{16, 57344, 0}}) {
    EXPECT_EQ(onyx_facing_bucket(c.count, c.facing), c.bucket) << c.count << " " << c.facing;
  }
}

TEST(Direction, Deltas) {
  EXPECT_FALSE(direction_delta(8));
  EXPECT_EQ(direction_delta(3), (CellDelta{1, 1}));
  EXPECT_FALSE(opposite_direction(8));
  EXPECT_EQ(opposite_direction(3), 7);
  // The unchecked form wraps instead of failing: 9 gives the delta of direction 1.
  EXPECT_EQ(cell_delta_unchecked(9), (CellDelta{1, -1}));
  EXPECT_EQ(delta_from_facing(15), (CellDelta{0, -1}));
  EXPECT_EQ(delta_from_facing(16), (CellDelta{1, -1}));
  EXPECT_EQ(delta_from_facing(240), (CellDelta{0, -1}));
  EXPECT_EQ(direction_from_delta(-1, -1), 7);
  EXPECT_FALSE(direction_from_delta(0, 0));
  EXPECT_FALSE(direction_from_delta(2, 0));
  EXPECT_TRUE(is_tube_step_direction(8));
  EXPECT_FALSE(is_tube_step_direction(0));
}

TEST(Direction, ProjectedScreenVectors) {
  struct Case {
    std::int32_t x1, y1;
    std::uint8_t direction;
  };
  // The boundaries are slopes of about 0.414 and 2.414: 4/10 stays in direction 2 and 5/10 moves
  // to 1, while 12/5 = 2.4 stays in 1 and 13/5 = 2.6 moves to 0. A zero vector gives 4.
  for (Case c : {Case{10, -4, 2}, Case{10, -5, 1}, Case{5, -12, 1}, Case{5, -13, 0}, Case{10, 5, 3}, Case{-10, -5, 7},
                 Case{-10, 5, 5}, Case{5, 0, 2}, Case{-5, 0, 6}, Case{0, 0, 4}, Case{0, -3, 0}}) {
    EXPECT_EQ(direction_from_projected(0, 0, c.x1, c.y1), c.direction) << c.x1 << "," << c.y1;
  }
  // The difference wraps in 32 bits: INT32_MIN - INT32_MAX becomes 1.
  EXPECT_EQ(direction_from_projected(INT32_MAX, 0, INT32_MIN, 7), direction_from_projected(0, 0, 1, 7));
}

TEST(Direction, ThresholdsAreTheTableTangents) {
  using util::native_x87::X87Chop53;
  const auto& t = util::retail_trig::TrigTable::embedded().entries();
  // Entries 2048 apart act as sine and cosine, so the quotients are the tangents of 22.5 and 67.5
  // degrees. They are compared as bits because the last place matters.
  auto q1 = X87Chop53::div(*X87Chop53::load_f32(t[512].bits()), *X87Chop53::load_f32(t[2560].bits()));
  auto q2 = X87Chop53::div(*X87Chop53::load_f32(t[1536].bits()), *X87Chop53::load_f32(t[3584].bits()));
  EXPECT_EQ(*X87Chop53::store_f64(*q1), 0x3FDA8279A061EB64u);
  EXPECT_EQ(*X87Chop53::store_f64(*q2), 0x4003504F2E96FC59u);
}

}  // namespace
