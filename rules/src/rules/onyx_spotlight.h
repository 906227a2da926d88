#pragma once

// A techno type's extension spotlight settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::onyx_spotlight {

struct SpotlightTypeRules {
  static constexpr std::string_view kSavedName = "SpotlightTypeRules";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const SpotlightTypeRules&, const SpotlightTypeRules&) = default;
};

}  // namespace rules::onyx_spotlight
