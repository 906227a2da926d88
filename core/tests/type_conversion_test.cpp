#include "sim/game_entity/type_conversion.h"

#include <gtest/gtest.h>

namespace {

using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::intern::InternedId;
namespace tc = sim::game_entity::type_conversion;

GameEntity make(EntityCategory category) {
  return GameEntity::new_at_frame_from_constructor_word(42, 7, 10, 20, 1, 64, InternedId{3}, 300, InternedId{9},
                                                        category, 0, 6, false, 0, 0);
}

TEST(TypeConversion, SurfaceOfTheCell) {
  EXPECT_EQ(tc::conversion_surface(true, 2), tc::Surface::Land);
  EXPECT_EQ(tc::conversion_surface(false, 2), tc::Surface::Water);
  EXPECT_EQ(tc::conversion_surface(false, 6), tc::Surface::Water);
  EXPECT_EQ(tc::conversion_surface(false, 0), tc::Surface::Land);
  EXPECT_EQ(tc::conversion_surface(false, std::nullopt), std::nullopt);
}

TEST(TypeConversion, AmmunitionFollowsTheNewType) {
  GameEntity e = make(EntityCategory::Unit);
  tc::carry_ammo(e, 4);
  EXPECT_FALSE(e.seldom->ammo);
  e.seldom->ammo.emplace();
  e.seldom->ammo->current = 6;
  e.seldom->ammo->max = 8;
  tc::carry_ammo(e, 4);
  EXPECT_EQ(e.seldom->ammo->current, 4);
  EXPECT_EQ(e.seldom->ammo->max, 4);
  tc::carry_ammo(e, 10);
  EXPECT_EQ(e.seldom->ammo->current, 4);
  EXPECT_EQ(e.seldom->ammo->max, 10);
}

TEST(TypeConversion, BarrelKeptGainedOrLost) {
  GameEntity aircraft = make(EntityCategory::Aircraft);
  aircraft.barrel_facing.reset();
  tc::refit_barrel(aircraft, false, 200);
  ASSERT_TRUE(aircraft.barrel_facing);
  EXPECT_EQ(aircraft.barrel_facing->current, aircraft.body_facing.current);
  EXPECT_EQ(aircraft.barrel_facing->rot_per_frame, 127 * 256);

  GameEntity vehicle = make(EntityCategory::Unit);
  vehicle.barrel_facing = sim::movement::facing_class::FacingClass{};
  tc::refit_barrel(vehicle, false, 5);
  EXPECT_FALSE(vehicle.barrel_facing);
  tc::refit_barrel(vehicle, true, 5);
  ASSERT_TRUE(vehicle.barrel_facing);
  EXPECT_EQ(vehicle.barrel_facing->rot_per_frame, 5 * 256);
}

}  // namespace
