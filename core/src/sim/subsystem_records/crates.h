/*
 * Collects an object's crate bonuses: two multipliers held as raw double bits, and two arrays of
 * level counts that start at zero.
 */
#pragma once

// Crate bonuses of an object.

#include <array>
#include <cstdint>
#include <string_view>

#include "util/native_x87.h"

namespace sim::crates {

struct CrateMultipliers {
  // The bit pattern of 1.0, so an object without a bonus multiplies by one; zero bits would cancel
  // the value instead.
  util::native_x87::NativeF64Bits armor = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000);
  util::native_x87::NativeF64Bits firepower = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000);
  // The first is the range level count.
  std::array<std::uint16_t, 4> extra_levels{};
  std::array<std::uint16_t, 3> levels{};
  friend bool operator==(const CrateMultipliers&, const CrateMultipliers&) = default;

  static constexpr std::string_view kSavedName = "CrateMultipliers";
  template <class V>
  void fields(V& v) {
    v.field("armor", armor);
    v.field("firepower", firepower);
    v.field("extra_levels", extra_levels);
    v.field("levels", levels);
  }
};

}  // namespace sim::crates
