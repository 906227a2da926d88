/*
 * Checks the movement components: a navigation target that is a cell or an object, drive
 * coordinates, the queue of path steps, the speed state and the path runtime. The behaviour is
 * pinned at its edges, such as cells off the map, cursors past the end of the path, 16-bit
 * wrapping and speeds outside 0 to 1. Two small grids stand in for the map, so that cell identity
 * can be tested apart from coordinates. The saved types are also serialized and read back, with
 * sizes, bytes or JSON text fixed where the form matters.
 */
#include "sim/components/components.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "util/save_codec/save_codec.h"

namespace {

using sim::components::DriveCoord;
using sim::components::FootPathQueue;
using sim::components::FootPathRuntime;
using sim::components::FootSpeedState;
using sim::components::NavTargetRef;
using CellXY = FootPathQueue::CellXY;

// A 4 × 4 grid numbered row by row; anything outside it has no cell.
struct SquareGrid {
  // Takes signed coordinates, so a negative one has no cell. Cell (1, 2) is 2 * 4 + 1 = 9, while
  // (2, 1) is 6.
  std::optional<std::uint32_t> native_fixed_cell_index(std::int16_t x, std::int16_t y) const {
    if (x < 0 || y < 0 || x >= 4 || y >= 4) return std::nullopt;
    return static_cast<std::uint32_t>(y * 4 + x);
  }
};

// A grid that folds every column onto column 0, so different coordinates
// may name one cell.
struct FoldingGrid {
  // Ignores x and always gives a cell, so (1, 2) and (3, 2) both have index 2.
  std::optional<std::uint32_t> native_fixed_cell_index(std::int16_t, std::int16_t y) const {
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(y));
  }
};

// Two cell targets match when the grid gives them the same index, or no index for both. Without a
// grid the coordinates themselves are compared.
TEST(NavTargetRef, SamePointer) {
  const SquareGrid grid;
  const FoldingGrid folding;
  const SquareGrid* none = nullptr;
  const auto a = NavTargetRef::cell(1, 2);
  EXPECT_TRUE(a.same_pointer(NavTargetRef::cell(1, 2), &grid));
  EXPECT_FALSE(a.same_pointer(NavTargetRef::cell(2, 1), &grid));
  // Off the map: both off is the same pointer with a grid, one off is not.
  EXPECT_TRUE(NavTargetRef::cell(100, 7).same_pointer(NavTargetRef::cell(200, 9), &grid));
  // A null grid and an omitted one behave alike: there is no map to be off, so the differing
  // coordinates decide.
  EXPECT_FALSE(NavTargetRef::cell(100, 7).same_pointer(NavTargetRef::cell(200, 9), none));
  EXPECT_FALSE(NavTargetRef::cell(100, 7).same_pointer(NavTargetRef::cell(200, 9)));
  // One target has a cell and the other has none, so they differ although y is equal.
  EXPECT_FALSE(a.same_pointer(NavTargetRef::cell(100, 2), &grid));
  // Coordinates are read as signed: 65535 is −1, off this grid.
  EXPECT_TRUE(NavTargetRef::cell(65535, 0).same_pointer(NavTargetRef::cell(9, 9), &grid));
  // The coordinates differ but the grid names one cell, which shows that the index decides.
  EXPECT_TRUE(NavTargetRef::cell(1, 2).same_pointer(NavTargetRef::cell(3, 2), &folding));

  EXPECT_TRUE(NavTargetRef::object(9).same_pointer(NavTargetRef::object(9), &grid));
  // Objects are compared by id, and no grid is needed.
  EXPECT_FALSE(NavTargetRef::object(9).same_pointer(NavTargetRef::object(10)));
  // An object and a cell never match, not even off the map.
  EXPECT_FALSE(NavTargetRef::object(1).same_pointer(NavTargetRef::cell(100, 100), &grid));
  // The same pair in the other order, since the comparison has to be symmetric.
  EXPECT_FALSE(NavTargetRef::cell(100, 100).same_pointer(NavTargetRef::object(1), &grid));
}

