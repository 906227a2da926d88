/*
 * Checks a frame-driven stage counter: when it steps, how its timer restarts, and how it is
 * written to saves and JSON. A restart sets value, start frame and rate together, and each later
 * advance either steps the value once or just clears the changed flag.
 */
#include "sim/components/stage.h"

#include <gtest/gtest.h>

#include "util/save_codec/save_codec.h"

namespace {

using sim::stage::StageClass;
using sim::timer::CdTimer;

TEST(StageClass, DefaultAndConstructedNeverStep) {
  StageClass stage;
  EXPECT_EQ(stage.timer, (CdTimer{0, 0}));
  EXPECT_EQ(stage.increment, 1);
  EXPECT_FALSE(stage.advance(0));
  EXPECT_FALSE(stage.advance(5000));
  EXPECT_EQ(stage.changed, 0);
  EXPECT_EQ(stage.value(), 0);

  // The timer has run out, but a rate of 0 never steps.
  StageClass built = StageClass::constructed(40);
  EXPECT_EQ(built.timer, (CdTimer{40, 0}));
  EXPECT_FALSE(built.advance(40));
  EXPECT_EQ(built.changed, 0);
}

TEST(StageClass, StepsOncePerRunOutAndRestartsAtThatFrame) {
  StageClass stage;
  stage.changed = 1;
  stage.increment = 1;
  stage.restart(4, 100, 10);
  EXPECT_EQ(stage.changed, 1);  // restart leaves it
  // Ten frames from 100 end at 110, so 105 is too early; even so, the call clears the changed flag
  // set above.
  EXPECT_FALSE(stage.advance(105));
  EXPECT_EQ(stage.changed, 0);
  EXPECT_TRUE(stage.advance(110));
  EXPECT_EQ(stage.value(), 5);
  EXPECT_EQ(stage.changed, 1);
  EXPECT_EQ(stage.timer, (CdTimer{110, 10}));
  EXPECT_FALSE(stage.advance(111));
  EXPECT_EQ(stage.changed, 0);
  // Late by many periods: still one step.
  EXPECT_TRUE(stage.advance(500));
  // From 110 to 500 is 39 periods of 10, yet the value goes only from 5 to 6.
  EXPECT_EQ(stage.value(), 6);
  EXPECT_EQ(stage.rate(), 10);
}

TEST(StageClass, SavedAndJsonForms) {
  StageClass stage;
  stage.restart(-2, 7, 3);
  stage.changed = 1;
  const auto bytes = util::save_codec::serialize(stage);
  ASSERT_TRUE(bytes);
  // Both expected forms are spelled out because a round trip alone would still pass if the field
  // order or widths changed on both sides.
  EXPECT_EQ(*bytes,
            (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 1, 7, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(util::save_codec::deserialize<StageClass>(*bytes)->value, stage);
  EXPECT_EQ(*util::save_codec::to_json_text(stage),
            R"({"value":-2,"changed":1,"timer":{"start_frame":7,"duration":3},"rate":3,"increment":1})");
}

}  // namespace
