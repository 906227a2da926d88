#pragma once

// A building type's extension rules.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::onyx_building_type {

struct BuildingTypeExtRules {
  static constexpr std::string_view kSavedName = "BuildingTypeExtRules";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const BuildingTypeExtRules&, const BuildingTypeExtRules&) = default;
};

}  // namespace rules::onyx_building_type
