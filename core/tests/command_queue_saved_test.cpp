// The saved forms of commands and of the two command queues: the bytes
// their tables give, read back in order, and the queues' capacity checks.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "sim/command/command.h"
#include "sim/command_queue/do_list.h"
#include "sim/command_queue/local_stage.h"
#include "util/save_codec/entry_points.h"
#include "util/save_codec/layout_describer.h"

namespace {

namespace sc = util::save_codec;
using namespace sim::command;
using sim::command_queue::LocalCommandStage;
using sim::command_queue::NativeCommand;
using sim::command_queue::QueuedCommand;
using sim::command_queue::SemanticCommand;
using sim::command_queue::dispatch::DoList;
using sim::command_queue::dispatch::DoListRetimeWindow;
using Bytes = std::vector<std::uint8_t>;

// Reads pairs of hex digits set apart by exactly one character, hence the step of 3. The bound
// lets the last pair end the text: "0a 14" gives 10 and 20.
Bytes hex(const std::string& text) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 3)
    out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return out;
}

// A failed write is reported here and then yields no bytes, so the caller's comparison fails too
// instead of reading a value that is not there.
template <class T>
Bytes bytes_of(const T& value) {
  auto written = sc::serialize(value);
  EXPECT_TRUE(written) << written.error().message();
  return written.value_or(Bytes{});
}

// The line of `name` in the layout description of T.
template <class T>
std::string layout_line(std::string_view name) {
  auto text = util::save_codec::layout::describe<T>();
  // Failures come back as text, so the caller's comparison prints the cause.
  if (!text) return "error: " + text.error().message();
  std::size_t at = 0;
  while (at < text->size()) {
    const std::size_t end = text->find('\n', at);
    const std::string line = text->substr(at, end - at);
    // The space after the name makes the match exact: "Command" must not stop at the line of
    // CommandEnvelope.
    if (line.starts_with(std::string(name) + " ")) return line;
    at = end + 1;
  }
  return "no line for " + std::string(name);
}

// Gives "ok" or the error text. Bytes left over after the value do not count as an error, so "ok"
// does not mean that the input was used up.
template <class T>
std::string read_error(const Bytes& bytes) {
  auto read = sc::deserialize<T>(bytes);
  return read ? "ok" : std::string(read.error().message());
}

TEST(CommandQueueSaved, CommandsTakeTheirTablesBytes) {
  struct Case {
    Command command;
    std::string bytes;
  };
  // Each text starts with the kind index in four bytes, then the fields in order. An optional is
  // one presence byte, followed by its value if set: Guard on a cell has 01, then the target's own
  // index 1, then 10 and 20 in two bytes each. ModuleMessage carries source 2 here and still reads
  // back, so this layer does not apply the range check that decode makes.
  const std::vector<Case> cases = {
      {Stop{5}, "04 00 00 00 05 00 00 00 00 00 00 00"},
      {ExitMatch{}, "1a 00 00 00"},
      {Select{{}, true}, "01 00 00 00 00 00 00 00 00 00 00 00 01"},
      {ModuleMessage{2, {0xAA, 0xBB}}, "2f 00 00 00 02 02 00 00 00 00 00 00 00 aa bb"},
      {SellWallAtCell{-1, 3}, "19 00 00 00 ff ff 03 00"},
      {Guard{9, sim::combat::attack_target::CellTarget{10, 20}},
       "07 00 00 00 09 00 00 00 00 00 00 00 01 01 00 00 00 0a 00 14 00"},
      {Guard{9, std::nullopt}, "07 00 00 00 09 00 00 00 00 00 00 00 00"},
      // A category and a mission are enumerations: four bytes each.
      {SuspendProduction{ProductionCategory::Ship}, "0c 00 00 00 05 00 00 00"},
      {CancelPaidSuperWeapon{{1, 2, 3}}, "26 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    const Bytes expected = hex(c.bytes);
    EXPECT_EQ(bytes_of(c.command), expected) << kind_name(c.command);
    auto back = sc::deserialize<Command>(expected);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->value, c.command);
    // Nothing may remain, which shows that the reader takes as many bytes as the writer gave.
    EXPECT_TRUE(back->rest.empty());
  }
  // 4 bytes of index and the 111 of the record.
  EXPECT_EQ(bytes_of(Command{PlanningRecord{}}).size(), 115u);
  // 4 for the index, 8 for the entity, 4 for the mission and one absent mark for each of the two
  // optional targets.
  EXPECT_EQ(bytes_of(Command{MegaMission{}}).size(), 18u);
  const CommandEnvelope cheer{7, 300, Cheer{}};
  // 300 is 0x012c, so its low byte 2c comes first; 1f is 31, the index of Cheer.
  EXPECT_EQ(bytes_of(cheer), hex("07 00 00 00 2c 01 00 00 00 00 00 00 1f 00 00 00"));
  // 0x30 is 48, the first index past the last kind.
  EXPECT_NE(read_error<Command>(hex("30 00 00 00")).find("variant index 0 <= i < 48"), std::string::npos);
  // Index 0 is valid and calls for a whole record, but only two bytes follow.
  EXPECT_EQ(read_error<Command>(hex("00 00 00 00 01 02")), "unexpected end of input");
}

