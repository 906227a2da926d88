// The rearm inputs of a shot, read from the firer, its type and the rules.

#include "sim/combat/occupant_rof.h"

#include <gtest/gtest.h>

#include "rules/weapon_type.h"
#include "tank_field_support.h"

namespace {

namespace orof = sim::combat::occupant_rof;
using rules::object_type::Ability;

class OccupantRofTest : public tank_field::TankFieldTest {};

TEST_F(OccupantRofTest, InputsComeFromTheFirerItsTypeAndTheRules) {
  build({}, [](rules::ruleset::RuleSet& rules) {
    auto& tank = rules.objects.back();
    // Four different places are set so that the copy can be checked entry by entry; the -1 entries
    // must come through unchanged.
    tank.combat.burst_delay = {7, -1, 9, -1};
    tank.elite_abilities.set(Ability::Rof);
    rules.general.veteran_rof = tank_field::real(0.5);
  });
  auto& firer = tank(3, {4, 4}, "Alpha");
  // This level is stored on the firer itself, not on its type, and the object_rof_factor of 0.5
  // below is read from it.
  firer.seldom->crate_multipliers.write().extra_levels[1] = 4;
  const auto& cannon = *match_->rules().weapon("Cannon");
  // The rank comes in with the call, 100 here and 200 for the elite, so one firer serves both
  // cases without being changed.
  const auto veteran = orof::rof_inputs(match_->world(), match_->rules(), {3, 100, std::nullopt}, cannon, 2, {});
  EXPECT_EQ(veteran.weapon, &cannon);
  EXPECT_EQ(veteran.burst_delays, (std::array<std::int32_t, 4>{7, -1, 9, -1}));
  EXPECT_EQ(veteran.burst_index, 2);
  EXPECT_DOUBLE_EQ(veteran.object_rof_factor, 0.5);
  EXPECT_DOUBLE_EQ(veteran.veteran_rof, 0.5);
  EXPECT_FALSE(veteran.veteran_rof_ability) << "the ability is the elite's";
  EXPECT_FALSE(veteran.onyx_rof_multiplier);
  EXPECT_FALSE(veteran.building_with_ammo);
  const auto elite = orof::rof_inputs(match_->world(), match_->rules(), {3, 200, 4}, cannon, 1, {.fire = true});
  EXPECT_TRUE(elite.veteran_rof_ability);
  EXPECT_EQ(elite.garrison, 4);
  EXPECT_TRUE(elite.fire_active);
  // A firer that is gone keeps the neutral factors.
  const auto gone = orof::rof_inputs(match_->world(), match_->rules(), {99, 200, std::nullopt}, cannon, 1, {});
  EXPECT_DOUBLE_EQ(gone.object_rof_factor, 1.0);
  // The delays and abilities are reached through the firer, so without it even rank 200 yields
  // neither.
  EXPECT_FALSE(gone.burst_delays);
  EXPECT_FALSE(gone.veteran_rof_ability);
}

}  // namespace
