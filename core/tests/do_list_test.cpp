/*
 * Checks the queue of commands awaiting execution: admission under limits, dispatch for the listed
 * houses, and retirement. Semantic commands fall due by tick and native records by frame, the
 * first two arguments of dispatch. RecordingHost stands on the other side and logs each call, so a
 * test can compare both what ran and in which order. Slot accounting has to follow each entry that
 * joins or leaves the list.
 */
#include "sim/command_queue/do_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace sim::command_queue;
using namespace sim::command_queue::dispatch;
using sim::command::CommandEnvelope;

// owner is matched against the first field of a CommandDispatchHouse, and tick is the earliest
// tick at which the command may run.
QueuedCommand semantic(std::uint32_t owner, std::uint64_t tick, sim::command::Command c) {
  return SemanticCommand{CommandEnvelope{owner, tick, c}, false};
}

// Byte 0 holds the kind and byte 2 the house slot, which is matched against the second field of a
// CommandDispatchHouse. A house of -1 is stored as 255.
QueuedCommand native(std::uint8_t kind, std::int8_t house, std::int32_t frame) {
  NativeCommand n;
  n.record.bytes[0] = kind;
  n.record.bytes[2] = static_cast<std::uint8_t>(house);
  n.record.set_frame(frame);
  return n;
}

// Records what it executes: a semantic command by its actor and kind, a
// native record by its kind and frame.
struct RecordingHost final : DoListHost {
  std::vector<std::string> log;
  // The answer handed to dispatch for a frame info record. A test replaces it with a string to
  // make the dispatch fail.
  FrameInfoOutcome answer = checksum::Matched{};
  FrameInfoOutcome frame_info(const CommandDispatchHouse&, const QueuedCommand&) override {
    log.push_back("frameinfo");
    return answer;
  }
  void execute(const QueuedCommand& entry, DoListRetimeWindow&) override {
    if (const auto* s = std::get_if<SemanticCommand>(&entry)) {
      log.push_back(std::string(sim::command::kind_name(s->envelope.payload)) + " " +
                    std::to_string(s->envelope.owner));
    } else {
      const auto& r = std::get<NativeCommand>(entry).record;
      log.push_back("native " + std::to_string(r.kind()) + "@" + std::to_string(r.frame()));
    }
  }
  void adjust_staged_megamission_destinations(std::span<QueuedCommand> batch) override {
    log.push_back("adjust " + std::to_string(batch.size()));
  }
  bool serves_house(std::uint32_t) override { return true; }
};

// Admits at the back with nothing pending, the full capacity as total limit and no limit per
// house.
bool admit(DoList& list, QueuedCommand entry) {
  return list.admit_bounded(std::move(entry), {}, kDoListCapacity, std::nullopt, false);
}

// Move and Attack are held back as a batch, which the host adjusts before either runs. Stop was
// queued after them and still runs first.
TEST(DoListTest, AHouseRunsItsOtherCommandsFirstThenItsUnitOrdersAndLaterCommandsWait) {
  DoList list;
  ASSERT_TRUE(admit(list, semantic(7, 5, sim::command::Move{1, 2, 3})));
  ASSERT_TRUE(admit(list, semantic(9, 5, sim::command::Stop{4})));  // not in the house list
  ASSERT_TRUE(admit(list, semantic(7, 5, sim::command::Attack{2, 3})));
  ASSERT_TRUE(admit(list, semantic(7, 5, sim::command::Stop{5})));
  ASSERT_TRUE(admit(list, semantic(7, 8, sim::command::Stop{6})));
  RecordingHost host;
  const std::vector<CommandDispatchHouse> houses = {{7, 255, false}};
  auto report = list.dispatch(5, 0, houses, DispatchMode::Lenient, host);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->executed, 3u);
  EXPECT_EQ(host.log, (std::vector<std::string>{"Stop 7", "adjust 2", "Move 7", "Attack 7"}));
  // The stranger's due command is retired unexecuted; the later one waits.
  ASSERT_EQ(list.entries().size(), 1u);
  EXPECT_EQ(list.accounting().total, 1u);

  // The command for tick 8 stays queued at tick 7 and runs at tick 8, which also brings the
  // accounting back to 0.
  host.log.clear();
  ASSERT_TRUE(list.dispatch(7, 0, houses, DispatchMode::Lenient, host));
  EXPECT_TRUE(host.log.empty());
  ASSERT_TRUE(list.dispatch(8, 0, houses, DispatchMode::Lenient, host));
  EXPECT_EQ(host.log, (std::vector<std::string>{"Stop 7"}));
  EXPECT_TRUE(list.entries().empty());
  EXPECT_EQ(list.accounting().total, 0u);
}

// At frame 50 the lenient mode also runs the record for frame 49, and the strict mode passes over
// it. Neither runs the record of slot 2 or the one for frame 51.
TEST(DoListTest, NativeRecordsAreServedOnTheirFrameAndLateOnesOnlyWhenLenient) {
  const std::vector<CommandDispatchHouse> houses = {{1, 3, true}};
  for (const DispatchMode mode : {DispatchMode::Lenient, DispatchMode::Strict}) {
    DoList list;
    ASSERT_TRUE(admit(list, native(21, 3, 50)));
    ASSERT_TRUE(admit(list, native(21, 3, 49)));
    ASSERT_TRUE(admit(list, native(21, 2, 50)));  // another slot
    ASSERT_TRUE(admit(list, native(21, 3, 51)));
    RecordingHost host;
    ASSERT_TRUE(list.dispatch(0, 50, houses, mode, host));
    const std::vector<std::string> lenient = {"native 21@50", "native 21@49"};
    const std::vector<std::string> strict = {"native 21@50"};
    EXPECT_EQ(host.log, mode == DispatchMode::Strict ? strict : lenient);
    // Only the record for frame 51 is left once the front is retired.
    ASSERT_EQ(list.entries().size(), 2u);
    EXPECT_EQ(std::get<NativeCommand>(list.entries().back()).record.frame(), 51);
  }
}

