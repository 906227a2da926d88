/*
 * Checks the small adapters through which trigger, restore and outcome code asks a world about
 * houses, waypoints, terrain and registered objects. Each test changes the state of the fixture's
 * world, wraps that world in one adapter and compares the answers, with emphasis on values just
 * outside the valid range. The fixture builds a match on a small field and registers three houses;
 * their order of registration is the array order that several answers depend on.
 */
#include "sim/match/world_lookups.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "path_grid_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/houses.h"
#include "sim/match/match.h"
#include "sim/object_pass/house_ownership.h"
#include "sim/terrain/terrain_object.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"

namespace {

using sim::house::HouseState;
using sim::intern::InternedId;
using sim::world::frame_completion::HouseOutcomeKind;
namespace wl = sim::match::world_lookups;

// The names and the index map must agree on the numbers: Northland is 0 and Southmark is 1 in
// both. The map's keys are in upper case, while the names keep their spelling.
std::shared_ptr<rules::ruleset::RuleSet> two_countries() {
  auto rules = std::make_shared<rules::ruleset::RuleSet>();
  rules->registry.country_names = {"Northland", "Southmark"};
  rules->registry.country_index_map.try_emplace("NORTHLAND", rules::ruleset::CountryIdx{0});
  rules->registry.country_index_map.try_emplace("SOUTHMARK", rules::ruleset::CountryIdx{1});
  return rules;
}

// A match on a small field with three houses: ALPHA of no country, then
// BRAVO and CHARLIE, both of Southmark.
class WorldLookupsTest : public ::testing::Test {
 protected:
  // The members build on one another from top to bottom: the match takes the rules, world refers
  // into the match, and the ids come from that world's interner. Moving one above its source would
  // use something not yet built.
  std::shared_ptr<rules::ruleset::RuleSet> rules = two_countries();
  std::unique_ptr<sim::match::Match> match = sim::match::build_match_on_terrain(
      rules, path_grid_support::grid_from_rows({"....", "....", "...."}), {0, -100, -1, 1000, 1000}, {.seed = 1});
  sim::world::Simulation& world = match->world();
  InternedId alpha = world.interner.intern("ALPHA");
  InternedId bravo = world.interner.intern("BRAVO");
  InternedId charlie = world.interner.intern("CHARLIE");

