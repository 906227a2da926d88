#pragma once

// Fills a rule set's type tables the way the projection does, for tests of
// its lookups.

#include <cstdint>
#include <string>

#include "rules/ruleset/rule_set.h"

namespace rules_test {

inline constexpr std::uint32_t kInfantry = 0, kVehicle = 1, kAircraft = 2, kBuilding = 3;

// Adds a type in native order: its handle under the upper-cased name, in its
// category row and in its category's type array.
inline rules::ruleset::TypeHandle add_type(rules::ruleset::RuleSet& rules, std::uint32_t row, const std::string& name,
                                           rules::object_type::ObjectType type = {}) {
  using rules::object_type::ObjectCategory;
  const auto handle = rules.issue<rules::ruleset::TypeHandle>(static_cast<std::uint32_t>(rules.objects.size()));
  rules.objects.push_back(std::move(type));
  std::string upper = name;
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  rules.type_handles.try_emplace(upper, handle);
  rules.category_index.insert(row, name, handle);
  rules.array_positions.insert(row, name, static_cast<std::int32_t>(rules.type_arrays[row].size()));
  rules.type_arrays[row].push_back(name);
  rules.native_techno_names.try_emplace(upper, static_cast<std::uint32_t>(rules.native_techno_order.size()));
  rules.native_techno_order.push_back({static_cast<ObjectCategory>(row), name, handle});
  return handle;
}

}  // namespace rules_test
