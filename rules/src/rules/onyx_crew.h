#pragma once

// A techno type's crew rules.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::onyx_crew {

struct CrewTypeRules {
  static constexpr std::string_view kSavedName = "CrewTypeRules";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const CrewTypeRules&, const CrewTypeRules&) = default;
};

}  // namespace rules::onyx_crew
