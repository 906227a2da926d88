/*
 * Holds two 32-bit amounts, both zero until set. One template hands them by name to whatever
 * visitor it is given, and equality compares the pair.
 */
#pragma once

// A building's extra power.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules::building_extra_power {

struct BuildingExtraPower {
  std::int32_t output = 0;
  std::int32_t drain = 0;

  static constexpr std::string_view kSavedName = "BuildingExtraPower";
  template <class V>
  void fields(V& v) {
    v.field("output", output);
    v.field("drain", drain);
  }
  friend bool operator==(const BuildingExtraPower&, const BuildingExtraPower&) = default;
};

}  // namespace rules::building_extra_power
