#pragma once

// A tiberium's extension settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::onyx_tiberium {

struct TiberiumExtRules {
  static constexpr std::string_view kSavedName = "TiberiumExtRules";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const TiberiumExtRules&, const TiberiumExtRules&) = default;
};

}  // namespace rules::onyx_tiberium