TEST(CommandQueueSaved, QueuedCommandsAndTheirQueues) {
  NativeCommand native;
  // Each byte holds its own position, so the offsets checked below can be read straight off the
  // values. It also makes byte 2, the house, equal to 2.
  for (std::size_t i = 0; i < native.record.bytes.size(); ++i) native.record.bytes[i] = static_cast<std::uint8_t>(i);
  native.diagnostic_issue_tick = 0x0102;
  const Bytes native_bytes = bytes_of(QueuedCommand{native});
  // 4 bytes of entry index, 111 of record and 8 for the tick.
  ASSERT_EQ(native_bytes.size(), 123u);
  EXPECT_EQ(native_bytes[0], 0);
  // The record's last byte, just before the tick starts at 4 + 111 = 115.
  EXPECT_EQ(native_bytes[4 + 110], 110);
  EXPECT_EQ(native_bytes[115], 0x02);
  EXPECT_EQ(native_bytes[116], 0x01);

  // A semantic entry: index 1, the envelope, the processed byte.
  const QueuedCommand semantic = SemanticCommand{{7, 300, Cheer{}}, true};
  Bytes semantic_bytes = bytes_of(semantic);
  EXPECT_EQ(semantic_bytes, hex("01 00 00 00 07 00 00 00 2c 01 00 00 00 00 00 00 1f 00 00 00 01"));
  // The processed flag is the last byte and accepts only 0 or 1.
  semantic_bytes.back() = 2;
  EXPECT_EQ(read_error<QueuedCommand>(semantic_bytes), "invalid bool byte 2");
  EXPECT_NE(read_error<QueuedCommand>(hex("02 00 00 00")).find("variant index 0 <= i < 2"), std::string::npos);

  // The do-list: its entries then its window; the stage: its entries.
  DoList empty;
  // An 8-byte count of zero and the two 4-byte ends of the window. The stage has no window, hence
  // 8 bytes below.
  EXPECT_EQ(bytes_of(empty), Bytes(16, 0));
  EXPECT_EQ(bytes_of(LocalCommandStage{}), Bytes(8, 0));
  DoList list;
  ASSERT_TRUE(list.restore({QueuedCommand{native}, semantic}, DoListRetimeWindow{-2, 9}));
  const Bytes list_bytes = bytes_of(list);
  // The count, the native entry, the semantic entry of 4 + 16 + 1 bytes, and the window.
  ASSERT_EQ(list_bytes.size(), 8u + 123 + 21 + 8);
  auto back = sc::deserialize<DoList>(list_bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->value.entries(), list.entries());
  EXPECT_EQ(back->value.retime_window(), (DoListRetimeWindow{-2, 9}));
  // The bookkeeping is recounted: the native record of house 2.
  EXPECT_EQ(back->value.accounting().houses[2], 1u);
  // The semantic entry raises the total as well, though the house count above comes from the
  // native record alone.
  EXPECT_EQ(back->value.accounting().total, 2u);
  // A record naming house -1 takes a slot but counts for no house.
  NativeCommand houseless = native;
  // The house byte is read as signed, so 0xFF is -1. It must not be used as an index into the
  // per-house counts.
  houseless.record.bytes[2] = 0xFF;
  DoList unowned;
  ASSERT_TRUE(unowned.restore({QueuedCommand{houseless}}, DoListRetimeWindow{}));
  EXPECT_EQ(unowned.accounting().total, 1u);
  for (const auto count : unowned.accounting().houses) EXPECT_EQ(count, 0u);
}

