#pragma once

// A techno type's driver rules.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::onyx_driver {

struct DriverTypeRules {
  static constexpr std::string_view kSavedName = "DriverTypeRules";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const DriverTypeRules&, const DriverTypeRules&) = default;
};

}  // namespace rules::onyx_driver
