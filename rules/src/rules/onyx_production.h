#pragma once

// A techno type's production rules.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::onyx_production {

struct ProductionTypeRules {
  static constexpr std::string_view kSavedName = "ProductionTypeRules";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const ProductionTypeRules&, const ProductionTypeRules&) = default;
};

}  // namespace rules::onyx_production
