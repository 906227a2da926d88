#pragma once

// The rule set's lookup of weapon, warhead and projectile handles by name:
// the exact name first, then the first key in the map's order that equals
// it without regard to ASCII case.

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

}  // namespace rules::ruleset
