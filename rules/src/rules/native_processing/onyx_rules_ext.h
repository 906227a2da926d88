#pragma once

// The extension's global switches and values.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::native_processing::onyx_rules_ext {

struct OnyxGlobalControls {
  static constexpr std::string_view kSavedName = "OnyxGlobalControls";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const OnyxGlobalControls&, const OnyxGlobalControls&) = default;
};

}  // namespace rules::native_processing::onyx_rules_ext