  void SetUp() override {
    // Interned in lower case, unlike the rules' spelling, so finding the country's houses has to
    // work across the difference.
    const InternedId southmark = world.interner.intern("southmark");
    ASSERT_TRUE(world.houses.register_house(HouseState::fresh(alpha, 0, std::nullopt, true, 0, 1)));
    ASSERT_TRUE(world.houses.register_house(HouseState::fresh(bravo, 1, southmark, false, 0, 1)));
    ASSERT_TRUE(world.houses.register_house(HouseState::fresh(charlie, 1, southmark, false, 0, 1)));
  }
};

TEST_F(WorldLookupsTest, TriggersFindHousesByTheRulesCountries) {
  const wl::WorldHouseLookup lookup(world, *rules);
  EXPECT_EQ(lookup.country_name(1), "Southmark");
  EXPECT_EQ(lookup.country_name(2), std::nullopt);
  // 65537 has 1 in its low 16 bits. Cut down to 16 bits it would wrongly find Southmark.
  EXPECT_EQ(lookup.country_name(65536 + 1), std::nullopt);
  EXPECT_EQ(lookup.country_index("sOUTHMARK"), 1);
  EXPECT_EQ(lookup.country_index("Westvale"), std::nullopt);
  const std::vector<std::pair<InternedId, std::optional<std::string>>> order{
      {alpha, std::nullopt}, {bravo, "southmark"}, {charlie, "southmark"}};
  EXPECT_EQ(lookup.houses_in_array_order(), order);

  struct Case {
    std::uint32_t selector;
    std::optional<InternedId> house;
  };
  // Country 1 is held first by BRAVO in array order; no house holds
  // country 0; 65537 names no house even though its low bits are 1.
  for (const Case& c : std::vector<Case>{{1, bravo}, {0, std::nullopt}, {2, std::nullopt}, {65537, std::nullopt}}) {
    EXPECT_EQ(sim::world::house_ownership::house_by_trigger_selector(c.selector, {}, lookup), c.house) << c.selector;
  }
}

TEST_F(WorldLookupsTest, TechRecheckReachesEveryHouse) {
  // Cleared first, so that a flag which was already set cannot make the test pass.
  for (const InternedId id : world.houses.order()) world.houses.at_mut(id).tech_recheck = false;
  wl::WorldTechRecheck(world).recheck_every_house();
  for (const InternedId id : world.houses.order()) EXPECT_TRUE(world.houses.at(id).tech_recheck);
}

TEST_F(WorldLookupsTest, RestoredOutcomesFollowTheHousesInArrayOrder) {
  world.session.binary_frame = 50;
  world.houses.at_mut(alpha).has_lost = true;
  world.houses.at_mut(bravo).has_won = true;
  world.houses.at_mut(bravo).has_lost = true;
  world.houses.at_mut(charlie).has_won = true;
  // This timer runs from frame 40 to 60, so at frame 50 Charlie's win is still held back and no
  // outcome is waiting.
  world.houses.at_mut(charlie).allow_win_timer = sim::timer::CdTimer::started(40, 20);
  const wl::WorldRestoredHouses houses(world);
  EXPECT_EQ(houses.house_count(), 3u);
  // A win outranks a loss; a running allow-win timer holds the outcome back.
  const std::vector<std::optional<HouseOutcomeKind>> expected{HouseOutcomeKind::Defeat, HouseOutcomeKind::Victory,
                                                              std::nullopt, std::nullopt};
  // The list has one entry more than there are houses: index 3 lies past the end and must give no
  // outcome.
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(houses.waiting_outcome(i), expected[i]) << i;
}

TEST_F(WorldLookupsTest, WaypointsAndTheirGround) {
  // Waypoint 5 lies on cell (0, 0), which counts as not placed: it has a slot but gives no cell,
  // just like waypoint 6, which is not in the map.
  world.session.waypoints = {{0, {1, 2}}, {18277, {3, 1}}, {5, {0, 0}}};
  const wl::WorldWaypointGround ground(world);
  struct Case {
    std::int32_t waypoint;
    std::optional<std::size_t> slot;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> cell;
  };
  // Slots run from 0 to 18277. The numbers just outside, -1 and 18278, give no slot, so no cell is
  // asked for.
  const std::vector<Case> cases{
      {0, 0, std::pair<std::uint16_t, std::uint16_t>{1, 2}},
      {18277, 18277, std::pair<std::uint16_t, std::uint16_t>{3, 1}},
      {5, 5, std::nullopt},
      {6, 6, std::nullopt},
      {18278, std::nullopt, std::nullopt},
      {-1, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto slot = ground.waypoint_slot(c.waypoint);
    EXPECT_EQ(slot, c.slot) << c.waypoint;
    if (slot) {
      EXPECT_EQ(ground.waypoint_cell(*slot), c.cell) << c.waypoint;
    }
  }
  // The centre of the cell in leptons: 1 * 256 + 128 is 384 and 2 * 256 + 128 is 640, with flat
  // ground at height 0.
  EXPECT_EQ(ground.cell_ground_coord(1, 2), (sim::world::ion_blast::Coord{384, 640, 0}));
  // The adapter made earlier sees the terrain go, so it reads the world at each call and keeps no
  // copy of the ground.
  world.resolved_terrain.reset();
  EXPECT_EQ(ground.cell_ground_coord(1, 2), std::nullopt);
}

TEST_F(WorldLookupsTest, RestoredShotsMeetTheLogicListAndTerrainObjects) {
  // The two ids are registered in one place each, so every check is tried with an id that the
  // other one knows.
  world.logic.join(7);
  world.map_stores->terrain_objects.objects.write().emplace(9, sim::terrain_object::TerrainObjectState{});
  const wl::WorldRestoreChecks checks(world);
  EXPECT_TRUE(checks.registered_in_logic_or_display(7));
  EXPECT_FALSE(checks.registered_in_logic_or_display(9));
  EXPECT_TRUE(checks.terrain_object_exists(9));
  EXPECT_FALSE(checks.terrain_object_exists(7));
}

}  // namespace
