#pragma once

// The crate rules ([CrateRules]).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/native_x87.h"

namespace rules::ini_parser {
class IniFile;
}

namespace rules::crate_rules {

// The references a crate pass resolves through the pass processor.
struct CrateReferences {
  // A type reference key: nothing when the key gives nothing, else the
  // resolved name or none.
  using TypeResolver = std::function<std::optional<std::optional<std::string>>(std::string_view key)>;
  TypeResolver overlay;
  TypeResolver vehicle;
  // A sound reference key read over its current value.
  std::function<std::optional<std::string>(std::string_view key, std::optional<std::string> current)> sound;
};

struct CrateRules {
  bool free_mcv = false;
  std::optional<std::string> wood_crate_img;
  std::optional<std::string> crate_img;
  std::optional<std::string> water_crate_img;
  std::optional<std::string> heal_crate_sound_binding;
  std::int32_t minimum = 1;
  std::int32_t maximum = 255;
  std::int32_t radius = 640;
  util::native_x87::NativeF64Bits regen = util::native_x87::NativeF64Bits::from_bits(0x4024000000000000ull);  // 10.0
  std::optional<std::string> unit_crate_type;
  std::int32_t solo_crate_money = 2000;
  // Powerup indices.
  std::uint64_t silver_crate = 2;
  std::uint64_t wood_crate = 0;
  std::uint64_t water_crate = 0;

  // Applies one pass's [CrateRules]; nothing changes without the section.
  void apply_pass(const ini_parser::IniFile& pass, const CrateReferences& references);

  static constexpr std::string_view kSavedName = "CrateRules";
  template <class V>
  void fields(V& v) {
    v.field("free_mcv", free_mcv);
    v.field("wood_crate_img", wood_crate_img);
    v.field("crate_img", crate_img);
    v.field("water_crate_img", water_crate_img);
    v.field("heal_crate_sound_binding", heal_crate_sound_binding);
    v.field("minimum", minimum);
    v.field("maximum", maximum);
    v.field("radius", radius);
    v.field("regen", regen);
    v.field("unit_crate_type", unit_crate_type);
    v.field("solo_crate_money", solo_crate_money);
    v.field("silver_crate", silver_crate);
    v.field("wood_crate", wood_crate);
    v.field("water_crate", water_crate);
  }
  friend bool operator==(const CrateRules&, const CrateRules&) = default;
};

}  // namespace rules::crate_rules
