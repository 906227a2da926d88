/*
 * Packs and unpacks fixed-size command records and checks which bytes each decoder accepts. The
 * records share a header, with the kind in byte 0, the house in byte 2 and the frame in bytes 3 to
 * 6, and their own data starts at byte 7. Objects and cells travel as five-byte tokens: a
 * four-byte number followed by a mark that says how to read it. Many tests start from bytes that
 * decode and then change one or two, so the order of the edits matters where a buffer is used
 * again.
 */
#include "sim/command/native_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "rules/mission_data.h"

namespace {

using namespace sim::command;

TEST(NativeRecordsTest, TargetTokensRoundTripAndRefuseCellsTheyCannotHold) {
  EXPECT_EQ(target_from_token(0, 0), MegaMissionTarget{TargetNull{}});
  // Mark 0 means null only together with number 0, and an unknown mark gives no target at all.
  EXPECT_FALSE(target_from_token(5, 0));
  EXPECT_FALSE(target_from_token(0, 7));
  // A cell is packed as y * 1000 + x under mark 11: 12 * 1000 + 34 = 12034.
  EXPECT_EQ(target_from_token(12034, 11), MegaMissionTarget{(TargetCell{34, 12})});
  EXPECT_EQ(target_token(TargetCell{34, 12}), (TargetToken{12034, 11}));
  // x must stay within 0 to 999, or two cells would share a number: (1000, 0) would read back as
  // (0, 1), and (-1, 1) as (999, 0).
  for (const TargetCell cell : {TargetCell{1000, 0}, TargetCell{-1, 1}}) {
    EXPECT_FALSE(target_token(cell)) << cell.x;
  }
}

TEST(NativeRecordsTest, MegaMissionRecordsWriteAndDecodeBack) {
  const MegaMissionRecord cases[] = {
      {TargetNull{}, OrderMove{34, 12}, 77, 9, 3, 0},
      {TargetNull{}, OrderMoveToObject{41}, 78, 9, 0, 0},
      {TargetCell{1, 2}, OrderAttack{TargetObject{41}}, 79, 10, 5, 0},
      {TargetNull{}, OrderAttackMove{TargetObject{7}, TargetCell{3, 4}}, 80, 11, 1, 0},
      {TargetObject{5}, OrderAreaGuard{TargetCell{8, 9}}, 81, 12, 2, 0},
      {TargetNull{}, OrderMission{rules::mission_data::MissionType::Enter, TargetObject{6}, TargetNull{}}, 82, 13, 4,
       0},
  };
  for (const MegaMissionRecord& record : cases) {
    RecordBytes bytes{};
    // write_into returns the cell it could not pack, so an empty result means success.
    ASSERT_FALSE(MegaMissionRecord::write_into(record, bytes));
    EXPECT_EQ(MegaMissionRecord::decode(bytes), record);
    // The plain decoder refuses a record with its planning byte set; decode_planned takes the same
    // bytes and reports the byte.
    bytes[29] = 1;  // a planning record
    EXPECT_FALSE(MegaMissionRecord::decode(bytes));
    ASSERT_TRUE(MegaMissionRecord::decode_planned(bytes));
    EXPECT_EQ(MegaMissionRecord::decode_planned(bytes)->planning, 1);
  }
  // A null third target carries the actor id, which the decoder ignores.
  RecordBytes bytes{};
  ASSERT_FALSE(MegaMissionRecord::write_into(cases[0], bytes));
  // Bytes 24 to 27 hold the third token's number and byte 28 its mark. The mark of 0 is what makes
  // it null, although the number is 9.
  EXPECT_EQ(bytes[24], 9);
  EXPECT_EQ(bytes[28], 0);

  // A move with an object target, an unknown mission and a lost object
  // mark are not mega-missions; a cell with no token is handed back.
  RecordBytes with_target = bytes;
  // The first target token sits at bytes 14 to 18; 5 with mark 52 names object 5.
  with_target[14] = 5;
  with_target[18] = 52;
  RecordBytes guard = bytes;
  guard[12] = 5;
  RecordBytes unmarked = bytes;
  unmarked[11] = 0;
  for (const RecordBytes& b : {with_target, guard, unmarked}) EXPECT_FALSE(MegaMissionRecord::decode(b));
  RecordBytes out{};
  EXPECT_EQ(MegaMissionRecord::write_into({TargetNull{}, OrderMove{1000, 0}, 1, 2, 0, 0}, out), (TargetCell{1000, 0}));
}

TEST(NativeRecordsTest, StopRecordsNeedTheirKindAndObjectMark) {
  RecordBytes bytes{};
  bytes[0] = 6;
  bytes[2] = 2;
  bytes[3] = 40;
  bytes[7] = 17;
  bytes[11] = 52;
  EXPECT_EQ(StopRecord::decode(bytes), (StopRecord{40, 17, 2}));
  // Only the object mark is wrong here; it is put back before the kind is changed, so each refusal
  // has one cause.
  bytes[11] = 53;
  EXPECT_FALSE(StopRecord::decode(bytes));
  bytes[11] = 52;
  bytes[0] = 21;
  EXPECT_FALSE(StopRecord::decode(bytes));
}

// Writes the shared header and leaves the rest zero. The frame goes in low byte first, so 1234
// (0x4D2) becomes D2 04 00 00. It is shifted as unsigned so that a negative frame would not be
// sign-extended.
RecordBytes record_of(std::uint8_t kind, std::int8_t house, std::int32_t frame) {
  RecordBytes b{};
  b[0] = kind;
  b[2] = static_cast<std::uint8_t>(house);
  for (int i = 0; i < 4; ++i) b[3 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(frame) >> (8 * i));
  return b;
}

// Writes only the low byte of the number, so ids above 255 do not fit; the three bytes between
// must already be zero.
void put_object(RecordBytes& b, std::size_t at, std::uint8_t id) {
  b[at] = id;
  b[at + 4] = 52;
}

TEST(NativeRecordsTest, ObjectRecordsDecodeByKind) {
  RecordBytes repair = record_of(21, 3, 90);
  put_object(repair, 7, 12);
  EXPECT_EQ(RepairRecord::decode(repair), (RepairRecord{90, 12, 3}));
  EXPECT_FALSE(StopRecord::decode(repair));
  // These three kinds share one layout, and the kind byte alone picks the action.
  const std::pair<std::uint8_t, ObjectActionRecord::Action> actions[] = {
      {22, ObjectActionRecord::Action::Sell},
      {17, ObjectActionRecord::Action::PrimaryFactory},
      {49, ObjectActionRecord::Action::EjectBunker}};
  for (const auto& [kind, action] : actions) {
    RecordBytes b = record_of(kind, 1, 5);
    put_object(b, 7, 40);
    EXPECT_EQ(ObjectActionRecord::decode(b), (ObjectActionRecord{5, 40, 1, action})) << int{kind};
    b[11] = 0;
    EXPECT_FALSE(ObjectActionRecord::decode(b));
  }
  // The archive's token is read leniently: an unknown kind byte is a null target.
  RecordBytes archive = record_of(30, 0, 6);
  put_object(archive, 7, 8);
  archive[12] = 99;
  archive[16] = 77;
  EXPECT_EQ(ArchiveRecord::decode(archive), (ArchiveRecord{TargetNull{}, 6, 8, 0}));
  // With mark 11 the same number is a cell: 99 is x = 99, y = 0.
  archive[16] = 11;
  EXPECT_EQ(ArchiveRecord::decode(archive)->target, MegaMissionTarget{(TargetCell{99, 0})});

  // Three 32-bit values follow the header at bytes 7, 11 and 15, and kind 46 decodes as
  // AbandonAll.
  RecordBytes produce = record_of(46, 2, 7);
  produce[7] = 40;
  produce[11] = 3;
  produce[15] = 1;
  EXPECT_EQ(ProductionRecord::decode(produce), (ProductionRecord{7, 40, 3, 1, 2, ProductionEvent::AbandonAll}));
  RecordBytes place = record_of(11, 2, 7);
  place[7] = 7;
  // Bytes 19 and 20 form a signed 16-bit value, so FF FF reads as -1; the next one starts at byte
  // 21.
  place[19] = 0xFF;
  place[20] = 0xFF;
  place[21] = 30;
  EXPECT_EQ(PlaceRecord::decode(place), (PlaceRecord{7, 7, 0, 0, -1, 30, 2}));
  EXPECT_FALSE(PlaceRecord::decode(produce));
}

TEST(NativeRecordsTest, ModuleMessagesAndPaidSuperweaponsCheckTheirBounds) {
  RecordBytes message = record_of(52, 1, 3);
  message[7] = 1;
  message[8] = 96;
  message[9] = 0xAB;
  message[108] = 5;  // offsets 105 to 110 are not examined
  ASSERT_TRUE(ModuleMessageRecord::decode(message));
  EXPECT_EQ(ModuleMessageRecord::decode(message)->data.size(), 96u);
  // 96 is the largest length: data from byte 9 then ends at byte 104.
  message[8] = 97;
  EXPECT_FALSE(ModuleMessageRecord::decode(message));
  message[8] = 3;
  // With length 3 the data ends at byte 11, and a nonzero byte after it is refused.
  message[12] = 1;
  EXPECT_FALSE(ModuleMessageRecord::decode(message));
  // Clearing the stray byte leaves byte 7 as the only reason for the next refusal.
  message[12] = 0;
  message[7] = 2;
  EXPECT_FALSE(ModuleMessageRecord::decode(message));

  using Stage = PaidSuperRecord::Stage;
  struct Case {
    PaidSuperRecord record;
    bool admitted;
  };
  // The rows sit on both sides of each limit: 1023 passes and 1024 does not, a Cancel needs both
  // coordinates zero, and sequence 0 is refused. The last row has a sequence above 32 bits; cut to
  // 32 bits it would come back as 1 and fail the comparison.
  const Case cases[] = {
      {{5, 9, 1, 2, 1023, 1023, 0, Stage::Begin}, true},
      {{5, 9, 1, 2, 0, 0, 0, Stage::Cancel}, true},
      {{5, 9, 1, 2, 1, 0, 0, Stage::Cancel}, false},
      {{5, 9, 1, 2, 1024, 0, 0, Stage::Complete}, false},
      {{5, 9, 2, 2, 0, 0, 0, Stage::Begin}, false},
      {{0, 9, 1, 2, 0, 0, 0, Stage::Begin}, false},
      {{5, 9, -1, 2, 0, 0, 0, Stage::Begin}, false},
      {{5, 9, 1, 2, 0, 0, -1, Stage::Begin}, false},
      {{0x1'0000'0001, 9, 1, 2, 4, 5, 3, Stage::Complete}, true},
  };
  for (const Case& c : cases) {
    const auto bytes = PaidSuperRecord::encode(c.record);
    ASSERT_EQ(bytes.has_value(), c.admitted) << c.record.sequence << " " << c.record.x;
    if (bytes) {
      EXPECT_EQ(PaidSuperRecord::decode(*bytes), c.record);
    }
  }
  RecordBytes cancel = *PaidSuperRecord::encode(cases[1].record);
  // The changed byte turns an admitted Cancel into a refused one, so decode checks its input
  // itself and does not rely on encode.
  cancel[24] = 1;
  EXPECT_FALSE(PaidSuperRecord::decode(cancel));
}

TEST(NativeRecordsTest, HouseTargetedRecordsRebuildTheirInnerRecord) {
  RecordBytes outer = record_of(51, 4, 1234);
  outer[7] = 6;   // acts for the house at position 6
  outer[8] = 50;  // inner kind, one byte of data
  outer[9] = 0x5A;
  const auto decoded = TargetHouseRecord::decode(outer);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->target, 6);
  // The inner record takes house and frame from the outer one, and its data moves from byte 9 to
  // byte 7.
  RecordBytes inner = record_of(50, 4, 1234);
  inner[7] = 0x5A;
  EXPECT_EQ(decoded->record, inner);
  // Kind 50 has its single data byte at 9, so a nonzero byte 29 lies past the data and is refused.
  outer[29] = 1;
  EXPECT_FALSE(TargetHouseRecord::decode(outer));
  // A paid superweapon's 21 bytes reach offset 29; what follows is not read.
  outer[8] = 48;
  // Byte 29 is still 1 from the check above, but now it is the last data byte: 9 + 21 - 1 = 29.
  outer[40] = 9;
  EXPECT_TRUE(TargetHouseRecord::decode(outer));
  outer[8] = 6;
  EXPECT_FALSE(TargetHouseRecord::decode(outer));
  outer[8] = 50;
  outer[29] = 0;
  outer[2] = 0xFF;
  EXPECT_FALSE(TargetHouseRecord::decode(outer));
}

TEST(NativeRecordsTest, TrenchRedirectsAndStagingTakeWhatTheyAreGiven) {
  RecordBytes redirect = record_of(96, 2, 8);
  redirect[7] = 0;
  redirect[11] = 0;
  // The second token starts at byte 12, right after the null token in bytes 7 to 11.
  put_object(redirect, 12, 33);
  EXPECT_EQ(OnyxTrenchRedirectRecord::decode(redirect),
            (OnyxTrenchRedirectRecord{TargetNull{}, TargetObject{33}, 8, 2}));
  std::vector<int> staged{1, 2};
  // The last argument is the capacity: at 2 of 2 the entry is refused and the list left as it was,
  // at 2 of 3 it is appended.
  EXPECT_FALSE(stage_megamission(staged, 3, 2));
  EXPECT_EQ(staged.size(), 2u);
  EXPECT_TRUE(stage_megamission(staged, 3, 3));
  EXPECT_EQ(staged.back(), 3);
}

}  // namespace
