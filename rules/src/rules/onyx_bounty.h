#pragma once

// A techno type's bounty settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::onyx_bounty {

struct BountyTypeRules {
  static constexpr std::string_view kSavedName = "BountyTypeRules";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const BountyTypeRules&, const BountyTypeRules&) = default;
};

}  // namespace rules::onyx_bounty
