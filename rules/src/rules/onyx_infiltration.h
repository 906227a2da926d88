#pragma once

// A techno type's infiltration rules.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::onyx_infiltration {

struct InfiltrationTypeRules {
  static constexpr std::string_view kSavedName = "InfiltrationTypeRules";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const InfiltrationTypeRules&, const InfiltrationTypeRules&) = default;
};

}  // namespace rules::onyx_infiltration
