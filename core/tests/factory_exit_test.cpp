/*
 * Checks where a factory sends a finished unit: the centre of a cell taken from the outline of its
 * foundation. The factory's coordinate is cut to a cell, outline entry ten is added, one is taken
 * off in x, and the result is turned back into a coordinate at height 0. A custom foundation
 * carries its own outline, while a standard one asks the host for a row by selector.
 */
#include "sim/movement/factory_exit.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "rules/object_type.h"

namespace {

using rules::foundation::CustomFoundation;
using rules::foundation::FoundationPoint;
using rules::foundation::kOutlineEnd;
using sim::components::DriveCoord;
using sim::movement::factory_exit::factory_exit_track_coordinate;
using sim::movement::factory_exit::StandardOutlineHost;

// Each standard row: ten cells around the foundation, the exit cell (selector,
// 1), then the end marker; records the selector asked for.
class Rows final : public StandardOutlineHost {
 public:
  // Mutable because the lookup is const, yet the tests need to see whether it was called and with
  // what.
  mutable std::optional<std::uint8_t> asked;
  std::size_t length = 12;
  // The span views row_, so the next call, which refills that vector, ends its use.
  std::span<const FoundationPoint> standard_outline(std::uint8_t selector) const override {
    asked = selector;
    row_.assign(10, FoundationPoint{-1, -1});
    row_.push_back({static_cast<std::int16_t>(selector), 1});
    row_.push_back(kOutlineEnd);
    // A length of 10 cuts off the exit cell, which gives the death test its short row.
    row_.resize(length, kOutlineEnd);
    return row_;
  }

 private:
  mutable std::vector<FoundationPoint> row_;
};

rules::object_type::ObjectType factory(rules::foundation::Foundation foundation) {
  rules::object_type::ObjectType type;
  type.projected.foundation = std::move(foundation);
  return type;
}

CustomFoundation custom_with_exit(FoundationPoint exit, std::size_t entries = 12) {
  CustomFoundation custom{.width = 3, .height = 3, .cells = {{0, 0}}, .outline = {}};
  // The first ten entries are all end markers, so the exit is found only by its index; a scan that
  // stopped at the first marker would miss it.
  custom.outline.assign(10, kOutlineEnd);
  custom.outline.push_back(exit);
  custom.outline.push_back(kOutlineEnd);
  custom.outline.resize(entries, kOutlineEnd);
  return custom;
}

TEST(FactoryExit, TheExitCellIsEntryTenLessOneInXAtGroundLevel) {
  struct Case {
    const char* name;
    DriveCoord at;
    FoundationPoint exit;
    DriveCoord expected;
  };
  // Adding 128 to the cell corner gives its centre, as a cell is 256 wide. The first case starts
  // at height 50 and still ends at 0.
  const std::vector<Case> cases = {
      // Cell (3, 7) plus (2, 3), less one in x: cell (4, 10).
      {"inside the map", {1000, 2000, 50}, {2, 3}, {4 * 256 + 128, 10 * 256 + 128, 0}},
      // -100 / 256 truncates toward zero to cell 0.
      {"a negative coordinate", {-100, 300, 0}, {1, 0}, {128, 256 + 128, 0}},
      {"a negative offset", {2560, 2560, 0}, {-2, -3}, {7 * 256 + 128, 7 * 256 + 128, 0}},
  };
  const Rows rows;
  for (const Case& c : cases) {
    EXPECT_EQ(factory_exit_track_coordinate(c.at, factory(custom_with_exit(c.exit)), rows), c.expected) << c.name;
  }
  EXPECT_FALSE(rows.asked) << "a custom outline needs no standard row";
}

TEST(FactoryExit, AStandardFoundationTakesItsRowOfTheTable) {
  Rows rows;
  const DriveCoord exit = factory_exit_track_coordinate({2560, 2560, 0}, factory(std::uint8_t{6}), rows);
  EXPECT_EQ(rows.asked, std::optional<std::uint8_t>{6});
  // Cell (10, 10) plus (6, 1), less one in x.
  EXPECT_EQ(exit, (DriveCoord{15 * 256 + 128, 11 * 256 + 128, 0}));
}

// The missing entry aborts with the same message for a custom outline and for a standard row, and
// an invalid foundation is refused with a message of its own.
TEST(FactoryExitDeathTest, AnOutlineWithoutItsExitEntryStops) {
  const Rows rows;
  EXPECT_DEATH((void)factory_exit_track_coordinate({0, 0, 0}, factory(custom_with_exit({1, 1}, 10)), rows),
               "every native foundation exit row retains30 pair slots");
  Rows short_rows;
  short_rows.length = 10;
  EXPECT_DEATH((void)factory_exit_track_coordinate({0, 0, 0}, factory(std::uint8_t{0}), short_rows),
               "every native foundation exit row retains30 pair slots");
  EXPECT_DEATH(
      (void)factory_exit_track_coordinate({0, 0, 0}, factory(rules::foundation::InvalidCustomFoundation{}), rows),
      "invalid foundation rejected before projection");
}

}  // namespace
