#pragma once

// Tech levels that map triggers changed during a match. The rules stay
// immutable: the world keeps, per object category, only the types whose
// level differs from their rules, and readers get either the changed level
// or the type's own.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <vector>

#include "rules/object_type/category.h"
#include "util/error.h"
#include "util/state_hasher.h"

namespace rules::object_type {
struct ObjectType;
}
namespace rules::ruleset {
class RuleSet;
}

namespace sim::world {
class Simulation;
}  // namespace sim::world

namespace sim::world::type_tech_levels {

using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;

// Sets tech_recheck on every house in the houses' array order.
class TechRecheckHost {
 public:
  virtual ~TechRecheckHost() = default;
  virtual void recheck_every_house() = 0;
};

struct TypeTechLevels {
  // Indexed by category; a name is held only while its level differs from
  // the type's rules level. Keys compare byte-wise.
  std::array<std::map<std::string, std::int32_t>, 4> changed;

  // The changed level, or the type's own.
  std::int32_t get(const ObjectType& type) const;

  // Nothing while all four maps are empty; otherwise the tag
  // "type-tech-levels-v1" and the four maps as a fixed array, each entry
  // its name as text and its level as i32.
  void hash_state(util::state_hasher::StateHasher& hasher) const;

  friend bool operator==(const TypeTechLevels&, const TypeTechLevels&) = default;
  static constexpr std::string_view kSavedName = "TypeTechLevels";
  template <class V>
  void fields(V& v) {
    v.field("changed", changed);
  }
};

struct RetiredLevel {
  ObjectCategory category = ObjectCategory::Infantry;
  std::string name;
  std::int32_t level = 0;
  friend bool operator==(const RetiredLevel&, const RetiredLevel&) = default;
};

// Changes the level of the techno type of exactly this name; every house
// rechecks its tech tree whether or not a type has the name.
void set_object_type_tech_level(TypeTechLevels& levels, TechRecheckHost& houses, std::string_view name,
                                std::int32_t level, const rules::ruleset::RuleSet& rules);

// Every saved name must be a type of its category under exactly that name.
std::expected<void, util::Error> validate_type_tech_levels(const TypeTechLevels& levels,
                                                           const rules::ruleset::RuleSet& rules);

// Empties the levels; returns their entries by category, then name.
std::vector<RetiredLevel> retire_object_type_tech_levels(TypeTechLevels& levels);

// The world's level of the type: changed by a trigger, or the type's own.
std::int32_t object_tech_level(const Simulation& world, const ObjectType& type);

// Moves the world's changed levels out, leaving none; their entries by
// category, then name.
std::vector<RetiredLevel> retire_object_type_tech_levels(Simulation& world);

}  // namespace sim::world::type_tech_levels
