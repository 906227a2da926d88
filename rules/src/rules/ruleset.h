#pragma once

// Small records of the rule-set model that the processed rules carry.

#include <cstdint>
#include <string_view>

#include "util/native_x87.h"
#include "util/save_codec/forms.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::ruleset {

// A country's index in the country list (at most 65,536 countries).
struct CountryIdx {
  std::uint16_t value = 0;
  friend constexpr auto operator<=>(const CountryIdx&, const CountryIdx&) = default;
};

struct SpotlightRules {
  std::int32_t movement_radius = 0;
  std::int32_t location_radius = 0;
  util::native_x87::NativeF64Bits speed;
  util::native_x87::NativeF64Bits acceleration;
  util::native_x87::NativeF64Bits angle;
  std::int32_t radius = 0;

  // Reads one pass's [General] keys; each default is the current value.
  void read_pass(const ini_parser::IniSection& general);

  static constexpr std::string_view kSavedName = "SpotlightRules";
  template <class V>
  void fields(V& v) {
    v.field("movement_radius", movement_radius);
    v.field("location_radius", location_radius);
    v.field("speed", speed);
    v.field("acceleration", acceleration);
    v.field("angle", angle);
    v.field("radius", radius);
  }
  friend bool operator==(const SpotlightRules&, const SpotlightRules&) = default;
};

}  // namespace rules::ruleset

template <>
struct util::save_codec::NewtypeForm<rules::ruleset::CountryIdx> {
  static constexpr std::string_view kName = "CountryIdx";
  using Inner = std::uint16_t;
  static Inner get(const rules::ruleset::CountryIdx& v) { return v.value; }
  static void set(rules::ruleset::CountryIdx& v, Inner inner) { v.value = inner; }
};
