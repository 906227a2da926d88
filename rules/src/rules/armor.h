#pragma once

// Armor indices: the eleven stock armors, then the extension's named ones.

#include <array>
#include <cstdint>
#include <string_view>

#include "util/ascii.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"

namespace rules::armor {

struct ArmorId {
  std::uint32_t value = 0;
  friend constexpr auto operator<=>(const ArmorId&, const ArmorId&) = default;

  // Any index that fits in 32 bits; a larger one breaks the armour catalog's
  // bound.
  static ArmorId from_index(std::uint64_t index);
  constexpr std::uint32_t index() const { return value; }
};

inline constexpr std::array<std::string_view, 11> kStockArmorNames = {
    "none", "flak", "plate", "light", "medium", "heavy", "wood", "steel", "concrete", "special_1", "special_2"};

// The stock armour a name gives, ASCII case ignored, whole and untrimmed;
// 0 (none) for any other name.
constexpr std::uint32_t armor_index(std::string_view name) {
  for (std::size_t i = 0; i < kStockArmorNames.size(); ++i) {
    if (util::ascii::equals_ignore_case(name, kStockArmorNames[i])) return static_cast<std::uint32_t>(i);
  }
  return 0;
}

// What a warhead does to one armour: its damage factor, and whether its
// weapon may fire at, be answered by and pick on its own targets of it.
struct ArmorInteraction {
  util::native_x87::NativeF64Bits multiplier;
  bool can_fire = false;
  bool can_retaliate = false;
  bool can_passively_acquire = false;
  friend bool operator==(const ArmorInteraction&, const ArmorInteraction&) = default;
};

inline constexpr ArmorId kWood{6};

}  // namespace rules::armor

template <>
struct util::save_codec::NewtypeForm<rules::armor::ArmorId> {
  static constexpr std::string_view kName = "ArmorId";
  using Inner = std::uint32_t;
  static Inner get(const rules::armor::ArmorId& v) { return v.value; }
  static void set(rules::armor::ArmorId& v, Inner inner) { v.value = inner; }
};
