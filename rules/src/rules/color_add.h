#pragma once

// The colour-add table of the rules ([ColorAdd]) and the slots that the
// general rules choose from it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/ini_parser.h"

namespace rules::color_add {

struct ColorAddEntry {
  std::optional<std::string> name;
  std::array<std::uint8_t, 3> rgb{};

  static constexpr std::string_view kSavedName = "ColorAddEntry";
  template <class V>
  void fields(V& v) {
    v.field("name", name);
    v.field("rgb", rgb);
  }
  friend bool operator==(const ColorAddEntry&, const ColorAddEntry&) = default;
};

// Sixteen slots; empty: every name absent and every colour 0, 0, 0.
struct ColorAddTable {
  std::array<ColorAddEntry, 16> slots{};

  // Fills slot j from the j-th key of the pass's "ColorAdd" section (at most
  // 16); components a value leaves out keep the previous slot's.
  void apply_pass(const ini_parser::IniFile& pass);
  // RGB565; with the 8-bit flag the components are reduced from 8 bits,
  // without it they are taken as already in 5-6-5 range. 0 past slot 15.
  std::uint16_t helios_word(std::uint32_t slot, bool eight_bit) const;
  // The retail word of the slot's 8-bit colour. 0 past slot 15.
  std::uint16_t rgb565_word(std::uint32_t slot) const;

  static constexpr std::string_view kSavedName = "ColorAddTable";
  template <class V>
  void fields(V& v) {
    v.field("slots", slots);
  }
  friend bool operator==(const ColorAddTable&, const ColorAddTable&) = default;
};

// "LaserTargetColor", "IronCurtainColor", "BerserkColor", "ForceShieldColor".
struct ColorAddSelectors {
  std::int32_t laser_target_color = 0;
  std::int32_t iron_curtain_color = 0;
  std::int32_t berserk_color = 0;
  std::int32_t force_shield_color = 0;

  static constexpr std::string_view kSavedName = "ColorAddSelectors";
  template <class V>
  void fields(V& v) {
    v.field("laser_target_color", laser_target_color);
    v.field("iron_curtain_color", iron_curtain_color);
    v.field("berserk_color", berserk_color);
    v.field("force_shield_color", force_shield_color);
  }
  friend bool operator==(const ColorAddSelectors&, const ColorAddSelectors&) = default;
};

}  // namespace rules::color_add