// The third field of the house decides for both forms of the command, the semantic one and the
// native record.
TEST(DoListTest, OptionsRecordsRunOnlyForAHouseAllowedTheOptions) {
  for (const bool allowed : {false, true}) {
    DoList list;
    ASSERT_TRUE(admit(list, semantic(7, 5, sim::command::OpenOptions{})));
    ASSERT_TRUE(admit(list, native(kOptionsKind, 3, 0)));
    RecordingHost host;
    const std::vector<CommandDispatchHouse> houses = {{7, 3, allowed}};
    auto report = list.dispatch(5, 0, houses, DispatchMode::Lenient, host);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->executed, allowed ? 2u : 0u);
    const std::vector<std::string> ran = {"OpenOptions 7", "native 12@0"};
    EXPECT_EQ(host.log, allowed ? ran : std::vector<std::string>{});
    // Dropped or run, both are retired.
    EXPECT_TRUE(list.entries().empty());
  }
}

// A dispatch applies the window. With (100, 106), records after frame 100 and up to 106 move to
// 106, so 101 and 105 change while 100 lies on the open lower end and keeps its frame. No house is
// listed and no frame is due, so nothing runs or leaves.
TEST(DoListTest, TheRetimeWindowMovesRecordsInsideItButNotFrameInfo) {
  DoList list;
  for (const std::int32_t frame : {100, 101, 105, 106}) ASSERT_TRUE(admit(list, native(21, 0, frame)));
  ASSERT_TRUE(admit(list, native(kFrameInfoKind, 0, 103)));
  list.retime_window().set(100, 106);
  RecordingHost host;
  ASSERT_TRUE(list.dispatch(0, 0, {}, DispatchMode::Lenient, host));
  std::vector<std::int32_t> frames;
  for (const auto& e : list.entries()) frames.push_back(std::get<NativeCommand>(e).record.frame());
  EXPECT_EQ(frames, (std::vector<std::int32_t>{100, 106, 106, 106, 103}));
}

// Retirement comes only after a complete run. The first record has already executed when the frame
// info fails, yet all three entries stay, and the third never runs.
TEST(DoListTest, AFrameInfoMismatchStopsTheDispatchInNetworkGames) {
  DoList list;
  ASSERT_TRUE(admit(list, native(21, 0, 10)));
  ASSERT_TRUE(admit(list, native(kFrameInfoKind, 0, 10)));
  ASSERT_TRUE(admit(list, native(21, 0, 10)));
  RecordingHost host;
  host.answer = std::string("no checksum owner");
  const std::vector<CommandDispatchHouse> houses = {{0, 0, false}};
  auto report = list.dispatch(0, 10, houses, DispatchMode::Strict, host);
  ASSERT_FALSE(report);
  EXPECT_EQ(std::get<std::string>(report.error()), "no checksum owner");
  EXPECT_EQ(host.log, (std::vector<std::string>{"native 21@10", "frameinfo"}));
  EXPECT_EQ(list.entries().size(), 3u);  // nothing retired
}

TEST(DoListTest, BoundsCountSlotsTotalAndPerHouse) {
  DoList list;
  // The two numbers are the limit on the total and the limit per house slot; the last argument
  // puts the entry at the front.
  ASSERT_TRUE(list.admit_bounded(native(21, 4, 0), {}, 2, 1, false));
  EXPECT_FALSE(list.admit_bounded(native(21, 4, 0), {}, 2, 1, false));  // house 4 full
  SlotAccounting pending;
  pending.total = 1;
  // Entries pending elsewhere count towards the total: 1 in the list and 1 pending already make 2.
  EXPECT_FALSE(list.admit_bounded(native(21, 5, 0), pending, 2, 1, false));  // total with pending
  // A limit of zero refuses even a record without a house, although the total still has room.
  EXPECT_FALSE(list.admit_bounded(native(21, -1, 0), {}, 2, 0, false));      // no house, zero limit
  ASSERT_TRUE(list.admit_bounded(semantic(1, 0, sim::command::Stop{1}), {}, 2, 1, true));
  EXPECT_TRUE(std::holds_alternative<SemanticCommand>(list.entries().front()));
  // Refused entries leave no mark on the counts, so the total is the one native record and the
  // semantic command.
  EXPECT_EQ(list.accounting().total, 2u);
  EXPECT_EQ(list.accounting().houses[4], 1u);

  DoList other;
  ASSERT_TRUE(admit(other, native(21, 4, 0)));
  // Appending moves the entries over, returns their number and takes no limit: the total becomes
  // 3, past the 2 used above.
  EXPECT_EQ(list.append_retained(other), 1u);
  EXPECT_TRUE(other.entries().empty());
  EXPECT_EQ(list.accounting().houses[4], 2u);
  // The semantic command at the front doesn't match, so the first native record behind it goes,
  // and both counts fall by one.
  auto removed = list.remove_first([](const QueuedCommand& e) { return std::holds_alternative<NativeCommand>(e); });
  ASSERT_TRUE(removed);
  EXPECT_EQ(list.accounting().total, 2u);
  EXPECT_EQ(list.accounting().houses[4], 1u);
}

}  // namespace
