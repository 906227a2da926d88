/*
 * Checks how spawn lists for civilians, animals and wild units are picked from the game rules. A
 * small INI text is read into a rule set, and the fixture then sets on the records the fields that
 * reading alone does not fill. The list builders sort what they pick into infantry and vehicles,
 * on land and on water. The last test calls the predicates on single records, changing one field
 * at a time, so a rule can be checked without the INI text.
 */
#include "map/rmg/spawn_lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rules/ini_parser/file.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/ruleset/rule_set.h"

namespace {

namespace sl = map::rmg::spawn_lists;
using Names = std::vector<std::string>;

rules::ruleset::RuleSet read_rules(std::string_view text) {
  rules::native_processing::processed_layers::ProcessedRulesLayers layers;
  layers.ini_ = rules::ini_parser::IniFile::from_str(text).value();
  return rules::ruleset::RuleSet::from_projected_ini(layers, {});
}

using rules::object_type::ObjectType;

// The INI read sets names, categories, owners and movement; the processing
// passes would project the rest, which the fixture sets on the read records.
void project(rules::ruleset::RuleSet& rules, std::string_view name, const std::function<void(ObjectType&)>& set) {
  // The id must match exactly. A name that is not in the rules changes nothing and raises no
  // error, so a misspelt one would leave its record as it was read.
  for (ObjectType& type : rules.objects)
    if (type.id == name) set(type);
}

// Gives a record the tech level, prerequisite and weapon that a wild unit needs. The owner is not
// set here and has to come from the INI text.
void armed(ObjectType& t, std::int32_t tech_level) {
  t.projected.tech_level = tech_level;
  t.projected.prerequisite.resize(1);
  t.weapon_names[0] = "Gun";
}

// The entries sit close to the borders of the rules: CAT has no space after "Animal", PUP has a
// small first letter, and RACER differs from CART only in lacking the multiplayer key. GHOST is
// listed but has no section.
constexpr std::string_view kRules = R"([InfantryTypes]
0=WALKER
1=DOG
2=CAT
3=PUP
4=GUARD
5=FIXER
6=FROG
7=SPY
8=GHOST
[VehicleTypes]
0=CART
1=RACER
2=BOAT
3=MOVER
4=GOAT
5=SWAN
6=HARV
[WALKER]
Name=Townsman
[DOG]
Name=Animal dog
[CAT]
Name=Animal
[PUP]
Name=animal pup
[GUARD]
Owner=Alpha
[FIXER]
Owner=Alpha
[FROG]
Name=Animal frog
SpeedType=Float
[CART]
AllowedToStartInMultiplayer=no
Category=Transport
[RACER]
Category=Transport
[BOAT]
Owner=Alpha
[MOVER]
Owner=Alpha
[GOAT]
Name=Animal goat
[SWAN]
Name=Animal swan
MovementZone=Water
[SPY]
Owner=Alpha
[HARV]
Owner=Alpha
)";

rules::ruleset::RuleSet fixture_rules() {
  using rules::locomotor_type::SpeedType;
  auto rules = read_rules(kRules);
  project(rules, "WALKER", [](ObjectType& t) { t.projected.civilian = true; });
  // GUARD gets nothing beyond the shared fields. FIXER, SPY, MOVER and HARV each add one trait
  // that rules them out, so a wrong list points to the rule that failed.
  project(rules, "GUARD", [](ObjectType& t) { armed(t, 2); });
  project(rules, "FIXER", [](ObjectType& t) {
    armed(t, 2);
    t.infantry_infiltration.engineer = true;
  });
  project(rules, "SPY", [](ObjectType& t) {
    armed(t, 2);
    t.infantry_infiltration.infiltrate = true;
  });
  project(rules, "BOAT", [](ObjectType& t) {
    armed(t, 5);
    // A floating speed type sends the unit to the water list instead of ruling it out.
    t.movement.speed_type = SpeedType::Float;
  });
  project(rules, "MOVER", [](ObjectType& t) {
    armed(t, 5);
    t.deploys_into = "GAPOWR";
  });
  project(rules, "HARV", [](ObjectType& t) {
    armed(t, 2);
    t.building_services.harvester = true;
  });
  return rules;
}

