#pragma once

// The extension's combat settings that apply to every techno type.

#include <cstdint>
#include <string_view>

#include "util/native_x87.h"

namespace rules::ini_parser {
class IniFile;
}

namespace rules::onyx_techno_combat {

using util::native_x87::NativeF64Bits;

struct TechnoCombatGlobalRules {
  NativeF64Bits berserk_rof_multiplier = NativeF64Bits::from_bits(0x3FE0000000000000ull);  // 0.5
  bool auto_repel_ai = false;
  bool auto_repel_player = false;

  // [CombatDamage] of one pass; a file without it changes nothing.
  void read_before_type_data(const ini_parser::IniFile& pass);

  bool auto_repel(bool human_player) const { return human_player ? auto_repel_player : auto_repel_ai; }

  static constexpr std::string_view kSavedName = "TechnoCombatGlobalRules";
  template <class V>
  void fields(V& v) {
    v.field("berserk_rof_multiplier", berserk_rof_multiplier);
    v.field("auto_repel_ai", auto_repel_ai);
    v.field("auto_repel_player", auto_repel_player);
  }
  friend bool operator==(const TechnoCombatGlobalRules&, const TechnoCombatGlobalRules&) = default;
};

}  // namespace rules::onyx_techno_combat
