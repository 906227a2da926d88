/*
 * Tests the countdown timer of a start frame and a duration: what is left at a given frame, and
 * how the timer is written as bytes, JSON and debug text.
 */
#include "sim/components/timer.h"

#include <gtest/gtest.h>

#include "util/save_codec/save_codec.h"

namespace {

using sim::timer::CdTimer;

TEST(CdTimer, TimeLeftFollowsTheRetailForm) {
  struct Case {
    CdTimer timer;
    std::int32_t frame;
    std::int32_t left;
  };
  // A start of -1 means the timer does not run, so the full duration is left at any frame.
  // Otherwise the elapsed frames are taken off, 15 - (110 - 100) = 5, and the result stops at 0
  // once the duration has passed.
  const Case cases[] = {
      {CdTimer{}, 0, 0},
      {CdTimer{-1, 30}, 0, 30},
      {CdTimer{-1, 30}, 1'000'000, 30},
      {CdTimer{100, 15}, 110, 5},
      {CdTimer{100, 15}, 115, 0},
      {CdTimer{100, 15}, 200, 0},
      // A start after the current frame leaves more than the duration.
      {CdTimer{100, 15}, 90, 25},
      // Elapsed frames wrap at 32 bits: INT32_MAX - INT32_MIN is -1.
      {CdTimer{INT32_MIN, 10}, INT32_MAX, 11},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.timer.time_left(c.frame), c.left) << c.timer.debug() << " at " << c.frame;
    EXPECT_EQ(c.timer.has_run_out(c.frame), c.left == 0);
  }
}

TEST(CdTimer, SavedJsonAndDebugForms) {
  const CdTimer timer{100, 15};
  const auto bytes = util::save_codec::serialize(timer);
  ASSERT_TRUE(bytes);
  // Two little-endian 32-bit integers, start_frame first.
  EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{100, 0, 0, 0, 15, 0, 0, 0}));
  const auto back = util::save_codec::deserialize<CdTimer>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, timer);

  EXPECT_EQ(*util::save_codec::to_json_text(timer), R"({"start_frame":100,"duration":15})");
  // Keys may come in any order and unknown ones are skipped, but a missing field is an error, for
  // an object as for an array.
  EXPECT_EQ(*util::save_codec::from_json_text<CdTimer>(R"({"duration":15,"start_frame":100,"x":1})"), timer);
  EXPECT_EQ(*util::save_codec::from_json_text<CdTimer>("[100,15]"), timer);
  EXPECT_FALSE(util::save_codec::from_json_text<CdTimer>(R"({"start_frame":100})"));
  EXPECT_EQ(util::save_codec::from_json_text<CdTimer>("[100]").error().message(),
            "invalid length 1, expected struct CdTimer with 2 elements");
  EXPECT_EQ(util::save_codec::from_json_text<CdTimer>("7").error().message(),
            "invalid type: integer `7`, expected struct CdTimer");
  EXPECT_EQ(timer.debug(), "CdTimer { start_frame: 100, duration: 15 }");
  EXPECT_EQ(*util::save_codec::layout::describe<CdTimer>(), "CdTimer\nCdTimer struct{start_frame:i32,duration:i32}\n");
}

}  // namespace
