/*
 * Filters the rule set's infantry and vehicle types into name lists for scattering. Each public
 * spawn function hands spawn one test for infantry and one for vehicles; spawn runs split_by_water
 * once per category and packs the four resulting lists. The functions keep no state, so the same
 * rules give the same lists in the same order.
 */
#include "map/rmg/spawn_lists.h"

#include <algorithm>

#include "rules/ruleset/rule_set.h"

namespace map::rmg::spawn_lists {
namespace {

using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;

constexpr std::int32_t kTransport = 8;
constexpr std::int32_t kAirPower = 9;
constexpr std::int32_t kAirLift = 10;

// Either the speed type or the movement zone is enough. A type that matches neither counts as a
// land type, so each type ends up on one side only.
bool moves_on_water(const ObjectType& type) {
  using rules::locomotor_type::MovementZone;
  using rules::locomotor_type::SpeedType;
  const auto speed = type.movement.speed_type;
  return speed == SpeedType::Float || speed == SpeedType::FloatBeach ||
         type.movement.movement_zone == MovementZone::Water;
}

urban_catalog::SpawnFoots spawn(const rules::ruleset::RuleSet& rules, const Test& infantry, const Test& vehicles) {
  auto [infantry_land, infantry_water] =
      split_by_water(rules, rules.type_array_ids(ObjectCategory::Infantry), infantry);
  auto [vehicles_land, vehicles_water] = split_by_water(rules, rules.type_array_ids(ObjectCategory::Vehicle), vehicles);
  // The order is land before water, and infantry before vehicles within each; it has to match the
  // members of SpawnFoots.
  return {std::move(infantry_land), std::move(vehicles_land), std::move(infantry_water), std::move(vehicles_water)};
}

}  // namespace

bool is_animal(const ObjectType& type) { return type.name && type.name->starts_with("Animal "); }

bool civilian_infantry(const ObjectType& t) { return t.projected.civilian && !is_animal(t); }

// Does not look at the civilian flag, unlike the infantry test: a negative tech level, no
// multiplayer start and the transport category decide.
bool civilian_vehicle(const ObjectType& t) {
  return t.projected.tech_level < 0 && !t.ownership.allowed_to_start_in_multiplayer &&
         t.techno_category == kTransport && !is_animal(t);
}

// One filled weapon slot is enough to count as armed. The tech level test keeps this list apart
// from the civilian vehicles, which need a negative level.
bool wild(const ObjectType& t) {
  const bool armed = std::any_of(t.weapon_names.begin(), t.weapon_names.end(),
                                 [](const std::optional<std::string>& w) { return w.has_value(); });
  return t.projected.tech_level >= 0 && !t.ownership.owner.empty() && !t.projected.civilian &&
         !t.building_services.harvester && !t.infantry_infiltration.engineer && !t.transport.engineer &&
         !t.infantry_infiltration.infiltrate && !t.deploys_into && t.techno_category != kAirPower &&
         t.techno_category != kAirLift && !t.projected.prerequisite.empty() && armed && !is_animal(t);
}

std::pair<std::vector<std::string>, std::vector<std::string>> split_by_water(const rules::ruleset::RuleSet& rules,
                                                                             std::span<const std::string> names,
                                                                             const Test& test) {
  std::pair<std::vector<std::string>, std::vector<std::string>> out;
  for (const std::string& name : names) {
    const ObjectType* type = rules.object(name);
    // The null check has to come first because the test takes a reference. Order and duplicates
    // are kept, and scatter's shuffles work on positions, so reordering the names changes what a
    // seed produces.
    if (type == nullptr || !test(*type)) continue;
    (moves_on_water(*type) ? out.second : out.first).push_back(name);
  }
  return out;
}

urban_catalog::SpawnFoots spawn_civilians(const rules::ruleset::RuleSet& rules) {
  return spawn(rules, civilian_infantry, civilian_vehicle);
}

urban_catalog::SpawnFoots spawn_animals(const rules::ruleset::RuleSet& rules) {
  return spawn(rules, is_animal, is_animal);
}

urban_catalog::SpawnFoots spawn_wild(const rules::ruleset::RuleSet& rules) { return spawn(rules, wild, wild); }

}  // namespace map::rmg::spawn_lists
