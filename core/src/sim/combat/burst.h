#pragma once

// The position in a weapon's burst.

#include <cstdint>

namespace sim::combat::burst {

struct WeaponBurst {
  std::int32_t index = 0;
  std::int32_t radial_index = 0;
  friend bool operator==(const WeaponBurst&, const WeaponBurst&) = default;
};

}  // namespace sim::combat::burst
