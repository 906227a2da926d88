#pragma once

// The crate powerups ([Powerups]), one entry per powerup.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/native_x87.h"

namespace rules::powerups {

inline constexpr std::size_t kPowerupCount = 19;

struct PowerupTable {
  std::array<std::int32_t, kPowerupCount> weights = {50, 20, 1, 3, 5, 5, 20, 1, 1, 10, 10, 10, 1, 3, 1, 1, 1, 1, 1};
  std::array<std::int32_t, kPowerupCount> anim_indices = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                          -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::array<bool, kPowerupCount> over_water{};
  std::array<util::native_x87::NativeF64Bits, kPowerupCount> magnitudes{};

  static constexpr std::string_view kSavedName = "PowerupTable";
  template <class V>
  void fields(V& v) {
    v.field("weights", weights);
    v.field("anim_indices", anim_indices);
    v.field("over_water", over_water);
    v.field("magnitudes", magnitudes);
  }
  friend bool operator==(const PowerupTable&, const PowerupTable&) = default;
};

}  // namespace rules::powerups
