/*
 * Checks a door that moves between closed and open on a timer. open, close and reverse start or
 * turn a movement, and settle ends it once the timer has run out, so the caller has to call settle
 * with the current frame for a door to come to rest.
 */
#include "sim/components/door.h"

#include <gtest/gtest.h>

#include "util/save_codec/save_codec.h"

namespace {

using sim::door::DoorClass;
using sim::door::DoorPhase;
using sim::timer::CdTimer;

// A movement of 20 frames from frame 100 is still running at 119, with 19 frames done, and is over
// at 120.
TEST(Door, OpensAndSettlesWhenItsTimerRunsOut) {
  DoorClass door = DoorClass::constructed(50);
  door.open(100, 20);
  EXPECT_EQ(door, (DoorClass{CdTimer{100, 20}, 20, DoorPhase::Opening}));
  door.settle(119);
  EXPECT_EQ(door.phase, DoorPhase::Opening);
  door.settle(120);
  EXPECT_TRUE(door.is_open());

  door.close(130, 10);
  door.settle(140);
  EXPECT_TRUE(door.is_closed());
}

TEST(Door, OpeningAnOpenDoorOrClosingAClosedOneChangesNothing) {
  DoorClass closed = DoorClass::constructed(7);
  const DoorClass before = closed;
  closed.close(100, 20);
  EXPECT_EQ(closed, before);

  DoorClass open{CdTimer{10, 5}, 5, DoorPhase::OpenStable};
  const DoorClass open_before = open;
  open.open(100, 20);
  EXPECT_EQ(open, open_before);
}

// The new movement takes its full length from the current frame; the 5 frames already spent
// opening aren't credited.
TEST(Door, SwitchingAMovementRestartsTheTimerForTheNewRate) {
  DoorClass door = DoorClass::constructed(0);
  door.open(100, 30);
  door.close(105, 20);
  EXPECT_EQ(door, (DoorClass{CdTimer{105, 20}, 20, DoorPhase::Closing}));
  // An opening door asked to open again restarts its movement.
  door.open(110, 8);
  door.open(112, 8);
  EXPECT_EQ(door, (DoorClass{CdTimer{112, 8}, 8, DoorPhase::Opening}));
}

// The new duration is the total less the frames left, 20 - 15 = 5. The total stays 20, and a door
// at rest ignores the call.
TEST(Door, ReverseGivesTheNewMovementTheFramesDoneAndKeepsTheStart) {
  DoorClass door = DoorClass::constructed(0);
  door.open(100, 20);
  door.reverse(105);  // 15 frames were left, 5 done
  EXPECT_EQ(door, (DoorClass{CdTimer{100, 5}, 20, DoorPhase::Closing}));

  DoorClass resting = DoorClass::constructed(3);
  const DoorClass before = resting;
  resting.reverse(50);
  EXPECT_EQ(resting, before);
}

TEST(Door, SavedFormAndPhaseIndexCheck) {
  const DoorClass door{CdTimer{100, 20}, 20, DoorPhase::OpenStable};
  const auto bytes = util::save_codec::serialize(door);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{100, 0, 0, 0, 20, 0, 0, 0, 20, 0, 0, 0, 2, 0, 0, 0}));
  const auto back = util::save_codec::deserialize<DoorClass>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, door);

  std::vector<std::uint8_t> bad = *bytes;
  // Byte 12 is the lowest byte of the phase, after three four-byte numbers. Four phases exist, so
  // 4 is the first index refused.
  bad[12] = 4;
  const auto refused = util::save_codec::deserialize<DoorClass>(bad);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("variant index 0 <= i < 4"), std::string::npos) << refused.error().message();
  // Cut to 14 of its 16 bytes, the form ends inside the phase and must be refused.
  EXPECT_FALSE(util::save_codec::deserialize<DoorClass>(std::span(bytes->data(), 14)));

  EXPECT_EQ(*util::save_codec::to_json_text(door),
            R"({"timer":{"start_frame":100,"duration":20},"total_ticks":20,"phase":"OpenStable"})");
}

}  // namespace
