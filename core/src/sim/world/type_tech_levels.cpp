/*
 * Keeps the tech levels that differ from the rules and answers which level holds for a type. The
 * setter stores a level only while it differs, so a lookup that finds no entry can fall back on
 * the rules. Validation checks the held names against a rule set, and retiring lists the entries
 * while emptying the record.
 */
#include "sim/world/type_tech_levels.h"

#include <utility>

#include "fmt/format.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/world/simulation.h"
#include "sim/world/world_hash.h"
#include "util/quoted.h"

namespace sim::world::type_tech_levels {

namespace {

// The mask keeps the row within the four maps: category 2 gives row 2, and a value of 5 would give
// row 1.
std::size_t row(ObjectCategory category) { return static_cast<std::size_t>(category) & 3; }

}  // namespace

std::int32_t TypeTechLevels::get(const ObjectType& type) const {
  // Entries are keyed by name, so a type without one reads its rules level.
  if (type.name) {
    const auto& map = changed[row(type.category)];
    if (const auto at = map.find(*type.name); at != map.end()) return at->second;
  }
  return type.projected.tech_level;
}

void TypeTechLevels::hash_state(util::state_hasher::StateHasher& hasher) const {
  bool any = false;
  for (const auto& map : changed) any = any || !map.empty();
  if (!any) return;
  world_hash::write_tag(hasher, "type-tech-levels-v1");
  util::state_hasher::hash_value(hasher, changed);
}

void set_object_type_tech_level(TypeTechLevels& levels, TechRecheckHost& houses, std::string_view name,
                                std::int32_t level, const rules::ruleset::RuleSet& rules) {
  if (const ObjectType* type = rules.native_techno_type_exact(name)) {
    auto& map = levels.changed[row(type->category)];
    // Going back to the rules level erases the entry. With a rules level of 5, setting 7 stores 7
    // and setting 5 afterwards removes it, so the record equals one that was not changed.
    if (level == type->projected.tech_level) {
      map.erase(std::string(name));
    } else {
      map.insert_or_assign(std::string(name), level);
    }
  }
  houses.recheck_every_house();
}

std::expected<void, util::Error> validate_type_tech_levels(const TypeTechLevels& levels,
                                                           const rules::ruleset::RuleSet& rules) {
  for (std::size_t r = 0; r < levels.changed.size(); ++r) {
    const auto category = static_cast<ObjectCategory>(r);
    for (const auto& [name, level] : levels.changed[r]) {
      const ObjectType* type = rules.object_in_category(static_cast<std::uint32_t>(r), name);
      // A type that was found counts only if it carries exactly this name. The first mismatch ends
      // the check.
      if (!type || !type->name || *type->name != name) {
        return std::unexpected(util::Error(fmt::format("unresolved {} constructor identity {}",
                                                       rules::object_type::name(category), util::quoted::debug(name))));
      }
    }
  }
  return {};
}

std::vector<RetiredLevel> retire_object_type_tech_levels(TypeTechLevels& levels) {
  auto maps = std::exchange(levels.changed, {});
  std::vector<RetiredLevel> out;
  for (std::size_t r = 0; r < maps.size(); ++r) {
    for (auto& [name, level] : maps[r]) out.push_back({static_cast<ObjectCategory>(r), name, level});
  }
  return out;
}

std::int32_t object_tech_level(const Simulation& world, const ObjectType& type) {
  return world.type_tech_levels.get(type);
}

std::vector<RetiredLevel> retire_object_type_tech_levels(Simulation& world) {
  return retire_object_type_tech_levels(world.type_tech_levels);
}

}  // namespace sim::world::type_tech_levels
