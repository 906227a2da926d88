/*
 * Checks how a house picks its enemy and how a numbered selector is turned into a house.
 * update_anger_nodes adds an amount to one house's grudge against another and then chooses
 * enemy_house anew, so the first test feeds it amounts and reads the choice back from the same
 * world. Scores pile up from call to call within that test, which makes the order of its calls
 * matter.
 */
#include "sim/house/anger.h"

#include <gtest/gtest.h>

#include <memory>

#include "path_grid_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/type_queries.h"
#include "sim/match/match.h"
#include "sim/world/simulation.h"

namespace {

using sim::house::HouseState;
using sim::intern::InternedId;

class HouseAngerTest : public ::testing::Test {
 protected:
  std::shared_ptr<rules::ruleset::RuleSet> rules = std::make_shared<rules::ruleset::RuleSet>();
  // Members are built in the order declared: the match needs the rules, the world reference needs
  // the match and the ids need the world's interner.
  std::unique_ptr<sim::match::Match> match = sim::match::build_match_on_terrain(
      rules, path_grid_support::grid_from_rows({"....", "...."}), {0, -100, -1, 1000, 1000}, {.seed = 1});
  sim::world::Simulation& world = match->world();
  InternedId h = world.interner.intern("ALPHA");
  InternedId a = world.interner.intern("BRAVO");
  InternedId b = world.interner.intern("CHARLIE");

  void SetUp() override {
    // The order of adding is the array order that settles ties: ALPHA, BRAVO, CHARLIE.
    for (const InternedId id : {h, a, b}) {
      ASSERT_TRUE(sim::house::add_house(world, HouseState::fresh(id, 0, std::nullopt, false, 0, 1)));
    }
  }
  HouseState& state(InternedId id) { return world.houses.at_mut(id); }
};

TEST_F(HouseAngerTest, TheMostHatedHouseIsChosenInArrayOrder) {
  sim::house::update_anger_nodes(world, h, h, 50, false, sim::house::kCentreIgnored);
  EXPECT_FALSE(state(h).grudge_scores.contains(h));
  EXPECT_EQ(state(h).enemy_house, std::nullopt);
  sim::house::update_anger_nodes(world, h, b, 5, false, sim::house::kCentreIgnored);
  EXPECT_EQ(state(h).enemy_house, b);
  // A tie keeps the earlier house of the array order.
  sim::house::update_anger_nodes(world, h, a, 5, false, sim::house::kCentreIgnored);
  EXPECT_EQ(state(h).enemy_house, a);
  // With distance, a strictly nearer house wins the tie.
  state(h).base_center = sim::house::Cell{10, 10};
  state(a).base_center = sim::house::Cell{40, 40};
  state(b).base_center = sim::house::Cell{12, 10};
  // An amount of 0 leaves both grudges at 5 and only repeats the choice; CHARLIE is 2 cells away,
  // BRAVO 30 on each axis.
  sim::house::update_anger_nodes(world, h, a, 0, false, sim::house::kCentreNearest);
  EXPECT_EQ(state(h).enemy_house, b);
  // Allies and defeated houses are never chosen; then nobody is.
  sim::house::make_ally_with(world, h, b, 1);
  EXPECT_EQ(state(h).enemy_house, a);
  EXPECT_EQ(state(h).grudge_scores.at(b), 0);
  state(a).is_defeated = true;
  sim::house::update_anger_nodes(world, h, a, 1, false, sim::house::kCentreIgnored);
  EXPECT_EQ(state(h).enemy_house, std::nullopt);
}

TEST_F(HouseAngerTest, SelectorsNameHouses) {
  const sim::house::SelectorCandidates given{
      .fallback = h, .invoker = a, .killer = std::nullopt, .victim = b, .random = std::nullopt};
  // Selectors 1 and 3 give the invoker and the victim; 0, 2, 4 and 7 give the fallback house, and
  // 5, 6 and 8 none.
  struct Case {
    std::uint8_t selector;
    std::optional<InternedId> expected;
  };
  // Without sides in the rules every house type's side is unknown, as is
  // the civilian side's: every house counts as civilian.
  for (const auto& [selector, expected] : std::vector<Case>{
           {0, h}, {1, a}, {2, h}, {3, b}, {4, h}, {5, std::nullopt}, {6, std::nullopt}, {7, h}, {8, std::nullopt}}) {
    EXPECT_EQ(sim::house::house_kind(world.interner, world.houses, selector, given, *rules), expected) << +selector;
  }
  // An id with no house is not civilian, though every house that exists counts as one here.
  EXPECT_FALSE(sim::house::house_type_is_civilian(world.interner, world.houses, InternedId{999}, *rules));
}

}  // namespace
