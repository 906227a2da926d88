/*
 * Checks how a type's category and keys decide two facts for the tracking of houses: the force
 * value it adds and the factory slot it fills. One table drives the test: a row gets a fresh type
 * and rule set, applies its keys and compares both facts. The last check covers an object without
 * a type.
 */
#include "sim/house/tracking_facts.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "map/entities.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"

namespace {

using map::entities::EntityCategory;
using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;
using sim::house_tracking::FactorySlot;
using sim::house_tracking::ForceKind;
using sim::house_tracking::ForceValueFacts;

// What a type's force value and factory slot become by its category and
// keys: every other category than buildings adds its cost to a force
// value, by the slot of its cost factor; a building is no force but may be
// a factory of one slot.
TEST(HouseTrackingFacts, ForceValuesAndFactorySlotsFollowTheTypesCategoryAndKeys) {
  // keys changes a type that has nothing set but its category, so a row shows which key makes the
  // difference. An empty force_value or factory means that the type must yield none.
  struct Case {
    std::string name;
    ObjectCategory category;
    std::function<void(ObjectType&)> keys;
    bool onyx;
    std::optional<ForceValueFacts> force_value;
    std::optional<FactorySlot> factory;
  };
  // The returned lambda holds value by copy, since it runs later, in the loop, when this call has
  // long ended.
  const auto cost = [](std::int32_t value) { return [value](ObjectType& t) { t.ownership.cost = value; }; };
  // The unit number serves two slots, and naval picks Naval over Vehicle.
  const auto factory = [](std::int32_t number, bool naval = false) {
    return [number, naval](ObjectType& t) {
      t.building_services.factory = number;
      t.behaviour.naval = naval;
    };
  };
  namespace ot = rules::object_type;
  // The kind and the slot of the cost factor are chosen apart: an infantry type that counts as an
  // aircraft moves to Air but keeps slot 0, and such a vehicle keeps slot 1. The cost is 0 where a
  // row sets none.
  const std::vector<Case> cases = {
      {"vehicle", ObjectCategory::Vehicle, cost(700), false, ForceValueFacts{ForceKind::Vehicles, 700, 1, false}, {}},
      {"vehicle that counts as an aircraft",
       ObjectCategory::Vehicle,
       [](ObjectType& t) { t.movement.considered_aircraft = true; },
       false,
       ForceValueFacts{ForceKind::Air, 0, 1, false},
       {}},
      {"vehicle that spawns aircraft",
       ObjectCategory::Vehicle,
       [](ObjectType& t) {
         t.ownership.cost = 2000;
         // Naming something to spawn is enough to move the vehicle to Air; the test adds no such
         // type to the rules.
         t.spawns = "DRONE";
       },
       false,
       ForceValueFacts{ForceKind::Air, 2000, 1, false},
       {}},
      {"infantry", ObjectCategory::Infantry, cost(100), false, ForceValueFacts{ForceKind::Infantry, 100, 0, false}, {}},
      {"infantry that counts as an aircraft",
       ObjectCategory::Infantry,
       [](ObjectType& t) { t.movement.considered_aircraft = true; },
       false,
       ForceValueFacts{ForceKind::Air, 0, 0, false},
       {}},
      {"aircraft in Onyx form",
       ObjectCategory::Aircraft,
       cost(1200),
       true,
       ForceValueFacts{ForceKind::Air, 1200, 2, true},
       {}},
      {"building without a factory", ObjectCategory::Building, cost(500), false, {}, {}},
      {"construction factory",
       ObjectCategory::Building,
       factory(ot::kBuildingTypeNumber),
       false,
       {},
       FactorySlot::Building},
      {"barracks", ObjectCategory::Building, factory(ot::kInfantryTypeNumber), false, {}, FactorySlot::Infantry},
      {"war factory", ObjectCategory::Building, factory(ot::kUnitTypeNumber), false, {}, FactorySlot::Vehicle},
      {"shipyard", ObjectCategory::Building, factory(ot::kUnitTypeNumber, true), false, {}, FactorySlot::Naval},
      {"airfield", ObjectCategory::Building, factory(ot::kAircraftTypeNumber), false, {}, FactorySlot::Aircraft},
      {"building of an unknown factory number", ObjectCategory::Building, factory(5), false, {}, {}},
  };
  for (const Case& c : cases) {
    rules::ruleset::RuleSet rules;
    rules.reads_onyx_way = c.onyx;
    ObjectType type;
    type.category = c.category;
    c.keys(type);
    const auto facts = sim::house::tracking_facts_of(map::entities::from_object_category(c.category), &type, rules);
    EXPECT_EQ(facts.force_value, c.force_value) << c.name;
    EXPECT_EQ(facts.factory, c.factory) << c.name;
  }
  // Without a type there is neither.
  const auto none = sim::house::tracking_facts_of(EntityCategory::Unit, nullptr, rules::ruleset::RuleSet{});
  EXPECT_EQ(none.force_value, std::nullopt);
  EXPECT_EQ(none.factory, std::nullopt);
}

}  // namespace