TEST(CommandQueueSaved, AStageBeyondItsCapacityIsRefused) {
  // One native entry more than fits.
  std::deque<QueuedCommand> stage(sim::command_queue::kLocalStageCapacity + 1, QueuedCommand{NativeCommand{}});
  LocalCommandStage local;
  auto refused = local.restore(stage);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "saved local event queue exceeds native capacity");
  // A refused restore leaves the stage as it was, here empty, and does not keep the entries that
  // would have fitted.
  EXPECT_TRUE(local.entries().empty());
  // Entries that take no slot are not counted.
  stage.back() = SemanticCommand{{1, 2, Select{}}, false};
  // The deque still holds one entry more than the capacity. It is accepted because the limit
  // applies to slots, and the unprocessed Select at the end takes none.
  ASSERT_TRUE(local.restore(stage));
  EXPECT_EQ(local.slot_count(), sim::command_queue::kLocalStageCapacity);
}

// The kinds print in index order with their fields' signedness: the wall
// cell alone is signed, the speeds and the module source are bytes, and a
// record is a tuple of 111 bytes.
TEST(CommandQueueSaved, TheRecordsDescribeTheirLayouts) {
  // The description of the envelope also contains a line for each type it uses, so the command's
  // line can be picked out of it.
  const std::string command = layout_line<CommandEnvelope>("Command");
  std::string record = "(";
  for (int i = 0; i < 111; ++i) record += i == 0 ? "u8" : ",u8";
  record += ")";
  // Moves past each part once found, so the parts must appear in this order without overlapping.
  // Other kinds may stand between them; only the listed stretches are compared.
  std::size_t at = 0;
  for (const std::string& part :
       {"Command enum{PlanningRecord{record:" + record +
            "},Select{entity_ids:seq<u64>,additive:bool},Move{entity_id:u64,target_rx:u16,target_ry:u16},",
        std::string(",SellWallAtCell{x:i16,y:i16},ExitMatch,SetGameSpeed{speed:u8},"),
        std::string(",Cheer,MegaMission{entity_id:u64,mission:MissionType,target:option<TargetKind>,"
                    "destination:option<TargetKind>},Destruct,RemovePlayer{source:i32},MoveFlash{rx:u16,ry:u16},"
                    "Ally{house_index:i32},"),
        std::string(",LiveGameSpeed{speed:u8},"), std::string(",OpenOptions,SetLatencyFudge{value:i32},"),
        "SynchronizedRecord{record:" + record +
            "},AssignControlGroup{group:i32,entity_ids:seq<u64>},ModuleMessage{source:u8,data:seq<u8>}}"}) {
    const std::size_t found = command.find(part, at);
    EXPECT_NE(found, std::string::npos) << part;
    // After a miss the position stays put, so later parts are still looked for and one difference
    // does not hide the rest.
    if (found != std::string::npos) at = found + part.size();
  }
  EXPECT_TRUE(command.ends_with("}}"));
  EXPECT_EQ(layout_line<DoListRetimeWindow>("DoListRetimeWindow"), "DoListRetimeWindow struct{start:i32,end:i32}");
}

}  // namespace
