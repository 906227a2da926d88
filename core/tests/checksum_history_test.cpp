/*
 * Checks how FrameChecksumState stores one checksum per frame and compares a reported one with it,
 * and how the replay boundary does the same from raw record bytes. The history has 256 slots, and
 * a report is checked against the slot of its frame minus its delay, so that frame has to be
 * recorded first. A comparison ends as not compared, as matched, or as a mismatch that carries
 * both checksums and the slot.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/command_queue/checksum.h"
#include "sim/replay/replay_network_boundary.h"

namespace {

using namespace sim::command_queue::checksum;
using sim::command_queue::ChecksumMismatch;

FrameInfo info(std::int32_t frame, std::uint8_t delay, std::uint32_t checksum, std::int8_t house = 1) {
  return {.frame = frame, .checksum = checksum, .house = house, .delay = delay};
}

TEST(ChecksumHistoryTest, AFrameZeroStartWarmsUpForTwoHundredFiftySixFrames) {
  FrameChecksumState state;
  for (std::uint32_t f = 0; f <= 10; ++f) state.record_frame_checksum(f, 1000 + f);
  // Both calls look at slot 10 - 2 = 8, which holds 1008. Only the last argument differs: the
  // warm-up begun by frame 0 is still on at 100 and over at 256.
  EXPECT_EQ(state.compare_frame_info(info(10, 2, 1008), 100), Comparison{NotCompared{}});
  EXPECT_EQ(state.compare_frame_info(info(10, 2, 1008), 256), Comparison{Matched{}});
  // Frame zero clears the history, its own value included.
  EXPECT_EQ(state.checksum_history().checksums[0], 0u);
  // Frame 256 uses slot 0 again and its value stays: the clearing belongs to frame number 0, not
  // to the slot.
  state.record_frame_checksum(256, 7);
  EXPECT_EQ(state.checksum_history().checksums[0], 7u);
}

TEST(ChecksumHistoryTest, ALateFirstFrameComparesAtOnceAndMismatchesNameTheSlot) {
  FrameChecksumState state;
  state.record_frame_checksum(500, 9);
  EXPECT_EQ(state.compare_frame_info(info(500, 0, 9), 500), Comparison{Matched{}});
  // A slot never written holds 0; frame 3 with delay 5 wraps to slot 254.
  const Comparison wrapped = state.compare_frame_info(info(3, 5, 1, 2), 501);
  ASSERT_TRUE(std::holds_alternative<ChecksumMismatch>(wrapped));
  EXPECT_EQ(std::get<ChecksumMismatch>(wrapped).history_index, 254);
  const ChecksumMismatch printed{.house_id = 2,
                                 .event_frame = 77,
                                 .delay = 3,
                                 .history_index = 74,
                                 .local_checksum = 0x1234,
                                 .remote_checksum = 0xabcdef01};
  EXPECT_EQ(printed.message(),
            "multiplayer checksum mismatch for house 2 at frame 77: local 0x00001234, remote 0xabcdef01, "
            "history[74] with delay 3");
}

TEST(ChecksumHistoryTest, TheReplayBoundaryAnswersAsTheRecordedSession) {
  using sim::replay::replay_network_boundary::ReplayNetworkBoundary;
  namespace fx = sim::world::frame_effects;
  ReplayNetworkBoundary offline(false);
  EXPECT_EQ(offline.exchange_commands(0, 0), fx::kNoNetworkExchange);
  EXPECT_EQ(offline.exchange_commands(9, 0), fx::kNoNetworkExchange);
  ReplayNetworkBoundary every_frame(true);
  EXPECT_EQ(every_frame.exchange_commands(0, 0), fx::kNoDispatchThisFrame);
  EXPECT_EQ(every_frame.exchange_commands(1, 0), fx::kExchanged);

  std::vector<std::uint8_t> record(111, 0);
  record[0] = 27;
  auto refused = offline.compare_frame_info(record, 5);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "comparison requires FRAMEINFO bytes");
  offline.record_frame_checksum(40, 0x55);
  // The frame starts at byte 3 and the checksum at byte 7, low byte first, so setting one byte of
  // each is enough. Byte 13 is the delay.
  record[0] = kFrameInfoKind;
  record[2] = 3;
  record[3] = 42;  // frame 42, delay 2: slot 40
  record[7] = 0x55;
  record[13] = 2;
  // Recording began at frame 40 and not 0, so no warm-up holds the comparison back.
  auto matched = offline.compare_frame_info(record, 50);
  ASSERT_TRUE(matched);
  EXPECT_TRUE(*matched);
  record[7] = 0x56;
  auto mismatch = offline.compare_frame_info(record, 50);
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(std::get<ChecksumMismatch>(mismatch.error().value).remote_checksum, 0x56u);
  // Thirteen bytes end just before the delay, so decoding must fail.
  EXPECT_FALSE(FrameInfo::decode(std::span(record).first(13)));
}

}  // namespace
