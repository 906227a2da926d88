/*
 * Pins down the arithmetic of a 16-bit facing that turns over a whole number of frames, along with
 * its saved bytes and hash. Setting a target stores the current reading as the start of the turn
 * and derives the duration from the distance and the rate. Readings work backwards from the target
 * by a truncated step per frame left, so the rounding error sits at the start of a turn and the
 * end is exact. Snapping ends a turn, and the countdown cases fix what odd start frames do to the
 * reading.
 */
#include "sim/game_entity/motion/facing_class.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "util/save_codec/save_codec.h"
#include "util/state_hasher.h"

namespace {

using sim::movement::facing_class::FacingClass;
using sim::movement::facing_class::kNotTurning;
using sim::movement::facing_class::kTurningDown;
using sim::movement::facing_class::kTurningUp;

// The fields are start frame, current (the target), prev, duration and rate. With no start frame
// the facing counts as resting.
FacingClass resting(std::uint16_t value, std::uint16_t rot) { return FacingClass{std::nullopt, value, value, 0, rot}; }

TEST(FacingClass, TimedTurnsReadInWholeSteps) {
  struct Case {
    std::uint16_t from;
    std::uint16_t rot;
    std::uint16_t target;
    std::int32_t set_frame;
    std::uint16_t duration;
    std::uint8_t direction;
    std::vector<std::pair<std::int32_t, std::uint16_t>> readings;
  };
  // For the first case the duration is 1000 / 256 = 3 and the step 1000 / 3 = 333. With 3 frames
  // left the reading is 1000 - 999 = 1, not 0, and with 2 left it is 334.
  const Case cases[] = {
      {0, 256, 1000, 10, 3, kTurningUp, {{10, 1}, {11, 334}, {12, 667}, {13, 1000}, {14, 1000}}},
      // Up through 0, the short way.
      {65000, 1024, 500, 0, 1, kTurningUp, {{0, 65000}, {1, 500}}},
      // A half turn runs toward smaller values.
      {0, 256, 32768, 0, 128, kTurningDown, {{0, 0}, {1, 65280}, {2, 65024}, {128, 32768}}},
  };
  for (const Case& c : cases) {
    FacingClass f = resting(c.from, c.rot);
    EXPECT_TRUE(f.set(c.target, c.set_frame));
    EXPECT_EQ(f.prev, c.from);
    EXPECT_EQ(f.current, c.target);
    EXPECT_EQ(f.duration_frames, c.duration) << c.target;
    EXPECT_EQ(f.start_frame, std::optional<std::uint32_t>(c.set_frame));
    EXPECT_EQ(f.rotation_direction_at(c.set_frame), c.direction) << c.target;
    for (const auto& [frame, value] : c.readings) EXPECT_EQ(f.reached(frame), value) << c.target << " @" << frame;
    EXPECT_EQ(f.rotation_direction_at(c.set_frame + c.duration), kNotTurning);
  }
}

TEST(FacingClass, SetOnTheTargetOrWithAnInstantRate) {
  FacingClass f = resting(0, 256);
  ASSERT_TRUE(f.set(1000, 10));
  const FacingClass running = f;
  EXPECT_FALSE(f.set(1000, 11));
  EXPECT_EQ(f, running);

  // A new turn mid-way starts from the reading: 334 at frame 11.
  EXPECT_TRUE(f.set(0, 11));
  // Going from 334 back to 0 at rate 256 takes 334 / 256 = 1 frame.
  EXPECT_EQ(f, (FacingClass{11u, 0, 334, 1, 256}));

  // A turn under one frame's rate is complete at once.
  FacingClass small = resting(100, 256);
  EXPECT_TRUE(small.set(200, 5));
  EXPECT_EQ(small.duration_frames, 0);
  EXPECT_EQ(small.reached(5), 200);

  // As signed 16-bit numbers these rates are zero or negative, and they make a turn instant. set
  // then moves the old target into prev but leaves the start frame and duration alone, and frame 8
  // reads the new target although it lies inside the old window of 7 to 16.
  for (const std::uint16_t rot : {std::uint16_t{0}, std::uint16_t{0x8000}, std::uint16_t{0xFFFF}}) {
    FacingClass g{7u, 0x1000, 0x0800, 9, rot};
    EXPECT_TRUE(g.set(0x2000, 8));
    EXPECT_EQ(g, (FacingClass{7u, 0x2000, 0x1000, 9, rot})) << rot;
    EXPECT_EQ(g.reached(8), 0x2000);
    EXPECT_EQ(g.rotation_direction_at(8), kNotTurning);
  }
}

TEST(FacingClass, SnapEndsTheTurn) {
  FacingClass f = resting(0, 256);
  ASSERT_TRUE(f.set(1000, 10));
  // Snapping to the mid-turn reading keeps the target and ends the turn.
  EXPECT_FALSE(f.snap(334, 11));
  EXPECT_EQ(f, (FacingClass{11u, 1000, 0, 0, 256}));
  EXPECT_EQ(f.reached(11), 1000);

  EXPECT_TRUE(f.snap(40000, 20));
  EXPECT_EQ(f, (FacingClass{20u, 40000, 40000, 0, 256}));

  // snap stores the start frame even at rate 0, where set would leave it as it was.
  FacingClass instant = resting(5, 0);
  EXPECT_TRUE(instant.snap(6, 3));
  EXPECT_EQ(instant, (FacingClass{3u, 6, 6, 0, 0}));
}

TEST(FacingClass, CountdownForms) {
  struct Case {
    FacingClass facing;
    std::int32_t frame;
    std::uint32_t left;
    std::uint16_t reading;
  };
  // Frames left are the duration minus the elapsed frames, and the reading is the target minus 333
  // for each of them, cut to 16 bits. In the last case 0x80000003 frames are left, but the high
  // bit drops out of the 16-bit product, so it reads as if 3 were left.
  const Case cases[] = {
      // Never started: resting whatever the duration.
      {FacingClass{std::nullopt, 1000, 0, 3, 256}, 0, 0, 1000},
      // The stopped marker leaves the whole duration at every frame.
      {FacingClass{0xFFFFFFFFu, 1000, 0, 3, 256}, 0, 3, 1},
      {FacingClass{0xFFFFFFFFu, 1000, 0, 3, 256}, 1'000'000, 3, 1},
      // A start after the frame leaves more than the duration.
      {FacingClass{12u, 1000, 0, 3, 256}, 10, 5, static_cast<std::uint16_t>(1000 - 333 * 5)},
      // Elapsed wraps as a signed 32-bit number.
      {FacingClass{0x7FFFFFFFu, 1000, 0, 3, 256}, INT32_MIN, 2, 334},
      {FacingClass{0u, 1000, 0, 3, 256}, INT32_MIN, 0x80000003u, static_cast<std::uint16_t>(1000 - 333 * 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.facing.time_left(c.frame), c.left) << c.frame;
    EXPECT_EQ(c.facing.reached(c.frame), c.reading) << c.frame;
  }
}

TEST(FacingClass, EqualityTellsAbsentStartFromZero) {
  EXPECT_EQ(resting(1, 2), resting(1, 2));
  EXPECT_NE((FacingClass{0u, 1, 1, 0, 2}), resting(1, 2));
}

TEST(FacingClass, SavedForm) {
  const FacingClass f{0x01020304u, 0x1234, 0x5678, 3, 0x8001};
  const auto bytes = util::save_codec::serialize(f);
  ASSERT_TRUE(bytes);
  // Little-endian in the order current, prev, a presence byte, start frame, duration, rate. The
  // start frame is saved after prev although it comes first in the initializer.
  EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{0x34, 0x12, 0x78, 0x56, 1, 4, 3, 2, 1, 3, 0, 0x01, 0x80}));
  EXPECT_EQ(util::save_codec::deserialize<FacingClass>(*bytes)->value, f);
  const auto never = util::save_codec::serialize(resting(9, 0));
  ASSERT_TRUE(never);
  EXPECT_EQ(util::save_codec::deserialize<FacingClass>(*never)->value, resting(9, 0));
}

