/*
 * Two counters that start at zero, compare by value and reach the save codec under the names
 * `index` and `radial_index`.
 */
#pragma once

// The position in a weapon's burst.

#include <cstdint>
#include <string_view>

namespace sim::combat::burst {

struct WeaponBurst {
  std::int32_t index = 0;
  std::int32_t radial_index = 0;
  friend bool operator==(const WeaponBurst&, const WeaponBurst&) = default;

  static constexpr std::string_view kSavedName = "WeaponBurst";
  template <class V>
  void fields(V& v) {
    v.field("index", index);
    v.field("radial_index", radial_index);
  }
};

}  // namespace sim::combat::burst
