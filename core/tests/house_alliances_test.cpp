/*
 * Checks who counts as allied to whom, first on the alliance graph alone and then inside a built
 * match. The graph maps a house name to the names it allies with, while questions are asked with
 * interned ids, so a query also takes an interner that knows them. In a match the relations live
 * in the world, where set_alliance writes one direction outright, make_ally_with and
 * make_enemy_with apply the rules around it, and computer_paranoid rewrites many at once. Houses
 * are added to the world before their relations change, and both directions are often checked
 * because an alliance can hold one way only.
 */
#include "sim/house/alliances.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "path_grid_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/paranoid.h"
#include "sim/match/match.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/movement_wiring.h"
#include "util/save_codec/save_codec.h"

namespace {

using sim::house::AllianceGraph;
using sim::house::HouseAlliances;
using sim::intern::InternedId;
using sim::intern::StringInterner;

TEST(HouseAlliancesTest, DirectedAndSelfAllied) {
  StringInterner interner;
  const InternedId a = interner.intern("ALPHA");
  const InternedId b = interner.intern("BRAVO");
  const InternedId c = interner.intern("CHARLIE");
  HouseAlliances alliances;
  // A house is its own ally even before a graph is installed.
  EXPECT_TRUE(alliances.is_allied(interner, c, c));
  // ALPHA allies BRAVO, CHARLIE has an entry with no allies and BRAVO has no entry at all; the
  // last two both answer as not allied.
  alliances.install(AllianceGraph{{"ALPHA", {"BRAVO"}}, {"CHARLIE", {}}});
  EXPECT_TRUE(alliances.is_allied(interner, a, b));
  EXPECT_FALSE(alliances.is_allied(interner, b, a));
  EXPECT_FALSE(alliances.is_allied(interner, c, a));
  EXPECT_FALSE(alliances.is_allied(interner, a, c));
  ASSERT_NE(alliances.matrix(interner), nullptr);
  // An id interned after the matrix was built is answered from the graph.
  const InternedId d = interner.intern("DELTA");
  // The names are matched without regard to case or outer spaces: " alpha " changes ALPHA's entry,
  // and "delta" is found through the id of DELTA.
  alliances.set_ally_bit(" alpha ", "delta", true);
  EXPECT_TRUE(alliances.is_allied(interner, a, d));
  EXPECT_FALSE(alliances.is_allied(interner, d, a));
  // Clearing a relation of a house without an entry makes an empty one.
  alliances.set_ally_bit("BRAVO", "ALPHA", false);
  EXPECT_TRUE(alliances.as_map().contains("BRAVO"));
  EXPECT_FALSE(alliances.is_allied(interner, b, a));
  alliances.set_ally_bit("ALPHA", "BRAVO", false);
  EXPECT_FALSE(alliances.is_allied(interner, a, b));
}

TEST(HouseAlliancesTest, OversizedGraphAnswersFromTheNames) {
  StringInterner interner;
  AllianceGraph graph;
  // Each house allies the next in a ring, H0 with H1 up to H4096 with H0, since (4096 + 1) % 4097
  // is 0. Every house therefore has exactly one ally, and no relation holds both ways.
  for (int i = 0; i < 4097; ++i) graph["H" + std::to_string(i)].insert("H" + std::to_string((i + 1) % 4097));
  const InternedId h0 = interner.intern("H0");
  const InternedId h1 = interner.intern("H1");
  HouseAlliances alliances;
  alliances.install(std::move(graph));
  EXPECT_TRUE(alliances.is_allied(interner, h0, h1));
  EXPECT_FALSE(alliances.is_allied(interner, h1, h0));
  // No matrix exists for a graph of this size, yet the two answers above are right, so callers of
  // matrix have to handle null.
  EXPECT_EQ(alliances.matrix(interner), nullptr);
}

TEST(HouseAlliancesTest, CopiesAreIndependentAndTheGraphRoundTrips) {
  StringInterner interner;
  const InternedId a = interner.intern("ALPHA");
  const InternedId b = interner.intern("BRAVO");
  HouseAlliances alliances;
  alliances.install(AllianceGraph{{"ALPHA", {"BRAVO"}}});
  ASSERT_TRUE(alliances.is_allied(interner, a, b));
  StringInterner other = interner.clone();
  // The detached copy answers through the cloned interner, in which a and b keep their values; the
  // plain copy goes on using the first one.
  HouseAlliances detached = alliances.detached(interner, other);
  HouseAlliances copy = alliances;
  alliances.set_ally_bit("ALPHA", "BRAVO", false);
  EXPECT_TRUE(detached.is_allied(other, a, b));
  EXPECT_TRUE(copy.is_allied(interner, a, b));
  EXPECT_FALSE(alliances.is_allied(interner, a, b));

  const auto bytes = util::save_codec::serialize(copy);
  ASSERT_TRUE(bytes);
  const auto back = util::save_codec::deserialize<HouseAlliances>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, copy);
  EXPECT_TRUE(back->value.is_allied(interner, a, b));
}

