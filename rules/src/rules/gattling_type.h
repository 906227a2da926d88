#pragma once

// Gattling stage thresholds and rates (WeaponStages, Stage1-6, EliteStage1-6, RateUp, RateDown).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules::gattling_type {

struct GattlingStages {
  std::array<std::int32_t, 15> block{};

  static constexpr std::string_view kSavedName = "GattlingStages";
  template <class V>
  void fields(V& v) {
    v.field("block", block);
  }
  friend bool operator==(const GattlingStages&, const GattlingStages&) = default;
};

}  // namespace rules::gattling_type
