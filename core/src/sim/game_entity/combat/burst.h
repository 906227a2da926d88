#pragma once

// The position in a weapon's burst.

#include <cstdint>
#include <string_view>

#include "util/panic.h"

namespace sim::combat::burst {

struct WeaponBurst {
  std::int32_t index = 0;
  std::int32_t radial_index = 0;
  friend bool operator==(const WeaponBurst&, const WeaponBurst&) = default;

  // Counts one shot of a burst of n: the index returns to 0 after the last
  // shot (n = -1 always returns it to 0). n = 0 is refused.
  void complete_shot(std::int32_t n) {
    index = static_cast<std::int32_t>(static_cast<std::uint32_t>(index) + 1u);
    if (n == -1) {
      index = 0;
      return;
    }
    if (n == 0) util::invariant_failed("attempt to calculate the remainder with a divisor of zero");
    index %= n;
  }

  static constexpr std::string_view kSavedName = "WeaponBurst";
  template <class V>
  void fields(V& v) {
    v.field("index", index);
    v.field("radial_index", radial_index);
  }
};

}  // namespace sim::combat::burst
