#pragma once

// The rule set seen through the lookups by name the interner's type table
// is built from, and the object lookups by interned id that go through the
// table. A bound table answers what the rule set would answer for the id's
// name; ids the table does not cover are looked up by name.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/intern/intern.h"
#include "sim/intern/type_handle_table.h"

namespace sim::intern::rule_set_types {

class RuleSetTypes {
 public:
  explicit RuleSetTypes(const rules::ruleset::RuleSet& rules) : rules_(&rules) {}

  std::uint64_t serial() const { return rules_->serial(); }
  const std::vector<rules::object_type::ObjectType>& objects() const { return rules_->all_objects(); }

  type_handle_table::Handle type_handle(std::string_view name) const { return index_of(rules_->type_handle(name)); }
  type_handle_table::Handle type_handle_in_category(type_handle_table::ObjectCategory category,
                                                    std::string_view name) const {
    return index_of(rules_->type_handle_in_category(static_cast<std::uint32_t>(category), name));
  }
  // Array positions are never negative.
  type_handle_table::Handle type_array_index(type_handle_table::ObjectCategory category, std::string_view name) const {
    const std::optional<std::int32_t> position = rules_->type_array_index(static_cast<std::uint32_t>(category), name);
    if (!position) return std::nullopt;
    return static_cast<std::uint32_t>(*position);
  }
  type_handle_table::Handle projectile_handle(std::string_view name) const {
    return index_of(rules_->projectile_handle(name));
  }
  type_handle_table::Handle warhead_handle(std::string_view name) const {
    return index_of(rules_->warhead_handle(name));
  }
  type_handle_table::Handle weapon_handle(std::string_view name) const { return index_of(rules_->weapon_handle(name)); }
  std::optional<std::string_view> drop_zone_anim() const { return rules_->drop_zone_anim(); }
  const rules::art_data::ArtRegistry& art() const { return rules_->art(); }

 private:
  template <class Handle>
  static type_handle_table::Handle index_of(const std::optional<Handle>& handle) {
    if (!handle) return std::nullopt;
    return handle->index;
  }

  const rules::ruleset::RuleSet* rules_;
};

static_assert(type_handle_table::TypeRules<RuleSetTypes>);

// rules.object(interner.name(id)), null for an id the interner did not issue.
inline const rules::object_type::ObjectType* object_named(const StringInterner& interner,
                                                          const rules::ruleset::RuleSet& rules, InternedId id) {
  return interner.object_type(id, RuleSetTypes(rules));
}

// rules.object_in_category(category, interner.name(id)), null for an id the
// interner did not issue.
inline const rules::object_type::ObjectType* object_named_in_category(const StringInterner& interner,
                                                                      const rules::ruleset::RuleSet& rules,
                                                                      InternedId id,
                                                                      rules::object_type::ObjectCategory category) {
  return interner.object_type_in_category(id, category, RuleSetTypes(rules));
}

}  // namespace sim::intern::rule_set_types
