#pragma once

// The fire coordinates of a techno type per weapon slot.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::weapon_offsets {

struct WeaponSlotGeometry {
  static constexpr std::string_view kSavedName = "WeaponSlotGeometry";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const WeaponSlotGeometry&, const WeaponSlotGeometry&) = default;
};

// Eighteen slots, regular and elite.
struct WeaponOffsets {
  std::array<WeaponSlotGeometry, 18> regular{};
  std::array<WeaponSlotGeometry, 18> elite{};

  static constexpr std::string_view kSavedName = "WeaponOffsets";
  template <class V>
  void fields(V& v) {
    v.field("regular", regular);
    v.field("elite", elite);
  }
  friend bool operator==(const WeaponOffsets&, const WeaponOffsets&) = default;
};

}  // namespace rules::weapon_offsets
