#pragma once

// The rule set's lookup of weapon, warhead and projectile handles by name:
// the exact name first, then the first key in the map's order that equals
// it without regard to ASCII case.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/ascii.h"
#include "util/lookup_hasher.h"

namespace rules::ruleset {

template <class Handle>
std::optional<Handle> lookup_ci(const util::lookup_hasher::LookupMap<std::string, Handle>& map, std::string_view name) {
  if (map.empty()) return std::nullopt;
  if (auto exact = map.find(name); exact != map.end()) return exact->second;
  for (const auto& [key, handle] : map) {
    if (util::ascii::equals_ignore_case(key, name)) return handle;
  }
  return std::nullopt;
}

// What a weapon's warhead or projectile is in the rule set of `serial`: the
// handle of the weapon's binding when that rule set bound it (none without
// one, whatever name the weapon read), else the lookup of the name it read.
template <class Handle>
std::optional<Handle> bound_or_named(std::optional<std::uint64_t> bound_by, std::uint64_t serial,
                                     std::optional<Handle> bound, const std::optional<std::string>& name,
                                     const util::lookup_hasher::LookupMap<std::string, Handle>& by_name) {
  if (bound_by == serial) return bound;
  if (!name) return std::nullopt;
  return lookup_ci(by_name, *name);
}

}  // namespace rules::ruleset
