/*
 * Checks the EMP's arithmetic and decisions on plain values and hand-built entities, with no
 * world, store or host. The numeric tests cover how a duration is scaled, added to the frames left
 * and turned into a spread of cells. The entity tests cover the destruction threshold, the
 * countdown, immunity and the choice of sparkle. Where a function only reports a decision, the
 * test makes the resulting change to the entity itself before going on.
 */
#include "sim/game_entity/emp.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <utility>
#include <vector>

#include "sim/game_entity/emp_receiver.h"
#include "sim/game_entity/game_entity.h"

namespace {

using rules::object_type::ObjectCategory;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::intern::InternedId;
using util::native_x87::NativeF64Bits;
namespace emp = sim::game_entity::emp;
namespace receiver = sim::game_entity::emp::receiver;

// Only category and veterancy matter to these tests; the other constructor values are fixed
// filler.
GameEntity make(EntityCategory category, std::uint16_t veterancy = 0) {
  return GameEntity::new_at_frame_from_constructor_word(42, 7, 10, 20, 1, 64, InternedId{3}, 300, InternedId{9},
                                                        category, veterancy, 6, false, 0, 0);
}

NativeF64Bits f64(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }

TEST(Emp, DurationDelta) {
  // 15 x 1.5 is 22.5, and the fraction is chopped, not rounded. A negative duration is left
  // unscaled, so -30 stays -30.
  EXPECT_EQ(receiver::duration_delta(15, f64(1.5)), 22);
  EXPECT_EQ(receiver::duration_delta(-30, f64(1.5)), -30);
  EXPECT_EQ(receiver::duration_delta(100, f64(0.0)), 0);
  // 4000000000 does not fit in 32 bits and comes out as the lowest integer. It is written as a
  // subtraction because 2147483648 is not an int literal.
  EXPECT_EQ(receiver::duration_delta(2000000000, f64(2.0)), -2147483647 - 1);
}

TEST(Emp, AccumulationFollowsTheCap) {
  struct Case {
    std::int32_t remaining, delta, cap, expected;
  };
  // With a negative cap a positive delta keeps the larger value (80 against 50 gives 80), while a
  // negative one is added (20 - 30 = -10). With cap 0 a positive delta adds without limit, giving
  // 130. A positive cap limits the sum to 100 but never cuts the frames already there: cap 60
  // leaves 80. A negative delta is held to the cap too, so 20 - 5 gives 0 under cap 0 and 15 under
  // cap 30.
  const Case cases[] = {
      {80, 50, -1, 80}, {80, 50, 0, 130},   {80, 50, 100, 100}, {80, 50, 60, 80},
      {10, 50, -1, 50}, {20, -30, -1, -10}, {20, -5, 0, 0},     {20, -5, 30, 15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(receiver::accumulated_remaining(c.remaining, c.delta, c.cap), c.expected)
        << c.remaining << " " << c.delta << " " << c.cap;
  }
}

TEST(Emp, SpreadRingCountIsAChoppedSum) {
  EXPECT_EQ(receiver::spread_ring_count(f64(0.0)), 0);
  EXPECT_EQ(receiver::spread_ring_count(f64(0.01)), 0);
  // A small fraction already earns another ring, yet 0.01 above does not, so this is not a plain
  // ceiling; a whole 3.0 stays at 3.
  EXPECT_EQ(receiver::spread_ring_count(f64(0.02)), 1);
  EXPECT_EQ(receiver::spread_ring_count(f64(1.01)), 2);
  EXPECT_EQ(receiver::spread_ring_count(f64(3.0)), 3);
}

TEST(Emp, CellWalkRings) {
  std::vector<std::pair<int, int>> cells;
  // Zero rings still visit the centre cell.
  receiver::for_each_spread_cell(5, 5, 0, [&](int x, int y) { cells.emplace_back(x, y); });
  EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{5, 5}}));
  cells.clear();
  receiver::for_each_spread_cell(0, 0, 1, [&](int x, int y) { cells.emplace_back(x, y); });
  // Ring 1 is the eight neighbours, row by row.
  EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{
                       {0, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}));
  cells.clear();
  receiver::for_each_spread_cell(0, 0, 2, [&](int x, int y) { cells.emplace_back(x, y); });
  // Ring 2 takes (±2, 0), (±2, ±1) and their mirrors, but not the corners
  // (2 + 1 = 3).
  const std::set<std::pair<int, int>> seen(cells.begin(), cells.end());
  // Equal sizes prove that no cell is visited twice; a repeat would apply the EMP to its occupants
  // again.
  EXPECT_EQ(seen.size(), cells.size());
  // The centre and ring 1 make 9 cells; ring 2 has 16 on its square edge, less the 4 corners.
  EXPECT_EQ(cells.size(), 9u + 12u);
  EXPECT_TRUE(seen.contains({2, 1}));
  EXPECT_FALSE(seen.contains({2, 2}));
  std::size_t count = 0;
  // A huge ring count walks no more cells than 256 rings do, which bounds the work.
  receiver::for_each_spread_cell(0, 0, 100000, [&](int, int) { ++count; });
  std::size_t capped = 0;
  receiver::for_each_spread_cell(0, 0, 256, [&](int, int) { ++capped; });
  EXPECT_EQ(count, capped);
}

