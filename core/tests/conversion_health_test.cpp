/*
 * Checks how health is carried over, as a share of Strength, when an object's Strength changes.
 * Each row goes through capture_in_place and through capture with both values of its last flag,
 * which must agree. The two methods part where the health was 0: in place gives 0, capture gives
 * 1.
 */
#include "sim/components/conversion_health.h"

#include <gtest/gtest.h>

#include "sim/game_entity/game_entity.h"

namespace {

using sim::conversion_health::ConversionHealth;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::intern::InternedId;

GameEntity with_health(std::int32_t health) {
  return GameEntity::new_at_frame_from_constructor_word(42, 7, 10, 20, 1, 64, InternedId{3}, health, InternedId{9},
                                                        EntityCategory::Unit, 0, 6, false, 0, 0);
}

TEST(ConversionHealth, CarriesTheRatio) {
  struct Case {
    std::int32_t health, old_strength, new_strength, in_place, checked;
  };
  // Health times new over old: 150 * 200 / 300 = 100, and 300 * 1000 / 300 = 1000, so full health
  // stays full.
  const Case cases[] = {
      {150, 300, 200, 100, 100},
      // 0.66… truncates to 0 and is raised to 1.
      {1, 300, 200, 1, 1},
      {0, 300, 200, 0, 1},
      // An old Strength of 0: an infinite ratio in place, 1 when checked.
      {5, 0, 200, 1, 1},
      {0, 0, 200, 0, 1},
      {300, 300, 1000, 1000, 1000},
  };
  for (const Case& c : cases) {
    const GameEntity e = with_health(c.health);
    EXPECT_EQ(ConversionHealth::capture_in_place(e, c.old_strength, c.new_strength), c.in_place) << c.health;
    EXPECT_EQ(ConversionHealth::capture(e, c.old_strength, c.new_strength, true), c.checked) << c.health;
    EXPECT_EQ(ConversionHealth::capture(e, c.old_strength, c.new_strength, false), c.checked) << c.health;
  }
}

}  // namespace
