/*
 * Checks how far ahead of a moving target to aim, and which speed a shot is taken to have. The
 * lead cases are plain numbers; the speed cases build a small rule set and compare with the
 * ballistic calculation.
 */
#include "sim/combat/aim_coord.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/weapon_type.h"
#include "util/native_ballistics.h"

namespace {

using sim::combat::aim_coord::lead_leptons;
using sim::combat::aim_coord::shot_speed;

TEST(AimCoordTest, LeadIsDistanceOverNineTenthsOfShotSpeedTimesTargetSpeed) {
  struct Case {
    std::int32_t distance, shot, target, lead;
  };
  // First row: 900 / (0.9 * 100) = 10, times 9 gives 90. A negative target speed truncates toward
  // zero, so -77.7 becomes -77, not -78.
  const Case cases[] = {
      {900, 100, 9, 90},    // exact
      {1800, 100, 9, 180},  // twice the distance, twice the lead
      {1000, 100, 7, 77},   // 77.7... truncated
      {1000, 100, -7, -77}, {0, 100, 9, 0}, {1000, 100, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lead_leptons(c.distance, c.shot, c.target), c.lead) << c.distance << " " << c.shot << " " << c.target;
  }
}

// Speed zero would be the divisor, so it needs its own answer of 0.
TEST(AimCoordTest, AShotOfSpeedZeroLeadsByNothing) {
  EXPECT_EQ(lead_leptons(1000, 0, 7), 0);
  EXPECT_EQ(lead_leptons(0, 0, 7), 0);
}

TEST(AimCoordTest, OnlyAProjectileThatDoesNotHomeFliesAtTheBallisticSpeed) {
  rules::ruleset::RuleSet rules;
  rules::projectile_type::ProjectileType arc;
  arc.name = "Arc";
  arc.rot = 0;
  rules::projectile_type::ProjectileType homing;
  homing.name = "Homing";
  homing.rot = 12;
  rules.projectiles.push_back(arc);
  // The handle's number is the projectile's position in the list, so it must follow the push
  // order.
  rules.projectile_names.insert_or_assign("Arc", rules.issue<rules::ruleset::ProjectileHandle>(0));
  rules.projectiles.push_back(homing);
  rules.projectile_names.insert_or_assign("Homing", rules.issue<rules::ruleset::ProjectileHandle>(1));

  rules::weapon_type::WeaponType weapon;
  weapon.speed = 40;
  EXPECT_EQ(shot_speed(rules, weapon, 2048), 40) << "no projectile";
  weapon.projectile = "Homing";
  EXPECT_EQ(shot_speed(rules, weapon, 2048), 40);
  weapon.projectile = "Arc";
  const auto gravity = util::native_ballistics::GravitySetting::integer(rules.general.gravity);
  const std::int32_t ballistic = util::native_ballistics::ballistic_launch_speed(2048, gravity, false);
  // Guards the next check, which could not tell the two speeds apart if both were 40.
  EXPECT_NE(ballistic, 40);
  EXPECT_EQ(shot_speed(rules, weapon, 2048), ballistic);
  EXPECT_LT(shot_speed(rules, weapon, 512), ballistic) << "a nearer target needs a slower arc";
}

}  // namespace