TEST(Emp, Threshold) {
  GameEntity e = make(EntityCategory::Aircraft);
  e.emp.write().remaining = 50;
  // A threshold of 0 switches the check off, even with 50 frames left.
  EXPECT_FALSE(receiver::onyx_emp_threshold_exceeded(e, 0, true));
  // The comparison is strict: 50 frames do not exceed 50, but they do exceed 49.
  EXPECT_FALSE(receiver::onyx_emp_threshold_exceeded(e, 50, true));
  EXPECT_TRUE(receiver::onyx_emp_threshold_exceeded(e, 49, false));
  // A negative threshold compares by its size, 49, and counts only when the last argument is true
  // and the aircraft is not being lifted.
  EXPECT_TRUE(receiver::onyx_emp_threshold_exceeded(e, -49, true));
  EXPECT_FALSE(receiver::onyx_emp_threshold_exceeded(e, -49, false));
  e.lift.write().swap_active = true;
  EXPECT_FALSE(receiver::onyx_emp_threshold_exceeded(e, -49, true));
  e.lift = {};
  e.lift.write().may_end = true;
  EXPECT_FALSE(receiver::onyx_emp_threshold_exceeded(e, -49, true));
}

TEST(Emp, CountDownSwitchesOffThenOn) {
  GameEntity e = make(EntityCategory::Unit);
  e.mission.current = 5;
  e.emp.write().remaining = 2;
  EXPECT_EQ(receiver::count_down(e), receiver::CountDown::Deactivate);
  EXPECT_EQ(e.emp->last_mission, 5);
  // The countdown only reports what to do, so the test sets the flag the caller would have set.
  e.deactivated.value = true;
  // Three frames give two waits, at 2 and 1 left, and the switch-on when the count reaches 0.
  e.emp.write().remaining = 3;
  EXPECT_EQ(receiver::count_down(e), receiver::CountDown::Wait);
  EXPECT_EQ(receiver::count_down(e), receiver::CountDown::Wait);
  EXPECT_EQ(receiver::count_down(e), receiver::CountDown::Disable);
  EXPECT_EQ(e.emp_remaining(), 0);
  EXPECT_FALSE(e.is_under_emp(-1));
}

TEST(Emp, Immunity) {
  // These rules state nothing, so the category decides; the explicit false below overrides
  // infantry's default immunity.
  rules::onyx_emp::EmpTypeRules plain;
  rules::onyx_emp::EmpTypeRules explicit_off;
  explicit_off.immune = false;
  GameEntity e = make(EntityCategory::Infantry);
  // Without type rules the object counts as immune.
  EXPECT_TRUE(e.onyx_emp_immune({}));
  EXPECT_TRUE(e.onyx_emp_immune({.rules = &plain, .category = ObjectCategory::Infantry}));
  EXPECT_FALSE(e.onyx_emp_immune({.rules = &plain, .category = ObjectCategory::Infantry, .cyborg = true}));
  EXPECT_FALSE(e.onyx_emp_immune({.rules = &explicit_off, .category = ObjectCategory::Infantry}));
  EXPECT_TRUE(e.onyx_emp_immune({.rules = &plain, .category = ObjectCategory::Vehicle, .organic = true}));
  EXPECT_TRUE(e.onyx_emp_immune({.rules = &plain, .category = ObjectCategory::Building}));
  EXPECT_FALSE(e.onyx_emp_immune({.rules = &plain, .category = ObjectCategory::Building, .building_emp_prone = true}));
  // Only the third rank grants immunity here: veterancy 200 reaches it and 150 does not.
  const std::array<bool, 3> elite_only{false, false, true};
  GameEntity elite = make(EntityCategory::Unit, 200);
  EXPECT_TRUE(elite.onyx_emp_immune(
      {.rules = &plain, .category = ObjectCategory::Vehicle, .promotion_emp_immune = elite_only}));
  EXPECT_FALSE(
      make(EntityCategory::Unit, 150)
          .onyx_emp_immune({.rules = &plain, .category = ObjectCategory::Vehicle, .promotion_emp_immune = elite_only}));
}

TEST(Emp, SparkleNames) {
  rules::onyx_emp::EmpTypeRules unstated;
  rules::onyx_emp::EmpTypeRules none;
  // The outer optional is filled and the inner one empty: the type states that it has no sparkle,
  // which differs from stating nothing and taking the default.
  none.sparkles = std::optional<std::string>{};
  rules::onyx_emp::EmpTypeRules own;
  own.sparkles = std::optional<std::string>{"ZAP"};
  EXPECT_EQ(receiver::default_sparkle(unstated, "SPARK"), "SPARK");
  EXPECT_EQ(receiver::default_sparkle(none, "SPARK"), std::nullopt);
  EXPECT_EQ(receiver::default_sparkle(own, "SPARK"), "ZAP");
  // The comparison with the old default ignores case, so "spark" counts as the default and is
  // swapped for the unit's own.
  EXPECT_EQ(receiver::undeployed_sparkle("spark", "SPARK", "ZAP"), "ZAP");
  EXPECT_EQ(receiver::undeployed_sparkle("FIZZ", "SPARK", "ZAP"), "FIZZ");
  EXPECT_EQ(receiver::undeployed_sparkle(std::nullopt, "SPARK", "ZAP"), std::nullopt);
}

}  // namespace
