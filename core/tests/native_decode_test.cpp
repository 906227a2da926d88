/*
 * Checks how fixed-size command records turn into owned command envelopes. Small builders fill raw
 * record bytes, and a fixture supplies the houses, session and entity store that decoding
 * consults. One test resolves the sender byte to a house, directly by slot or through the
 * session's shared source list. The other runs a table of records through the decoder and expects
 * one of three results: nothing, a specific command, or a wrapper holding the record's bytes
 * unchanged.
 */
#include "sim/command/native_decode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "entity_store_test_support.h"
#include "rules/mission_data.h"
#include "sim/command/native_records.h"
#include "sim/house/houses.h"
#include "sim/session/scenario_session.h"

namespace {

using rules::mission_data::MissionType;
using sim::combat::attack_target::CellTarget;
using sim::combat::attack_target::EntityTarget;
using sim::command::AttackMove;
using sim::command::Command;
using sim::command::CommandRecord;
using sim::command::ExitMatch;
using sim::command::ForceAttackCell;
using sim::command::Guard;
using sim::command::MegaMission;
using sim::command::Move;
using sim::command::MoveToObject;
using sim::command::PlanningRecord;
using sim::command::Stop;
using sim::command::SynchronizedRecord;
using sim::command::native_decode::decode_native_command_record;
using sim::command::native_decode::record_owner;
using sim::command::native_decode::RecordBytes;
namespace nr = sim::command;

// House ids differ from the slots 0 and 1, so a result that returned the slot instead of the
// house's id would fail the comparisons.
constexpr std::uint32_t kNorth = 40;
constexpr std::uint32_t kSouth = 41;

// Two houses (slot 0 North, slot 1 South) and objects 7 and 8.
struct Fixture {
  // Registration order fixes the slots: kNorth goes in first and answers sender 0, kSouth answers
  // sender 1. Reordering the list would swap every expected owner.
  Fixture() {
    for (const std::uint32_t id : {kNorth, kSouth}) {
      EXPECT_TRUE(houses.register_house(
          sim::house::HouseState::fresh(sim::intern::InternedId{id}, 0, std::nullopt, true, 0, 1)));
    }
    store_test::insert(store, 7, kNorth);
    store_test::insert(store, 8, kSouth);
  }
  // The tick 12 deliberately differs from frame 9 inside the records, so the tests can tell which
  // of the two reaches the envelope.
  std::optional<sim::command::CommandEnvelope> decode(const RecordBytes& record) const {
    return decode_native_command_record(store, session, houses, record, 12);
  }
  sim::entity_store::EntityStore store;
  sim::scenario_session::ScenarioSession session;
  sim::house::Houses houses;
};

RecordBytes header(std::uint8_t kind, std::uint8_t sender) {
  RecordBytes r{};
  r[0] = kind;
  r[2] = sender;
  r[3] = 9;  // frame 9
  return r;
}

// Writes five bytes at the offset: the id in little-endian order, then the kind. Id 300 would give
// 0x2C, 0x01, 0, 0. The unsigned cast lets a negative id keep its bit pattern through the shifts.
void put_token(RecordBytes& r, std::size_t at, std::int32_t id, std::uint8_t kind) {
  const auto v = static_cast<std::uint32_t>(id);
  for (std::size_t i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  r[at + 4] = kind;
}

// The token fills bytes 7 to 11, just behind the header fields.
RecordBytes object_record(std::uint8_t kind, std::uint8_t sender, std::int32_t id) {
  RecordBytes r = header(kind, sender);
  put_token(r, 7, id, 52);
  return r;
}

RecordBytes megamission(std::uint8_t sender, std::int32_t whom, const nr::MegaMissionOrder& order,
                        nr::MegaMissionTarget follow = nr::TargetNull{}, std::uint8_t planning = 0) {
  RecordBytes r{};
  const nr::MegaMissionRecord record{follow, order, 9, whom, static_cast<std::int8_t>(sender), 0};
  // An empty result means the write succeeded. The planning byte is set afterwards so that the
  // writer cannot overwrite it.
  EXPECT_FALSE(nr::MegaMissionRecord::write_into(record, r).has_value());
  r[29] = planning;
  return r;
}

TEST(NativeDecodeTest, TheSenderByteNamesTheOwnerThroughTheSharedSources) {
  Fixture f;
  const RecordBytes from_south = object_record(6, 1, 8);
  EXPECT_EQ(record_owner(f.session, f.houses, from_south), kSouth);
  EXPECT_FALSE(record_owner(f.session, f.houses, object_record(6, 2, 8)));     // past the houses
  EXPECT_FALSE(record_owner(f.session, f.houses, object_record(6, 0x80, 8)));  // negative
  // Sources 0, 1, 2 play South, North, South.
  f.session.shared_house_sources = {1, 0, 1};
  EXPECT_EQ(record_owner(f.session, f.houses, object_record(6, 0, 8)), kSouth);
  EXPECT_EQ(record_owner(f.session, f.houses, object_record(6, 2, 8)), kSouth);
  EXPECT_FALSE(record_owner(f.session, f.houses, object_record(6, 3, 8)));  // past the sources
}

TEST(NativeDecodeTest, RecordsDecodeToTheCommandsOfTheirKinds) {
  Fixture f;
  const auto cell = [](std::int16_t x, std::int16_t y) { return nr::TargetCell{x, y}; };
  const auto object = [](std::int32_t id) { return nr::TargetObject{id}; };
  RecordBytes produce = header(14, 0);
  produce[7] = 40;
  RecordBytes plan = header(43, 1);
  // An empty owner means decoding must yield nothing. An owner with an empty expected command
  // means the record must come back whole in a wrapper.
  struct Case {
    std::string name;
    RecordBytes record;
    std::optional<std::uint32_t> owner;
    std::optional<Command> expected;
  };
  // Object 99 is never inserted into the store, so records naming it as their subject decode to
  // nothing.
  const std::vector<Case> cases = {
      {"stop", object_record(6, 0, 7), kNorth, Stop{7}},
      {"stop of a missing object", object_record(6, 0, 99), std::nullopt, std::nullopt},
      {"move", megamission(0, 7, nr::OrderMove{12, 30}), kNorth, Move{7, 12, 30}},
      {"move to an object", megamission(0, 7, nr::OrderMoveToObject{8}), kNorth, MoveToObject{7, 8}},
      {"attack an object", megamission(1, 8, nr::OrderAttack{object(7)}), kSouth, nr::Attack{8, 7}},
      {"attack a cell", megamission(1, 8, nr::OrderAttack{cell(4, 5)}), kSouth, ForceAttackCell{8, 4, 5}},
      {"attack nothing", megamission(1, 8, nr::OrderAttack{nr::TargetNull{}}), std::nullopt, std::nullopt},
      {"attack move", megamission(0, 7, nr::OrderAttackMove{nr::TargetNull{}, cell(3, 2)}), kNorth,
       AttackMove{7, std::nullopt, CellTarget{3, 2}}},
      {"area guard", megamission(0, 7, nr::OrderAreaGuard{object(8)}), kNorth, Guard{7, EntityTarget{8}}},
      {"capture", megamission(0, 7, nr::OrderMission{MissionType::Capture, nr::TargetNull{}, object(8)}), kNorth,
       MegaMission{7, MissionType::Capture, std::nullopt, EntityTarget{8}}},
      {"order of a missing object", megamission(0, 99, nr::OrderMove{1, 1}), std::nullopt, std::nullopt},
      {"order with a follow target travels whole", megamission(0, 7, nr::OrderMove{1, 1}, object(8)), kNorth,
       std::nullopt},
      {"planned order", megamission(0, 7, nr::OrderMove{1, 1}, nr::TargetNull{}, 2), kNorth, std::nullopt},
      {"planned order flag 3", megamission(0, 7, nr::OrderMove{1, 1}, nr::TargetNull{}, 3), std::nullopt, std::nullopt},
      {"plan commit", plan, kSouth, std::nullopt},
      {"production travels whole", produce, kNorth, std::nullopt},
      {"exit", header(19, 1), kSouth, ExitMatch{}},
      {"sale is not carried yet", object_record(22, 0, 7), std::nullopt, std::nullopt},
      {"a negative sender", object_record(6, 0xFF, 7), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto decoded = f.decode(c.record);
    // Stops the test on a mismatch, so past the next line both the envelope and the expected owner
    // can be dereferenced.
    ASSERT_EQ(decoded.has_value(), c.owner.has_value()) << c.name;
    if (!decoded) continue;
    EXPECT_EQ(decoded->owner, *c.owner) << c.name;
    // The tick comes from the decode argument, not from the frame 9 written in the record.
    EXPECT_EQ(decoded->execute_tick, 12u) << c.name;
    // With no specific command listed, the record's own bytes pick the wrapper: kind 43, or kind 4
    // with a nonzero byte 29, expects a planning record. The planned order with flag 2 goes that
    // way, while the order with a follow target has byte 29 at zero and expects a synchronized
    // record.
    if (c.expected) {
      EXPECT_EQ(decoded->payload, *c.expected) << c.name;
    } else if (c.record[0] == 43 || (c.record[0] == 4 && c.record[29] != 0)) {
      EXPECT_EQ(decoded->payload, Command{PlanningRecord{CommandRecord{c.record}}}) << c.name;
    } else {
      EXPECT_EQ(decoded->payload, Command{SynchronizedRecord{CommandRecord{c.record}}}) << c.name;
    }
  }
}

}  // namespace
