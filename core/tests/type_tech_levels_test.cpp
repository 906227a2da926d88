/*
 * Checks tech levels changed during play, which are kept apart from the rules. TypeTechLevels
 * holds one map per category from type name to level, and a type without an entry answers with the
 * level from its rules. The tests set, validate and retire such levels on a rule set of two types,
 * with Houses counting the rechecks that setting asks for. The later ones put the levels into a
 * Simulation and follow them through its state hash, its clone and its presentation copy.
 */
#include "sim/world/type_tech_levels.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/world/simulation.h"

namespace {

using rules::object_type::ObjectCategory;
using rules::ruleset::NativeTechnoEntry;
using rules::ruleset::RuleSet;
using rules::ruleset::TypeHandle;
using sim::scenario_session::ScenarioSession;
using sim::world::Simulation;
namespace tl = sim::world::type_tech_levels;

// Counts the requests instead of rechecking, so a test can see that a call asked for it even when
// no level changed.
struct Houses : tl::TechRecheckHost {
  int rechecks = 0;
  void recheck_every_house() override { ++rechecks; }
};

// Two types of invented names: an infantry of level 3 and a building of
// level 5.
RuleSet rules_of_two() {
  RuleSet rules;
  // Registers a type in three places: the object list, the native order and the category index.
  // All three must share one handle, or lookups by different routes would disagree.
  const auto add = [&](ObjectCategory category, std::string name, std::int32_t level) {
    rules::object_type::ObjectType type;
    type.category = category;
    type.id = name;
    type.name = name;
    type.projected.tech_level = level;
    // Read before the push, so it is the position the new type will have.
    const auto index = static_cast<std::uint32_t>(rules.objects.size());
    rules.objects.push_back(std::move(type));
    const auto handle = rules.issue<TypeHandle>(index);
    rules.native_techno_order.push_back(NativeTechnoEntry{.category = category, .name = name, .handle = handle});
    rules.category_index.insert(static_cast<std::uint32_t>(category), name, handle);
  };
  add(ObjectCategory::Infantry, "Walker", 3);
  add(ObjectCategory::Building, "Tower", 5);
  return rules;
}

TEST(TypeTechLevels, SettingKeepsOnlyLevelsThatDifferFromTheRules) {
  const RuleSet rules = rules_of_two();
  const auto& walker = rules.objects[0];
  tl::TypeTechLevels levels;
  Houses houses;
  tl::set_object_type_tech_level(levels, houses, "Walker", 9, rules);
  EXPECT_EQ(levels.get(walker), 9);
  EXPECT_EQ(levels.changed[0].at("Walker"), 9);
  // Level 3 is what the rules say, so the entry is removed rather than stored as 3. Otherwise the
  // levels would not compare equal to a fresh set.
  tl::set_object_type_tech_level(levels, houses, "Walker", 3, rules);
  EXPECT_EQ(levels.get(walker), 3);
  EXPECT_TRUE(levels.changed[0].empty());
  // No type has the name: no map changes, every house still rechecks.
  tl::set_object_type_tech_level(levels, houses, "Nobody", 4, rules);
  EXPECT_EQ(levels, tl::TypeTechLevels{});
  // One recheck for each of the three calls, including the one that restored the level and the one
  // with an unknown name.
  EXPECT_EQ(houses.rechecks, 3);
}

TEST(TypeTechLevels, ValidationNamesTheFirstUnresolvedEntry) {
  const RuleSet rules = rules_of_two();
  struct Case {
    // Index into changed, which follows the category order: 0 Infantry, 1 Vehicle, 2 Aircraft, 3
    // Building.
    std::size_t category;
    std::string name;
    std::string message;
  };
  // Walker passes as infantry but fails as a building, so the name must exist in its own category.
  // WALKER fails because case counts here, and a quote inside a name comes out escaped in the
  // message.
  const std::vector<Case> cases{
      {0, "Walker", ""},
      {3, "Walker", "unresolved Building constructor identity \"Walker\""},
      {0, "WALKER", "unresolved Infantry constructor identity \"WALKER\""},
      {1, "Ro\"ver", "unresolved Vehicle constructor identity \"Ro\\\"ver\""},
  };
  for (const Case& c : cases) {
    tl::TypeTechLevels levels;
    levels.changed[c.category][c.name] = 1;
    // A valid later entry does not hide the failing one.
    levels.changed[3]["Tower"] = 1;
    const auto valid = tl::validate_type_tech_levels(levels, rules);
    if (c.message.empty()) {
      EXPECT_TRUE(valid) << c.name;
    } else {
      ASSERT_FALSE(valid) << c.name;
      EXPECT_EQ(valid.error().message(), c.message);
    }
  }
}

TEST(TypeTechLevels, RetiringEmptiesTheLevelsInCategoryAndNameOrder) {
  tl::TypeTechLevels levels;
  levels.changed[3]["Tower"] = 7;
  // Inserted after Tower and before B, so the expected order has to come from the maps. Capital B
  // sorts before small b by character code.
  levels.changed[0]["b"] = 2;
  levels.changed[0]["B"] = 1;
  levels.changed[2]["Kite"] = 4;
  EXPECT_EQ(tl::retire_object_type_tech_levels(levels),
            (std::vector<tl::RetiredLevel>{{ObjectCategory::Infantry, "B", 1},
                                           {ObjectCategory::Infantry, "b", 2},
                                           {ObjectCategory::Aircraft, "Kite", 4},
                                           {ObjectCategory::Building, "Tower", 7}}));
  // The first call emptied the levels, so a second one has nothing left to hand over.
  EXPECT_TRUE(tl::retire_object_type_tech_levels(levels).empty());
}

// The world answers the changed level, and retiring hands the levels over
// once: the world is left as a fresh one, hash included.
TEST(TypeTechLevels, TheWorldReadsAndRetiresItsLevels) {
  const RuleSet rules = rules_of_two();
  const auto& walker = rules.objects[0];
  const auto& tower = rules.objects[1];
  Simulation world = Simulation::construct(ScenarioSession{.seed = 2});
  const std::uint64_t fresh = world.state_hash();
  Houses houses;
  tl::set_object_type_tech_level(world.type_tech_levels, houses, "Tower", 1, rules);
  EXPECT_EQ(tl::object_tech_level(world, walker), 3);
  EXPECT_EQ(tl::object_tech_level(world, tower), 1);
  // Changed levels are part of the state hash, so two worlds that differ just in them do not count
  // as equal.
  EXPECT_NE(world.state_hash(), fresh);

  EXPECT_EQ(tl::retire_object_type_tech_levels(world),
            (std::vector<tl::RetiredLevel>{{ObjectCategory::Building, "Tower", 1}}));
  EXPECT_EQ(tl::object_tech_level(world, tower), 5);
  // The hash returns to its first value, so retiring leaves no trace such as an empty entry.
  EXPECT_EQ(world.state_hash(), fresh);
  EXPECT_TRUE(tl::retire_object_type_tech_levels(world).empty());
}

TEST(TypeTechLevels, CloneAndPresentationCopyCarryTheLevels) {
  Simulation world = Simulation::construct(ScenarioSession{.seed = 2});
  // Written straight into the maps, so no rule set has to know these names; copying must carry
  // them as they are, a negative level included.
  world.type_tech_levels.changed[1]["Rover"] = 6;
  world.type_tech_levels.changed[2]["Kite"] = -1;
  const tl::TypeTechLevels levels = world.type_tech_levels;

  Simulation cloned = world.clone();
  EXPECT_EQ(cloned.type_tech_levels, levels);
  // Emptying a map in the clone would also empty it in the world if the two shared storage.
  cloned.type_tech_levels.changed[1].clear();
  EXPECT_EQ(world.type_tech_levels, levels) << "the clone is independent";

  Simulation first = world.presentation_copy(std::nullopt, std::nullopt);
  EXPECT_EQ(first.type_tech_levels, levels);
  EXPECT_EQ(world.type_tech_levels, levels);
  world.type_tech_levels.changed[0]["Walker"] = 8;
  // The earlier copy is handed back for reuse and still lacks Walker, so the new copy must take
  // the world's levels again instead of keeping the old ones.
  const Simulation second = world.presentation_copy(std::nullopt, std::move(first));
  EXPECT_EQ(second.type_tech_levels, world.type_tech_levels);
}

}  // namespace
