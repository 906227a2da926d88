/*
 * Checks the store of houses and the state of a single house. The store keeps two orders,
 * registration order for array access and id order for iteration, and refuses a second house under
 * a taken name. Small operations are tried on one state without a store. Saved houses must read
 * back equal and hash alike, while a saved order that doesn't fit its houses is refused on
 * reading. The last test follows the state hash of a small match as houses are added, changed and
 * cloned.
 */
#include "sim/house/houses.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "path_grid_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/house_hash.h"
#include "sim/match/match.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "util/save_codec/save_codec.h"
#include "util/state_hasher.h"

namespace {

using sim::house::Houses;
using sim::house::HouseState;
using sim::intern::InternedId;

HouseState house(std::uint32_t id, bool human = false) {
  return HouseState::fresh(InternedId{id}, 0, std::nullopt, human, 1000, 10);
}

TEST(HousesTest, ArrayOrderIsRegistrationOrderAndKeyOrderIsById) {
  Houses houses;
  for (const std::uint32_t id : {9u, 4u, 7u}) ASSERT_TRUE(houses.register_house(house(id)));
  EXPECT_EQ(std::vector<InternedId>(houses.order().begin(), houses.order().end()),
            (std::vector<InternedId>{InternedId{9}, InternedId{4}, InternedId{7}}));
  std::vector<InternedId> keys;
  for (const auto& [id, state] : houses.states()) keys.push_back(id);
  EXPECT_EQ(keys, (std::vector<InternedId>{InternedId{4}, InternedId{7}, InternedId{9}}));
  // The index counts in registration order: 7 was registered third and gets 2, though it comes
  // second by id.
  EXPECT_EQ(houses.index_of(InternedId{7}), 2u);
  EXPECT_EQ(houses.index_of(InternedId{5}), std::nullopt);
  EXPECT_EQ(houses.get(InternedId{5}), nullptr);
  // A second registration of a name is refused and changes nothing.
  const auto again = houses.register_house(house(4, true));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "House InternedId(4) is already registered");
  EXPECT_EQ(houses.len(), 3u);
  EXPECT_FALSE(houses.at(InternedId{4}).is_human);
}

TEST(HousesTest, FreshHouseDefaults) {
  const HouseState h = HouseState::fresh(InternedId{3}, 1, InternedId{5}, true, 700, 4);
  EXPECT_TRUE(h.player_control);
  EXPECT_TRUE(h.initial_sight_refresh_pending);
  EXPECT_TRUE(h.tech_recheck);
  EXPECT_FALSE(h.is_defeated || h.has_won || h.has_lost || h.to_die);
  EXPECT_EQ(h.allow_win_timer, (sim::timer::CdTimer{-1, 0}));
  EXPECT_EQ(h.strategy_timer, (sim::timer::CdTimer{0, 0}));
  EXPECT_EQ(h.eva_funds_timer, (sim::timer::CdTimer{0, 1}));
  EXPECT_EQ(h.economy.credits(), 700);
  EXPECT_EQ(h.house_type_id(), InternedId{5});
  // The threat map has 130 * 130 entries and is there in full from the start.
  EXPECT_EQ(h.spatial_threat.size(), 16900u);
}

TEST(HousesTest, SmallOperations) {
  HouseState h = house(1);
  h.add_anger(InternedId{2}, 0);
  EXPECT_FALSE(h.grudge_scores.contains(InternedId{2}));
  h.add_anger(InternedId{2}, 5);
  // Adding 0 keeps a score that exists, while adding 0 without one must not create an entry.
  h.add_anger(InternedId{2}, 0);
  EXPECT_EQ(h.grudge_scores.at(InternedId{2}), 5);
  EXPECT_TRUE(h.append_build_const(11));
  EXPECT_FALSE(h.append_build_const(11));
  EXPECT_EQ(h.build_const_order.size(), 1u);
  // A count of -1 wraps to 0 and leaves the history; the built total rises.
  h.produced_type_counts[1][3] = -1;
  h.record_scored_production(1, 3);
  EXPECT_FALSE(h.produced_type_counts[1].contains(3));
  EXPECT_EQ(h.stats.built, 1u);
  EXPECT_EQ(h.validate_production_history().error().message(), "Built total disagrees with produced type history");
  h.record_scored_production(0, 2);
  // The second record raised built to 2, but the history holds a single item; setting built to 1
  // makes the two agree again.
  h.stats.built = 1;
  EXPECT_TRUE(h.validate_production_history());

  struct NameCase {
    std::string name;
    bool passes;
  };
  // Twenty characters fit and twenty-one don't. The explicit length 3 keeps the NUL inside the
  // string, where a plain literal would end at it. The bytes C4 80 encode U+0100, one past what a
  // single byte can hold, while C3 A9 encodes U+00E9, which fits.
  for (const auto& [name, passes] : std::vector<NameCase>{{std::string(20, 'a'), true},
                                                          {std::string(21, 'a'), false},
                                                          {std::string("a\0b", 3), false},
                                                          {"\xC4\x80", false},
                                                          {"\xC3\xA9t\xC3\xA9", true}}) {
    h.native_scenario_name = name;
    EXPECT_EQ(h.validate_scenario_name().has_value(), passes) << name;
  }
  // The lookup ignores case but needs the whole name, so allie without its last letter finds
  // nothing.
  EXPECT_EQ(sim::house::side_index_alias("RuSSia"), 1);
  EXPECT_EQ(sim::house::side_index_alias("ALLIES"), 0);
  EXPECT_EQ(sim::house::side_index_alias("allie"), std::nullopt);
  EXPECT_EQ(sim::house::side_index_alias("zudo "), std::nullopt);
  EXPECT_EQ(sim::house::side_index_alias(std::nullopt), std::nullopt);
}