TEST(NavTargetRef, SavedAndJsonForms) {
  const auto cell = util::save_codec::serialize(NavTargetRef::cell(0x0102, 7));
  ASSERT_TRUE(cell);
  // Four bytes of variant index, 0 for a cell, then rx and ry in two bytes each, low byte first:
  // 0x0102 is stored as 2, 1.
  EXPECT_EQ(*cell, (std::vector<std::uint8_t>{0, 0, 0, 0, 2, 1, 7, 0}));
  const auto object = util::save_codec::serialize(NavTargetRef::object(5));
  ASSERT_TRUE(object);
  // Index 1, then the id in eight bytes, so an object takes 12 bytes and a cell 8.
  EXPECT_EQ(*object, (std::vector<std::uint8_t>{1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}));
  const auto back = util::save_codec::deserialize<NavTargetRef>(*object);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, NavTargetRef::object(5));

  // Index 2 is the first that names no kind of target. The four bytes after it would be enough for
  // a cell, so the index is what gets refused.
  const std::vector<std::uint8_t> bad{2, 0, 0, 0, 0, 0, 0, 0};
  const auto refused = util::save_codec::deserialize<NavTargetRef>(bad);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("variant index 0 <= i < 2"), std::string::npos) << refused.error().message();
  // Nine of the twelve bytes: the index is whole but the id is cut.
  EXPECT_FALSE(util::save_codec::deserialize<NavTargetRef>(std::span(object->data(), 9)));

  // JSON names the kind where the saved bytes use its index.
  EXPECT_EQ(*util::save_codec::to_json_text(NavTargetRef::cell(3, 4)), R"({"Cell":{"rx":3,"ry":4}})");
  EXPECT_EQ(*util::save_codec::to_json_text(NavTargetRef::object(8)), R"({"Object":{"id":8}})");
}

TEST(DriveCoord, CellCentre) {
  // A cell is 256 units wide and its centre lies 128 in: 10 * 256 + 128 = 2688. The third value
  // passes through unscaled.
  EXPECT_EQ(DriveCoord::cell(10, 20, 0), (DriveCoord{2688, 5248, 0}));
  // Here 65535 counts as a large unsigned coordinate, unlike in the target comparison above, where
  // it reads as -1.
  EXPECT_EQ(DriveCoord::cell(65535, 0, -3), (DriveCoord{65535 * 256 + 128, 128, -3}));
}

// Gives directions 0 to 7 over and over, so the value at a position tells which step was kept.
std::vector<std::int32_t> steps(std::size_t count) {
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<std::int32_t>(i % 8));
  return out;
}

TEST(FootPathQueue, InstallKeepsAtMostTwentyFourSteps) {
  FootPathQueue queue;
  // The first 24 of the 30 steps are kept and the rest dropped, so the last is step 23, direction
  // 7.
  queue.install_directions(steps(30), false);
  EXPECT_EQ(queue.directions.size(), 24u);
  EXPECT_EQ(queue.directions.back(), 23 % 8);
  EXPECT_EQ(queue.cursor, 0);

  queue.cursor = 3;  // live head: direction 3
  // Keeping the head puts the direction under the old cursor first and the new steps after it. The
  // head counts towards the limit of 24, so only steps 0 to 22 fit and the last is direction 6.
  // The cursor returns to 0.
  queue.install_directions(steps(30), true);
  ASSERT_EQ(queue.directions.size(), 24u);
  EXPECT_EQ(queue.directions[0], 3);
  EXPECT_EQ(queue.directions[1], 0);
  EXPECT_EQ(queue.directions[23], 22 % 8);
  EXPECT_EQ(queue.cursor, 0);

  // Each value is stored as its low byte.
  const std::vector<std::int32_t> wide{0x102, -1};
  queue.install_directions(wide, false);
  EXPECT_EQ(queue.directions, (std::vector<std::uint8_t>{2, 255}));
}

