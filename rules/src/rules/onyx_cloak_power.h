#pragma once

// A techno type's cloak power settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::onyx_cloak_power {

struct CloakPowerTypeRules {
  static constexpr std::string_view kSavedName = "CloakPowerTypeRules";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const CloakPowerTypeRules&, const CloakPowerTypeRules&) = default;
};

}  // namespace rules::onyx_cloak_power