TEST(HousesTest, SavedFormRoundTripsAndRefusesBrokenOrders) {
  Houses houses;
  ASSERT_TRUE(houses.register_house(house(9, true)));
  // Registering returns a result around a pointer, hence the two dereferences. The reference leads
  // to the stored house, so the changes below end up in the saved bytes.
  HouseState& second = **houses.register_house(house(4));
  second.has_lost = true;
  second.grudge_scores[InternedId{9}] = 12;
  second.stats.units_killed = 3;
  second.spatial_threat[20] = 6;
  second.tracking.unit_types[InternedId{2}] = 1;
  second.economy.set_score(50);

  const auto bytes = util::save_codec::serialize(houses);
  ASSERT_TRUE(bytes);
  const auto back = util::save_codec::deserialize<Houses>(*bytes);
  ASSERT_TRUE(back) << back.error().message();
  // The unsaved revision restarts at 0.
  Houses expected = houses;
  for (const auto id : expected.order()) expected.at_mut(id).spatial_threat_revision = 0;
  EXPECT_EQ(back->value, expected);
  // Saving the loaded houses again must give the same bytes, or a save would change by being
  // loaded.
  EXPECT_EQ(*util::save_codec::serialize(back->value), *bytes);
  const sim::scenario_session::ScenarioSession session;
  util::state_hasher::StateHasher a;
  util::state_hasher::StateHasher b;
  sim::house::hash_houses(a, session, houses);
  sim::house::hash_houses(b, session, back->value);
  EXPECT_EQ(a.finish(), b.finish());

  // order is what gets saved. misnamed_key picks the house whose name is set to 77 while its key
  // stays, and 0 changes none.
  struct Case {
    std::vector<std::uint32_t> order;
    std::uint32_t misnamed_key;
    const char* message;
  };
  for (const auto& c :
       std::vector<Case>{{{9, 4, 9}, 0, "House array order names InternedId(9) twice or without a House"},
                         {{9, 5}, 0, "House array order names InternedId(5) twice or without a House"},
                         {{9}, 0, "House array order omits a registered House"},
                         {{9, 4}, 4, "House InternedId(4) is saved under another House's name"}}) {
    auto states = houses.states();
    if (c.misnamed_key != 0) states.at(InternedId{c.misnamed_key}).name = InternedId{77};
    std::vector<InternedId> order;
    for (const auto id : c.order) order.push_back(InternedId{id});
    // Writing accepts the broken order; the refusal comes from reading. states is a new copy in
    // each round, so a changed name doesn't reach the next case.
    const auto refused = util::save_codec::serialize(sim::house::SavedHouses{states, order});
    ASSERT_TRUE(refused);
    const auto read = util::save_codec::deserialize<Houses>(*refused);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message().find(c.message), std::string::npos) << read.error().message();
  }
}

TEST(HousesTest, HashFoldsNothingForNoHousesAndTellsHousesApart) {
  auto rules = std::make_shared<rules::ruleset::RuleSet>();
  auto match = sim::match::build_match_on_terrain(rules, path_grid_support::grid_from_rows({"....", "...."}),
                                                  {0, -100, -1, 1000, 1000}, {.seed = 1});
  sim::world::Simulation& world = match->world();
  const std::uint64_t empty = world.state_hash();
  const std::uint64_t nothing = util::state_hasher::StateHasher().finish();
  // Entry 1 is the digest of the houses, which without a house must equal that of a hasher that
  // was fed nothing.
  EXPECT_EQ(world.state_hash_owners()[1].digest, nothing);
  // Without alliances the fog alone folds there.
  util::state_hasher::StateHasher fog_only;
  world.map_stores->fog.hash_state(world.map_stores->fog.plane_digests(), fog_only);
  EXPECT_EQ(world.state_hash_owners()[14].digest, fog_only.finish());

  const InternedId a = world.interner.intern("ALPHA");
  const InternedId b = world.interner.intern("BRAVO");
  ASSERT_TRUE(sim::house::add_house(world, HouseState::fresh(a, 0, std::nullopt, true, 0, 1)));
  const std::uint64_t one = world.state_hash();
  EXPECT_NE(one, empty);
  ASSERT_TRUE(sim::house::add_house(world, HouseState::fresh(b, 1, std::nullopt, false, 0, 1)));
  const std::uint64_t two = world.state_hash();
  EXPECT_NE(two, one);
  // A tracking count must show in the hash, and clearing it must bring the earlier hash back: the
  // hash follows the present state, not the way it was reached.
  world.houses.at_mut(b).tracking.building_types[a] = 1;
  EXPECT_NE(world.state_hash(), two);
  world.houses.at_mut(b).tracking.building_types.clear();
  EXPECT_EQ(world.state_hash(), two);
  // The clone and the presentation copy hold equal houses.
  EXPECT_EQ(world.clone().state_hash(), two);
  EXPECT_EQ(world.clone().houses, world.houses);
}

}  // namespace