TEST(FootPathQueue, InstallPastTheEndWithTheHeadKeptWalksNowhere) {
  FootPathQueue queue;
  queue.install_directions(steps(4), false);
  queue.cursor = 9;
  queue.install_directions(steps(4), true);
  // With the cursor past the end there is no direction to keep, so the end marker 255 takes the
  // head's place. The walk stops there at once and the four new steps behind it are not reached.
  EXPECT_EQ(queue.directions, (std::vector<std::uint8_t>{255, 0, 1, 2, 3}));
  EXPECT_TRUE(queue.remaining_cells_from(5, 5).empty());
}

TEST(FootPathQueue, ClearLiveHead) {
  FootPathQueue empty;
  empty.clear_live_head();
  // An empty queue gains a marker, so the cursor then points at an end instead of at nothing.
  EXPECT_EQ(empty.directions, (std::vector<std::uint8_t>{255}));

  FootPathQueue queue{{2, 2, 4}, 1, std::nullopt};
  queue.clear_live_head();
  // Only the entry under the cursor changes; the steps before and after it stay.
  EXPECT_EQ(queue.directions, (std::vector<std::uint8_t>{2, 255, 4}));
}

TEST(FootPathQueue, RemainingCellsFromTheCursor) {
  const FootPathQueue queue{{0, 2, 4, 255, 6}, 1, std::nullopt};
  // The walk starts at the cursor, so direction 0 is skipped. Direction 2 adds one to x, direction
  // 4 adds one to y, and 255 ends the walk before the 6.
  EXPECT_EQ(queue.remaining_cells_from(10, 10), (std::vector<CellXY>{{11, 10}, {11, 11}}));

  // A byte above 7 stops the walk before the end marker.
  const FootPathQueue stopped{{7, 9, 3, 255}, 0, std::nullopt};
  // Direction 7 subtracts one from both x and y. The 9 is no direction, so the valid 3 after it is
  // not walked.
  EXPECT_EQ(stopped.remaining_cells_from(0, 0), (std::vector<CellXY>{{-1, -1}}));

  // Steps wrap in 16 bits.
  const FootPathQueue wrapping{{2, 4}, 0, std::nullopt};
  // 32767 + 1 becomes -32768, first in x and then in y.
  EXPECT_EQ(wrapping.remaining_cells_from(32767, 32767), (std::vector<CellXY>{{-32768, 32767}, {-32768, -32768}}));

  const FootPathQueue past{{1, 1}, 5, std::nullopt};
  EXPECT_TRUE(past.remaining_cells_from(0, 0).empty());
}

TEST(FootPathQueue, SavedForm) {
  const FootPathQueue queue{{1, 255}, 1, CellXY{-2, 3}};
  const auto bytes = util::save_codec::serialize(queue);
  ASSERT_TRUE(bytes);
  const auto back = util::save_codec::deserialize<FootPathQueue>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, queue);
  // The reference cell is written as a pair in an array, and an absent one as null.
  EXPECT_EQ(*util::save_codec::to_json_text(queue), R"({"directions":[1,255],"cursor":1,"reference_cell":[-2,3]})");
  EXPECT_EQ(*util::save_codec::to_json_text(FootPathQueue{}), R"({"directions":[],"cursor":0,"reference_cell":null})");
}

// Comparing bits tells -0.0 from 0.0, which compare equal as doubles, and demands exact equality.
std::uint64_t bits_of(double value) { return std::bit_cast<std::uint64_t>(value); }

TEST(FootSpeedState, SetSpeedFraction) {
  struct Case {
    std::int32_t n;
    double stored;
    std::uint32_t applied;
  };
  // The stored value is n / 65536 held within 0 to 1: 32768 gives 0.5, 70000 gives 1.0, and
  // anything below zero gives 0. Every n from 0 to 65536 comes back unchanged as the applied
  // fraction.
  for (const Case c : {Case{0, 0.0, 0}, Case{-5, 0.0, 0}, Case{1, 1.0 / 65536, 1}, Case{32768, 0.5, 32768},
                       Case{65536, 1.0, 65536}, Case{70000, 1.0, 65536}, Case{65535, 65535.0 / 65536, 65535},
                       Case{3, 3.0 / 65536, 3}, Case{std::numeric_limits<std::int32_t>::min(), 0.0, 0}}) {
    FootSpeedState speed;
    speed.set_speed_fraction(c.n);
    EXPECT_EQ(speed.native_applied_fraction(), bits_of(c.stored)) << c.n;
    EXPECT_EQ(speed.applied_fraction(), c.applied) << c.n;
  }
}