TEST(HouseAlliancesTest, HousesOfAMatchAreEnemiesUntilAllied) {
  auto rules = std::make_shared<rules::ruleset::RuleSet>();
  auto match = sim::match::build_match_on_terrain(rules, path_grid_support::grid_from_rows({"....", "...."}),
                                                  {0, -100, -1, 1000, 1000}, {.seed = 1});
  sim::world::Simulation& world = match->world();
  const InternedId a = world.interner.intern("ALPHA");
  const InternedId b = world.interner.intern("BRAVO");
  ASSERT_TRUE(sim::house::add_house(world, sim::house::HouseState::fresh(a, 0, std::nullopt, true, 0, 1)));
  ASSERT_TRUE(sim::house::add_house(world, sim::house::HouseState::fresh(b, 1, std::nullopt, false, 0, 1)));
  auto& houses = match->movement();
  EXPECT_FALSE(houses.allied(world, a, b));
  EXPECT_FALSE(houses.allied(world, b, a));
  EXPECT_TRUE(houses.allied(world, a, a));
  // The state hash covers alliances, so a single changed direction has to give a different value.
  const std::uint64_t before = world.state_hash();
  sim::house::set_alliance(world, a, b, true);
  EXPECT_TRUE(houses.allied(world, a, b));
  EXPECT_FALSE(houses.allied(world, b, a));
  EXPECT_NE(world.state_hash(), before);
  sim::house::set_alliance(world, b, a, true);
  EXPECT_TRUE(houses.allied(world, b, a));
  // The presentation copy shares nothing with the live alliances.
  auto copy = world.presentation_copy(a, std::nullopt);
  sim::house::set_alliance(world, a, b, false);
  EXPECT_FALSE(houses.allied(world, a, b));
  EXPECT_TRUE(copy.house_alliances.is_allied(copy.interner, a, b));
}

TEST(HouseAlliancesTest, AllianceChangesFollowTheLastEnemyRule) {
  auto rules = std::make_shared<rules::ruleset::RuleSet>();
  auto match = sim::match::build_match_on_terrain(rules, path_grid_support::grid_from_rows({"....", "...."}),
                                                  {0, -100, -1, 1000, 1000}, {.seed = 1});
  sim::world::Simulation& world = match->world();
  const InternedId h = world.interner.intern("ALPHA");
  const InternedId a = world.interner.intern("BRAVO");
  const InternedId b = world.interner.intern("CHARLIE");
  for (const InternedId id : {h, a, b}) {
    ASSERT_TRUE(sim::house::add_house(world, sim::house::HouseState::fresh(id, 0, std::nullopt, false, 0, 1)));
  }
  const auto allied = [&](InternedId x, InternedId y) { return world.house_alliances.is_allied(world.interner, x, y); };
  // The enemy is set to the coming ally so that the checks below can see make_ally_with clear it.
  world.houses.at_mut(h).enemy_house = b;
  // Allowed because BRAVO is still unallied and so remains an enemy of ALPHA.
  sim::house::make_ally_with(world, h, b);
  EXPECT_TRUE(allied(h, b));
  EXPECT_FALSE(allied(b, h));
  EXPECT_EQ(world.houses.at(h).enemy_house, std::nullopt);
  // A is the last house standing against H.
  sim::house::make_ally_with(world, h, a);
  EXPECT_FALSE(allied(h, a));
  // The same call goes through with scenario_init set, which lifts the last-enemy refusal.
  sim::house::make_ally_with(world, h, a, /*scenario_init=*/1);
  EXPECT_TRUE(allied(h, a));
  // Broken both ways where both exist; a one-way alliance only one way.
  sim::house::make_ally_with(world, a, h);
  // The call above made the alliance mutual, CHARLIE being left as BRAVO's enemy, so this one
  // break has two directions to remove.
  sim::house::make_enemy_with(world, a, h);
  EXPECT_FALSE(allied(a, h));
  EXPECT_FALSE(allied(h, a));
  sim::house::make_enemy_with(world, h, b);
  EXPECT_FALSE(allied(h, b));
  // No house has this id; the call passes by returning, as nothing is checked after it.
  sim::house::make_enemy_with(world, h, InternedId{999});
}

