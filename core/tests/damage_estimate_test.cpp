// The damage estimate of a shot and the movement's reach answers, on the
// tank field.

#include "sim/combat/damage_estimate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rules/weapon_type.h"
#include "sim/game_entity/combat/veterancy.h"
#include "sim/world_movers/movement_wiring.h"
#include "tank_field_support.h"

namespace {

using rules::object_type::Ability;

class DamageEstimateTest : public tank_field::TankFieldTest {};

// A cannon of Damage 50 against a tank with full verses; the weapon's own
// kinds, the firer's firepower and the target's armour change it.
TEST_F(DamageEstimateTest, EstimatesTheReceiptWithoutItsEffects) {
  struct Case {
    std::string what;
    // Edits a copy of the cannon, so the match's own rules stay as built. An empty function leaves
    // the copy unchanged.
    std::function<void(rules::weapon_type::WeaponType&)> weapon;
    std::function<void(rules::ruleset::RuleSet&)> rules;
    std::uint32_t firer_veterancy = 0;
    std::uint32_t target_veterancy = 0;
    std::int32_t expected = 0;
  };
  // One pair of factors serves both sides: a veteran firer gives 50 x 1.5 = 75, a veteran target
  // 50 / 2.0 = 25. With a damage of 1 the division leaves 0.5, which would truncate to 0, so the
  // floor of 1 decides the result.
  const auto veteran_bonus = [](rules::ruleset::RuleSet& r) {
    auto& tank = r.objects.back();
    tank.veteran_abilities.set(Ability::Firepower);
    tank.veteran_abilities.set(Ability::Stronger);
    r.general.veteran_combat = tank_field::real(1.5);
    r.general.veteran_armor = tank_field::real(2.0);
  };
  // The raw bits of a float, which is why the loop passes it through from_bits; 0 is the pattern
  // of 0.0.
  const std::uint32_t veteran = sim::combat::veterancy::kRawVeteran;
  const std::vector<Case> cases{
      {"plain", {}, {}, 0, 0, 50},
      {"sonic", [](auto& w) { w.is_sonic = true; }, {}, 0, 0, 0},
      {"fire particles", [](auto& w) { w.use_fire_particles = true; }, {}, 0, 0, 0},
      {"no damage", [](auto& w) { w.damage = 0; }, {}, 0, 0, 0},
      {"healing", [](auto& w) { w.damage = -50; }, {}, 0, 0, -50},
      {"no warhead", [](auto& w) { w.warhead = "Nothing"; }, {}, 0, 0, 0},
      {"veteran firer", {}, veteran_bonus, veteran, 0, 75},
      {"veteran target", {}, veteran_bonus, 0, veteran, 25},
      {"defended to nothing still passes 1", [](auto& w) { w.damage = 1; }, veteran_bonus, 0, veteran, 1},
  };
  for (const Case& c : cases) {
    build({}, c.rules);
    tank(3, {4, 4}, "Alpha").veterancy.raw = util::native_x87::NativeF32Bits::from_bits(c.firer_veterancy);
    tank(4, {6, 4}, "Beta").veterancy.raw = util::native_x87::NativeF32Bits::from_bits(c.target_veterancy);
    rules::weapon_type::WeaponType weapon = *match_->rules().weapon("Cannon");
    // Calling an empty std::function throws, so cases without a weapon change must skip the call.
    if (c.weapon) c.weapon(weapon);
    EXPECT_EQ(sim::combat::damage_estimate::estimated_damage_on(match_->world(), match_->rules(), 3, 4, weapon),
              c.expected)
        << c.what;
  }
  const auto& cannon = *match_->rules().weapon("Cannon");
  // An id with no entity behind it, as target or as firer, gives an estimate of 0.
  EXPECT_EQ(sim::combat::damage_estimate::estimated_damage_on(match_->world(), match_->rules(), 3, 99, cannon), 0);
  EXPECT_EQ(sim::combat::damage_estimate::estimated_damage_on(match_->world(), match_->rules(), 99, 4, cannon), 0);
  // The last case's field is still in place with its veteran target, so without the flag this shot
  // would give 50 / 2.0 = 25.
  match_->world().session.no_damage = true;
  EXPECT_EQ(sim::combat::damage_estimate::estimated_damage_on(match_->world(), match_->rules(), 3, 4, cannon), 0);
}

// The match's movement answers tell a weapon's range and whether a tank
// can fire at its attack target from where it stands.
TEST_F(DamageEstimateTest, MovementAsksTheWorldForReach) {
  build();
  auto& world = match_->world();
  auto& movement = match_->movement();
  tank(3, {4, 4}, "Alpha");
  // The two targets stand 3 and 12 cells from the firer on the same row, one on either side of the
  // cannon's reach.
  tank(4, {7, 4}, "Beta");
  tank(5, {16, 4}, "Beta");
  EXPECT_EQ(movement.weapon_range(world, 3, 0), tank_field::kRange);
  EXPECT_EQ(movement.weapon_range(world, 99, 0), 0);
  EXPECT_EQ(movement.can_fire_at_target(world, 3), 0) << "no target";
  world.substrate.store.get_mut(3)->attack_target.target = sim::combat::attack_target::EntityTarget{4};
  EXPECT_EQ(movement.can_fire_at_target(world, 3), 1);
  world.substrate.store.get_mut(3)->attack_target.target = sim::combat::attack_target::EntityTarget{5};
  EXPECT_EQ(movement.can_fire_at_target(world, 3), 0);
  // No tank stands on this cell, 2 across and 1 down from the firer: a bare cell is judged by
  // reach as an entity is.
  world.substrate.store.get_mut(3)->attack_target.target = sim::combat::attack_target::CellTarget{6, 5};
  EXPECT_EQ(movement.can_fire_at_target(world, 3), 1);
}

}  // namespace
