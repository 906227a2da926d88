/*
 * Checks how a unit's current weapon and turret index follow its gunner weapon, and how a charge
 * turret's index follows the rearm timer instead. The charge tests set the delay and timer on the
 * entity first, because update_charge_turret works the index out from both.
 */
#include "sim/game_entity/gunner.h"

#include <gtest/gtest.h>

#include "sim/game_entity/game_entity.h"

namespace {

using sim::game_entity::GameEntity;
using sim::game_entity::gunner::GunnerType;
using sim::timer::CdTimer;

GameEntity unit() {
  return GameEntity::new_at_frame_from_constructor_word(1, 1, 0, 0, 0, 0, {}, 100, {},
                                                        sim::game_entity::EntityCategory::Unit, 0, 5, false, 0, 0);
}

GunnerType gunner() {
  GunnerType type;
  type.weapon_count = 20;
  type.weapon_turrets.assign(20, 0);
  // Only weapons 3 and 19 have a turret other than 0, so a 2 or a 5 shows that the index came from
  // this table.
  type.weapon_turrets[3] = 2;
  type.weapon_turrets[19] = 5;
  return type;
}

TEST(Gunner, WeaponsOutsideTheLimitBecomeWeaponZero) {
  struct Case {
    std::int32_t weapon;
    bool extended;
    std::int32_t number;
    std::int32_t turret;
  };
  // Weapon 18 is below the count of 20 yet falls back to 0 without the extended flag; with it, 19
  // is accepted and 20 isn't.
  for (const Case c : {Case{3, false, 3, 2}, Case{18, false, 0, 0}, Case{-1, false, 0, 0}, Case{19, true, 19, 5},
                       Case{20, true, 0, 0}}) {
    GameEntity e = unit();
    e.set_gunner_weapon(c.weapon, gunner(), c.extended);
    EXPECT_EQ(e.current_weapon_number(), c.number) << c.weapon;
    EXPECT_EQ(e.current_turret_index(), c.turret) << c.weapon;
  }
  GunnerType charge = gunner();
  charge.charge_turret = true;
  GameEntity e = unit();
  e.set_gunner_weapon(3, charge, false);
  // A charge turret doesn't take its index from the table: weapon 3 would give 2 there.
  EXPECT_EQ(e.current_turret_index(), -1);
}

TEST(Gunner, ChargeTurretFollowsTheRearmTimer) {
  GunnerType type;
  type.charge_turret = true;
  type.turret_count = 4;
  GameEntity e = unit();
  e.seldom->turret_selection.charge_turret_delay = 100;
  struct Case {
    CdTimer rearm;
    std::int32_t index;
  };
  // At frame 100 the first timer has 50 of 100 frames left: 50 * 4 / 100 = 2. With all 100 left
  // the result would be 4, one past the last turret, so it is held at 3.
  for (const Case c : {Case{CdTimer::started(50, 100), 2}, Case{CdTimer::started(100, 100), 3}, Case{CdTimer{}, 0}}) {
    e.seldom->rearm_timer.timer = c.rearm;
    EXPECT_TRUE(e.update_charge_turret(100, type));
    EXPECT_EQ(e.current_turret_index(), c.index);
  }
  // With a delay of 0 there is nothing to divide by, and the index is 0 even though the timer
  // still runs.
  e.seldom->turret_selection.charge_turret_delay = 0;
  e.seldom->rearm_timer.timer = CdTimer::started(50, 100);
  e.update_charge_turret(100, type);
  EXPECT_EQ(e.current_turret_index(), 0);
  EXPECT_FALSE(e.update_charge_turret(100, GunnerType{}));
}

TEST(Gunner, ChargeTurretRestsOnlyOnceTheTimerIsDoneAndTheIndexFits) {
  GunnerType type;
  type.charge_turret = true;
  type.turret_count = 4;
  GameEntity e = unit();
  e.seldom->turret_selection.charge_turret_delay = 100;
  e.seldom->rearm_timer.timer = CdTimer::started(50, 100);
  e.update_charge_turret(100, type);
  EXPECT_FALSE(e.charge_turret_rests(100, type));
  e.seldom->rearm_timer.timer = CdTimer::started(0, 10);
  EXPECT_FALSE(e.charge_turret_rests(100, type));  // the index is still 2
  // The timer ran out at frame 10, so this update brings the index down to 0, and only then does
  // the turret rest.
  e.update_charge_turret(100, type);
  EXPECT_TRUE(e.charge_turret_rests(100, type));
  EXPECT_TRUE(e.charge_turret_rests(100, GunnerType{}));
}

}  // namespace
