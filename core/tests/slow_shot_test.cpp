// An infantry's slow shot scatters whoever stands in its target's cell:
// the decision and its points, on the tank field.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "rules/weapon_type.h"
#include "sim/combat/world_fire.h"
#include "tank_field_support.h"

namespace {

namespace wf = sim::combat::world_fire;
using sim::combat::attack_target::CellTarget;
using sim::combat::attack_target::EntityTarget;

class SlowShotTest : public tank_field::TankFieldTest {};

// The comparison is strict: with Incoming at 10, speed 9 scatters and speed 10 does not. A slow
// shot also needs a target that exists; no entity 99 is placed, so that case yields nothing even
// at speed 0.
TEST_F(SlowShotTest, OnlyAShotSlowerThanIncomingScatters) {
  struct Case {
    const char* what;
    std::int32_t speed;
    std::optional<sim::combat::attack_target::TargetKind> target;
    bool scatters;
  };
  const std::vector<Case> cases{
      {"slow at a tank", 9, EntityTarget{4}, true},          {"slow at a cell", 0, CellTarget{9, 9}, true},
      {"as fast as Incoming", 10, EntityTarget{4}, false},   {"no target", 0, std::nullopt, false},
      {"a target that is gone", 0, EntityTarget{99}, false},
  };
  for (const Case& c : cases) {
    build({}, [&](rules::ruleset::RuleSet& rules) {
      rules.combat_damage.incoming = 10;
      rules.weapons.front().speed = c.speed;
    });
    auto& firer = tank(3, {4, 4}, "Alpha");
    tank(4, {7, 5}, "Beta");
    firer.attack_target.target = c.target;
    const auto shot = wf::slow_shot_scatter(match_->world(), match_->rules(), 3);
    ASSERT_EQ(shot.has_value(), c.scatters) << c.what;
    // Cases without a scatter end here, which also guarantees that the target dereferenced below
    // is set.
    if (!shot) continue;
    // Points are in units of 256 to a cell, so the division recovers the cell: 4,4 for the firer.
    EXPECT_EQ(shot->firer.x / 256, 4) << c.what;
    EXPECT_EQ(shot->firer.y / 256, 4) << c.what;
    // An entity target resolves to where the tank stands, cell 7,5, while a cell target gives its
    // own cell, 9,9.
    const bool at_tank = std::holds_alternative<EntityTarget>(*c.target);
    EXPECT_EQ(shot->target.x / 256, at_tank ? 7 : 9) << c.what;
    EXPECT_EQ(shot->target.y / 256, at_tank ? 5 : 9) << c.what;
  }
}

}  // namespace