// The paranoid sweep: every live computer house allies every other one and
// breaks with the live human, both ways; a defeated house is left as it
// was. It runs only where alliances are allowed or the policy ignores
// that, without a nearest-enemy choice or a computer slot's team, and in a
// network game only with a human that is no observer.
TEST(HouseAlliancesTest, ComputerParanoidAlliesTheLiveComputersAgainstTheHumans) {
  struct Case {
    const char* what;
    bool allies_allowed;
    bool ignores_allies_allowed;
    bool nearest_enemy;
    bool slot_team;
    bool network;
    bool observing_human;
    bool sweeps;
  };
  const std::vector<Case> cases = {
      {"allies allowed", true, false, false, false, false, false, true},
      {"the policy ignores the setting", false, true, false, false, false, false, true},
      {"alliances not allowed", false, false, false, false, false, false, false},
      {"nearest enemy", true, false, true, false, false, false, false},
      {"a computer slot's team", true, false, false, true, false, false, false},
      {"network game with a player", true, false, false, false, true, false, true},
      {"network game with only an observer", true, false, false, false, true, true, false},
  };
  // Each row gets its own match, so relations left by one sweep cannot reach the next row.
  for (const Case& c : cases) {
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    rules->general.allies_allowed = c.allies_allowed;
    rules->general.ai_nearest_enemy = c.nearest_enemy;
    auto match = sim::match::build_match_on_terrain(rules, path_grid_support::grid_from_rows({"....", "...."}),
                                                    {0, -100, -1, 1000, 1000}, {.seed = 1});
    sim::world::Simulation& world = match->world();
    world.session.rule_policy =
        world.session.rule_policy.with_paranoid_ignores_allies_allowed(c.ignores_allies_allowed);
    world.session.computer_slot_has_team = c.slot_team;
    if (c.network) {
      world.session.game_mode = sim::scenario_session::ScenarioGameMode::Lan;
      world.session.network_max_ahead_frames = 15;
    }
    const InternedId human = world.interner.intern("ALPHA");
    const std::vector<InternedId> computers = {world.interner.intern("BRAVO"), world.interner.intern("CHARLIE"),
                                               world.interner.intern("DELTA")};
    const InternedId beaten = world.interner.intern("ECHO");
    ASSERT_TRUE(sim::house::add_house(world, sim::house::HouseState::fresh(human, 0, std::nullopt, true, 0, 1)));
    for (const InternedId id : computers) {
      ASSERT_TRUE(sim::house::add_house(world, sim::house::HouseState::fresh(id, 1, std::nullopt, false, 0, 1)));
    }
    ASSERT_TRUE(sim::house::add_house(world, sim::house::HouseState::fresh(beaten, 1, std::nullopt, false, 0, 1)));
    world.houses.at_mut(beaten).is_defeated = true;
    // The observer is still a house in the world and only its id in this list marks it, so the
    // sweep has to consult the list to leave it out as a player.
    if (c.observing_human) world.session.observers = {human.value};
    const auto allied = [&](InternedId x, InternedId y) {
      return world.house_alliances.is_allied(world.interner, x, y);
    };
    // The human starts allied both ways with BRAVO and with the defeated ECHO. The first pair
    // gives the sweep something to break, the second must outlast it.
    for (const InternedId other : {computers[0], beaten}) {
      sim::house::set_alliance(world, human, other, true);
      sim::house::set_alliance(world, other, human, true);
    }

    sim::house::computer_paranoid(world, *rules);
    for (const InternedId a : computers) {
      // Over all nine pairs, a sweep makes each one allied; without it only the three pairs of a
      // house with itself are.
      for (const InternedId b : computers) EXPECT_EQ(allied(a, b), c.sweeps || a == b) << c.what;
    }
    // The flag is compared for inequality because the alliance existed beforehand: a sweep leaves
    // false, no sweep leaves the true set above.
    EXPECT_NE(allied(computers[0], human), c.sweeps) << c.what;
    EXPECT_NE(allied(human, computers[0]), c.sweeps) << c.what;
    EXPECT_TRUE(allied(beaten, human)) << c.what;
    // This pair was never allied, so it shows that the sweep does not add the defeated house
    // either.
    EXPECT_FALSE(allied(computers[1], beaten)) << c.what;
  }
}

}  // namespace
