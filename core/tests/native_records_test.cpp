#include "sim/command/native_records.h"

#include <gtest/gtest.h>

namespace {

using namespace sim::command;

TEST(NativeRecordsTest, TargetTokensRoundTripAndRefuseCellsTheyCannotHold) {
  EXPECT_EQ(target_from_token(0, 0), MegaMissionTarget{TargetNull{}});
  EXPECT_FALSE(target_from_token(5, 0));
  EXPECT_FALSE(target_from_token(0, 7));
  EXPECT_EQ(target_from_token(12034, 11), MegaMissionTarget{(TargetCell{34, 12})});
  EXPECT_EQ(target_token(TargetCell{34, 12}), (TargetToken{12034, 11}));
  for (const TargetCell cell : {TargetCell{1000, 0}, TargetCell{-1, 1}}) {
    EXPECT_FALSE(target_token(cell)) << cell.x;
  }
}

TEST(NativeRecordsTest, MegaMissionRecordsWriteAndDecodeBack) {
  const MegaMissionRecord cases[] = {
      {TargetNull{}, OrderMove{34, 12}, 77, 9, 3, 0},
      {TargetNull{}, OrderMoveToObject{41}, 78, 9, 0, 0},
      {TargetCell{1, 2}, OrderAttack{TargetObject{41}}, 79, 10, 5, 0},
  };
  for (const MegaMissionRecord& record : cases) {
    RecordBytes bytes{};
    ASSERT_FALSE(MegaMissionRecord::write_into(record, bytes));
    EXPECT_EQ(MegaMissionRecord::decode(bytes), record);
    bytes[29] = 1;  // a planning record
    EXPECT_FALSE(MegaMissionRecord::decode(bytes));
    ASSERT_TRUE(MegaMissionRecord::decode_planned(bytes));
    EXPECT_EQ(MegaMissionRecord::decode_planned(bytes)->planning, 1);
  }
  // A null third target carries the actor id, which the decoder ignores.
  RecordBytes bytes{};
  ASSERT_FALSE(MegaMissionRecord::write_into(cases[0], bytes));
  EXPECT_EQ(bytes[24], 9);
  EXPECT_EQ(bytes[28], 0);

  // A move with an object target, an unknown mission and a lost object
  // mark are not mega-missions; a cell with no token is handed back.
  RecordBytes with_target = bytes;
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
  bytes[11] = 53;
  EXPECT_FALSE(StopRecord::decode(bytes));
  bytes[11] = 52;
  bytes[0] = 21;
  EXPECT_FALSE(StopRecord::decode(bytes));
}

}  // namespace
