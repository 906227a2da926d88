#pragma once

// Crate bonuses of an object.

#include <array>
#include <cstdint>

#include "util/native_x87.h"

namespace sim::crates {

struct CrateMultipliers {
  util::native_x87::NativeF64Bits armor = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000);
  util::native_x87::NativeF64Bits firepower = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000);
  // The first is the range level count.
  std::array<std::uint16_t, 4> extra_levels{};
  std::array<std::uint16_t, 3> levels{};
  friend bool operator==(const CrateMultipliers&, const CrateMultipliers&) = default;
};

}  // namespace sim::crates
