#pragma once

// The neutral units the sliders may scatter, picked from the rules: civilians
// and their transports, animals, and neutral defenders; each split into
// types that move on land and types that move on water.

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "map/rmg/urban_catalog.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::object_type {
struct ObjectType;
}

namespace map::rmg::spawn_lists {

using Test = std::function<bool(const rules::object_type::ObjectType&)>;

// A Name beginning with "Animal " (case included).
bool is_animal(const rules::object_type::ObjectType& type);
// The tests of the three lists.
bool civilian_infantry(const rules::object_type::ObjectType& type);
bool civilian_vehicle(const rules::object_type::ObjectType& type);
bool wild(const rules::object_type::ObjectType& type);

// (land, water) of the names the rules know and the test passes, in order.
std::pair<std::vector<std::string>, std::vector<std::string>> split_by_water(const rules::ruleset::RuleSet& rules,
                                                                             std::span<const std::string> names,
                                                                             const Test& test);

urban_catalog::SpawnFoots spawn_civilians(const rules::ruleset::RuleSet& rules);
urban_catalog::SpawnFoots spawn_animals(const rules::ruleset::RuleSet& rules);
urban_catalog::SpawnFoots spawn_wild(const rules::ruleset::RuleSet& rules);

}  // namespace map::rmg::spawn_lists