TEST(FootSpeedState, SetSpeedFractionNativeBits) {
  struct Case {
    std::uint64_t bits;
    double stored;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The argument is a double given as its bits and is limited to 0 to 1 as well. NaN becomes 0 and
  // negative zero becomes plain zero. Bit pattern 1 is the smallest positive double, 5e-324, and
  // is kept, not flushed to zero.
  for (const Case c : {Case{bits_of(-0.5), 0.0}, Case{bits_of(std::numeric_limits<double>::quiet_NaN()), 0.0},
                       Case{bits_of(0.0), 0.0}, Case{bits_of(-0.0), 0.0}, Case{bits_of(0.25), 0.25},
                       Case{bits_of(inf), 1.0}, Case{bits_of(-inf), 0.0}, Case{bits_of(7.0), 1.0}, Case{1, 5e-324}}) {
    FootSpeedState speed;
    speed.set_speed_fraction_native_bits(c.bits);
    EXPECT_EQ(speed.native_applied_fraction(), bits_of(c.stored)) << c.bits;
  }
}

TEST(FootSpeedState, AppliedFractionOfAnyStoredValue) {
  struct Case {
    double stored;
    std::uint32_t applied;
  };
  // floor(f × 65536); a value restored from a save may lie outside 0..1.
  for (const Case c : {Case{0.25, 16384}, Case{0.3, 19660}, Case{1e-9, 0}, Case{1.5, 98304}, Case{1099511627776.0, 0},
                       Case{std::numeric_limits<double>::infinity(), 0}}) {
    // Goes through JSON because the setters hold the value within 0 to 1. The field is written as
    // the integer value of the double's bits, not as a decimal fraction.
    const std::string json = R"({"applied_fraction":)" + std::to_string(bits_of(c.stored)) +
                             R"(,"crate_multiplier":0,"crush_slowdown":false,"attached":false,"limpeted":false})";
    const auto speed = util::save_codec::from_json_text<FootSpeedState>(json);
    ASSERT_TRUE(speed) << json;
    EXPECT_EQ(speed->applied_fraction(), c.applied) << c.stored;
  }
}

TEST(FootSpeedState, StartsStoppedAtTheCrateBaselineAndSaves) {
  FootSpeedState speed;
  EXPECT_EQ(speed.native_applied_fraction(), 0u);
  EXPECT_EQ(speed.crate_multiplier(), bits_of(1.0));
  speed.set_speed_fraction(32768);
  speed.limpeted = true;
  const auto bytes = util::save_codec::serialize(speed);
  ASSERT_TRUE(bytes);
  // Two doubles of 8 bytes and three flags of one byte.
  EXPECT_EQ(bytes->size(), 19u);
  const auto back = util::save_codec::deserialize<FootSpeedState>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, speed);
  // The two large numbers are the bits of 0.5, which is 32768 / 65536, and of the crate baseline
  // 1.0.
  EXPECT_EQ(*util::save_codec::to_json_text(speed),
            R"({"applied_fraction":4602678819172646912,"crate_multiplier":4607182418800017408,)"
            R"("crush_slowdown":false,"attached":false,"limpeted":true})");
}

TEST(FootPathRuntime, SavedForm) {
  // The numbers all differ, so fields exchanged between writing and reading would break the
  // equality below.
  const FootPathRuntime runtime{{10, 20}, {30, 40}, true, 7, 2};
  const auto bytes = util::save_codec::serialize(runtime);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 22u);
  const auto back = util::save_codec::deserialize<FootPathRuntime>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, runtime);
}

}  // namespace
