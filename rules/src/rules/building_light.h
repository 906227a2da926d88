#pragma once

// A building's light settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules::building_light {

struct BuildingLightRules {
  static constexpr std::string_view kSavedName = "BuildingLightRules";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const BuildingLightRules&, const BuildingLightRules&) = default;
};

}  // namespace rules::building_light
