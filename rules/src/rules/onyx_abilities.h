#pragma once

// The abilities a unit type gains by promotion.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::onyx_abilities {

struct PromotionAbilities {
  std::array<bool, 7> veteran{};
  std::array<bool, 7> elite{};

  static constexpr std::string_view kSavedName = "PromotionAbilities";
  template <class V>
  void fields(V& v) {
    v.field("veteran", veteran);
    v.field("elite", elite);
  }
  friend bool operator==(const PromotionAbilities&, const PromotionAbilities&) = default;
};

}  // namespace rules::onyx_abilities
