#pragma once

// Armor indices: the eleven stock armors, then the extension's named ones.

#include <array>
#include <cstdint>
#include <string_view>

#include "util/save_codec/forms.h"

namespace rules::armor {

struct ArmorId {
  std::uint32_t value = 0;
  friend constexpr auto operator<=>(const ArmorId&, const ArmorId&) = default;
};

inline constexpr std::array<std::string_view, 11> kStockArmorNames = {
    "none", "flak", "plate", "light", "medium", "heavy", "wood", "steel", "concrete", "special_1", "special_2"};

inline constexpr ArmorId kWood{6};

}  // namespace rules::armor

template <>
struct util::save_codec::NewtypeForm<rules::armor::ArmorId> {
  static constexpr std::string_view kName = "ArmorId";
  using Inner = std::uint32_t;
  static Inner get(const rules::armor::ArmorId& v) { return v.value; }
  static void set(rules::armor::ArmorId& v, Inner inner) { v.value = inner; }
};
