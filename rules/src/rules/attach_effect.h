#pragma once

// The attach-effect types.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::attach_effect {

struct AttachEffectTypeCatalog {
  static constexpr std::string_view kSavedName = "AttachEffectTypeCatalog";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const AttachEffectTypeCatalog&, const AttachEffectTypeCatalog&) = default;
};

}  // namespace rules::attach_effect