TEST(FacingClass, HashFoldOrder) {
  using util::state_hasher::StateHasher;
  const FacingClass f{77u, 0x1234, 0x5678, 3, 256};
  StateHasher got;
  f.fold_hash(got);
  StateHasher want;
  want.write_u16(0x1234);
  want.write_u16(0x5678);
  // The presence mark is folded at 64 bits and comes before the start frame.
  want.write_u64(1);
  want.write_u32(77);
  want.write_u16(3);
  want.write_u16(256);
  EXPECT_EQ(got.finish(), want.finish());

  StateHasher absent;
  resting(5, 6).fold_hash(absent);
  StateHasher absent_want;
  // An absent start folds a single 0 and no frame number, so the second 0 is the duration.
  // Matching against 64-bit writes also shows that the narrower fields fold as if widened.
  for (const std::uint64_t w : {5, 5, 0, 0, 6}) absent_want.write_u64(w);
  EXPECT_EQ(absent.finish(), absent_want.finish());

  StateHasher none;
  sim::movement::facing_class::fold_optional(none, std::nullopt);
  StateHasher none_want;
  none_want.write_u8(0);
  EXPECT_EQ(none.finish(), none_want.finish());

  StateHasher some;
  sim::movement::facing_class::fold_optional(some, f);
  StateHasher some_want;
  some_want.write_u8(1);
  f.fold_hash(some_want);
  EXPECT_EQ(some.finish(), some_want.finish());
}

}  // namespace
