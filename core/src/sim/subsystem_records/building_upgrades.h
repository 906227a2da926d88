/*
 * Holds three optional upgrade slots and a signed count, saved separately. The count is not
 * derived from the filled slots, so code changing a slot must keep both in step.
 */
#pragma once

// The upgrades installed on a building.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/intern/intern.h"

namespace sim::building_upgrades {

struct BuildingUpgrades {
  std::array<std::optional<intern::InternedId>, 3> types{};
  std::int8_t count = 0;
  friend bool operator==(const BuildingUpgrades&, const BuildingUpgrades&) = default;

  static constexpr std::string_view kSavedName = "BuildingUpgrades";
  template <class V>
  void fields(V& v) {
    v.field("types", types);
    v.field("count", count);
  }
};

}  // namespace sim::building_upgrades
