#pragma once

// The user's personal gameplay rules: changes that never touch the game's
// files but become a small overlay of the root rules INI before processing,
// and are named to network peers by a compatibility CRC.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/ini_cow.h"
#include "rules/ini_parser.h"
#include "util/error.h"
#include "util/save_codec/forms.h"

namespace rules::personal_rules {

// The super weapon limit a requested one gives: 0 below 2, the value from 2
// to 19, 20 above.
constexpr std::uint8_t admitted_superweapon_limit(std::int32_t requested) {
  if (requested < 2) return 0;
  if (requested > 20) return 20;
  return static_cast<std::uint8_t>(requested);
}

struct PersonalRules {
  bool terrain_deformation = false;
  std::uint8_t superweapon_limit = 0;  // 0: no personal limit, else 2 to 20
  bool building_production_queue = false;
  std::uint32_t wasm_budget = 0;
  bool automation_allowed = false;
  bool original_ai = false;

  void set_superweapon_limit(std::int32_t requested) { superweapon_limit = admitted_superweapon_limit(requested); }

  // Some field differs from its neutral value.
  bool in_effect() const;
  // The root INI itself when nothing here changes it, else an owned copy
  // with the overlay merged in.
  ini_cow::IniCow scenario_root(const ini_parser::IniFile& root) const;
  // The CRC of the rules' canonical text; absent when not in effect.
  std::optional<std::uint32_t> compatibility_crc() const;

  // The last three may be left out of a JSON record.
  static constexpr std::string_view kSavedName = "PersonalRules";
  template <class V>
  void fields(V& v) {
    v.field("terrain_deformation", terrain_deformation);
    v.field("superweapon_limit", superweapon_limit);
    v.field("building_production_queue", building_production_queue);
    v.field("wasm_budget", wasm_budget, util::save_codec::kJsonDefault);
    v.field("automation_allowed", automation_allowed, util::save_codec::kJsonDefault);
    v.field("original_ai", original_ai, util::save_codec::kJsonDefault);
  }

  friend bool operator==(const PersonalRules&, const PersonalRules&) = default;
};

// The compact JSON object, members in field order.
std::string to_json(const PersonalRules& rules);
// An object with the three leading members required and the rest optional,
// or an array of three to six values; unknown and repeated members fail.
util::Result<PersonalRules> from_json(std::string_view text);

// The lines the terrain-deformation rule adds to a "NUKE" section: each of
// Deform, DeformDepth and DeformRadius that the section lacks, in that
// order, as "key=value\n"; a key it has is noted as found instead.
std::string terrain_deformation_lines(const ini_parser::IniSection& nuke);

}  // namespace rules::personal_rules
