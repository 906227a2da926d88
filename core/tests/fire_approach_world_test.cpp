/*
 * Checks the facts that the approach reads from a real match, with two tanks on a field instead of
 * scripted answers. The fixture builds the match and makes clear ground passable for tracked
 * vehicles; each test then takes a facts object over its world, rules and movement and compares
 * weapon reach or cell passability on either side of a limit.
 */
#include "sim/world_movers/fire_approach_world.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

#include "map/resolved_terrain/native_cell_query.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/world/simulation.h"
#include "tank_field_support.h"

namespace {

namespace faw = sim::world::fire_approach_world;
using sim::combat::attack_target::EntityTarget;
using sim::components::DriveCoord;
using tank_field::kRange;

class FireApproachWorldTest : public tank_field::TankFieldTest {
 protected:
  void SetUp() override {
    TankFieldTest::SetUp();
    build({}, [](rules::ruleset::RuleSet& rules) {
      auto& clear = rules.land.rows[0].speed_costs;
      // The speed cost is stored as the bits of a 32-bit float, so 1.0 is converted bit for bit
      // and not as a number. This row and the Track speed type set next belong together: the
      // passability test asks about that speed type.
      clear.track = util::native_x87::NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(1.0F));
      rules.objects[0].movement.speed_type = rules::locomotor_type::SpeedType::Track;
    });
    // Inside the field's playfield, nine cells apart.
    tank(3, {19, 20}, "Alpha");
    tank(4, {19, 11}, "Beta");
  }

  // Built anew from the current match at each call, so it has to be taken after SetUp has placed
  // the tanks.
  faw::WorldApproachFacts facts() {
    return faw::WorldApproachFacts(match_->world(), match_->rules(), match_->movement());
  }
};

TEST_F(FireApproachWorldTest, TheCannonReachesFromPointsWithinItsRangeOfTheTargetOnly) {
  const faw::WorldApproachFacts f = facts();
  const auto choice = f.select_weapon(3, EntityTarget{4});
  ASSERT_TRUE(choice);
  ASSERT_TRUE(choice->weapon);
  EXPECT_EQ((*choice->weapon)[0], 0u) << "the rule set's first weapon";
  EXPECT_EQ(f.weapon_range(3, choice->index), kRange);
  EXPECT_FALSE(f.can_fire_at_object(3, 4, *choice)) << "nine cells away";
  const auto target = f.target_coords(4);
  ASSERT_TRUE(target);
  struct Case {
    std::string_view name;
    std::int32_t dy;
    bool reaches;
  };
  for (const Case& c :
       {Case{"a cell short of the range", kRange - 256, true}, Case{"a cell past it", kRange + 256, false}}) {
    // Moved from the target along y only, at the same height, so the distance to the target is
    // exactly dy. One cell, 256 leptons, on either side of the range keeps the check clear of
    // rounding at the limit.
    const DriveCoord point{target->x, target->y + c.dy, target->z};
    EXPECT_EQ(f.weapon_reaches_from(3, EntityTarget{4}, *choice, point), c.reaches) << c.name;
  }
}

TEST_F(FireApproachWorldTest, CellsAreClearOnlyInTheirZoneAndInThePlayfield) {
  const faw::WorldApproachFacts f = facts();
  const auto zone = sim::pathfinding::zone_map::get_zone_id_native_in_query(
      *match_->world().zone_grid, 19, 15, rules::locomotor_type::MovementZone::Normal, false,
      map::resolved_terrain::native_cell::NativeCellQuery::isolated(*match_->world().resolved_terrain_grid()));
  ASSERT_TRUE(zone);
  const auto track = static_cast<std::uint8_t>(rules::locomotor_type::SpeedType::Track);
  EXPECT_EQ(f.cell_passability(19, 15, track, 0, *zone), 1) << "clear";
  // The same cell and speed type as above, so the zone number alone turns the answer from 1 to 2.
  EXPECT_EQ(f.cell_passability(19, 15, track, 0, *zone + 1), 2) << "another zone";
  EXPECT_TRUE(f.in_playfield(19, 15));
  EXPECT_FALSE(f.in_playfield(2, 2));
}

}  // namespace
