#pragma once

// A building's light settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules::ini_parser {
class IniSection;
}

namespace rules::building_light {

struct BuildingLightRules {
  std::int32_t visibility_leptons = 0;
  std::int32_t intensity_units = 0;          // thousandths
  std::array<std::int32_t, 3> tint_units{};  // red, green, blue, thousandths

  // Reads one pass's keys; each default is the current value.
  void read_pass(const ini_parser::IniSection& section);

  static constexpr std::string_view kSavedName = "BuildingLightRules";
  template <class V>
  void fields(V& v) {
    v.field("visibility_leptons", visibility_leptons);
    v.field("intensity_units", intensity_units);
    v.field("tint_units", tint_units);
  }
  friend bool operator==(const BuildingLightRules&, const BuildingLightRules&) = default;
};

}  // namespace rules::building_light