TEST(RmgSpawnLists, RulesPickAnimalsAndCivilianTransportsSplitByWater) {
  const auto rules = fixture_rules();
  const auto civilians = sl::spawn_civilians(rules);
  EXPECT_EQ(civilians.infantry_land, (Names{"WALKER"}));
  EXPECT_EQ(civilians.vehicles_land, (Names{"CART"}));  // RACER may start in multiplayer
  // FROG and SWAN are the water entries in this text, and both are animals, so no civilian ends up
  // here.
  EXPECT_TRUE(civilians.infantry_water.empty());
  const auto animals = sl::spawn_animals(rules);
  EXPECT_EQ(animals.infantry_land, (Names{"DOG"}));  // "Animal" alone and "animal " are not
  // FROG counts as a water unit by its speed type, SWAN by its movement zone; either is enough.
  EXPECT_EQ(animals.infantry_water, (Names{"FROG"}));
  EXPECT_EQ(animals.vehicles_land, (Names{"GOAT"}));
  EXPECT_EQ(animals.vehicles_water, (Names{"SWAN"}));  // by movement zone
  // GHOST is listed without a section of its own and lands in no list.
  const auto none =
      sl::spawn_animals(read_rules("[InfantryTypes]\n0=WALKER\n[WALKER]\nName=Townsman\n"
                                   "[VehicleTypes]\n0=CART\n[CART]\nCategory=Transport\n"));
  // Neither a townsman nor a transport has the animal name prefix, so the result equals a default
  // object with four empty lists.
  EXPECT_EQ(none, map::rmg::urban_catalog::SpawnFoots{});
}

TEST(RmgSpawnLists, WildPicksArmedBuildableUnitsFromTheRules) {
  const auto wild = sl::spawn_wild(fixture_rules());
  // FIXER is an engineer, SPY infiltrates, MOVER deploys, HARV harvests.
  EXPECT_EQ(wild.infantry_land, (Names{"GUARD"}));
  // CART and RACER have neither owner nor weapon, while MOVER and HARV are armed but ruled out by
  // their traits.
  EXPECT_TRUE(wild.vehicles_land.empty());
  EXPECT_TRUE(wild.infantry_water.empty());
  EXPECT_EQ(wild.vehicles_water, (Names{"BOAT"}));
}

TEST(RmgSpawnLists, WildUnitsAreArmedBuildableAndNoSpecialists) {
  ObjectType guard;
  guard.projected.tech_level = 2;
  guard.ownership.owner = {"Alpha"};
  guard.projected.prerequisite.resize(1);
  guard.weapon_names[0] = "Gun";
  EXPECT_TRUE(sl::wild(guard));
  // The record is copied before the change, so the baseline stays valid and each refusal below has
  // one cause.
  const auto without = [&](auto change) {
    auto t = guard;
    change(t);
    return sl::wild(t);
  };
  using T = ObjectType;
  EXPECT_FALSE(without([](T& t) { t.projected.tech_level = -1; }));
  EXPECT_FALSE(without([](T& t) { t.ownership.owner.clear(); }));
  EXPECT_FALSE(without([](T& t) { t.projected.civilian = true; }));
  EXPECT_FALSE(without([](T& t) { t.building_services.harvester = true; }));
  // There are two separate engineer flags, and either one is enough to refuse the unit.
  EXPECT_FALSE(without([](T& t) { t.transport.engineer = true; }));
  EXPECT_FALSE(without([](T& t) { t.infantry_infiltration.engineer = true; }));
  EXPECT_FALSE(without([](T& t) { t.infantry_infiltration.infiltrate = true; }));
  EXPECT_FALSE(without([](T& t) { t.deploys_into = "GAPOWR"; }));
  EXPECT_FALSE(without([](T& t) { t.techno_category = 9; }));
  EXPECT_FALSE(without([](T& t) { t.techno_category = 10; }));
  // Categories 9 and 10 are refused while 8 passes. In the same way tech level -1 fails and 0 is
  // still allowed.
  EXPECT_TRUE(without([](T& t) { t.techno_category = 8; }));
  EXPECT_TRUE(without([](T& t) { t.projected.tech_level = 0; }));
  EXPECT_FALSE(without([](T& t) { t.projected.prerequisite.clear(); }));
  EXPECT_FALSE(without([](T& t) { t.weapon_names[0].reset(); }));
  EXPECT_FALSE(without([](T& t) { t.name = "Animal bear"; }));

  ObjectType walker;
  walker.projected.civilian = true;
  EXPECT_TRUE(sl::civilian_infantry(walker));
  // The animal prefix outweighs the civilian flag, which keeps such a unit out of the civilian
  // infantry.
  walker.name = "Animal cow";
  EXPECT_FALSE(sl::civilian_infantry(walker));
}

}  // namespace
