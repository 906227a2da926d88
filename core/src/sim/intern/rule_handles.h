#pragma once

// The interned names of the world's three fixed warheads, resolved once
// when the world binds its types.

#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "sim/intern/intern.h"

namespace sim::type_handle_table {

struct ResolvedRuleHandles {
  // The warhead of the continuing area-damage pass.
  intern::InternedId area_damage_warhead;
  // The warhead that pending building detonations and a house's all-to-hunt
  // step destroy objects with.
  intern::InternedId destroy_warhead;
  intern::InternedId kept_warhead;

  friend bool operator==(const ResolvedRuleHandles&, const ResolvedRuleHandles&) = default;

  // Interns the rules' three fixed warhead names in their order, empty
  // names included; nothing while the rules name fewer than three.
  template <class Rules>
  static std::optional<ResolvedRuleHandles> resolve(const Rules& rules, intern::StringInterner& interner) {
    const auto& names = rules.fixed_warhead_names();
    if (std::size(names) < 3) return std::nullopt;
    auto intern_one = [&interner](std::string_view name) {
      if (const auto id = interner.get(name)) return *id;
      return interner.push(std::string(name));
    };
    ResolvedRuleHandles handles;
    handles.area_damage_warhead = intern_one(names[0]);
    handles.destroy_warhead = intern_one(names[1]);
    handles.kept_warhead = intern_one(names[2]);
    return handles;
  }
};

}  // namespace sim::type_handle_table
