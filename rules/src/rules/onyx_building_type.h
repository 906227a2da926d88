#pragma once

// A building type's extension rules.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/onyx_prism_forwarding.h"

namespace rules::onyx_building_type {

struct BuildingTypeExtRules {
  onyx_prism_forwarding::PrismForwardingRules prism_forwarding;

  static constexpr std::string_view kSavedName = "BuildingTypeExtRules";
  template <class V>
  void fields(V& v) {
    v.field("prism_forwarding", prism_forwarding);
  }
  friend bool operator==(const BuildingTypeExtRules&, const BuildingTypeExtRules&) = default;
};

}  // namespace rules::onyx_building_type
