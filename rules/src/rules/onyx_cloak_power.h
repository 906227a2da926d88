#pragma once

// A techno type's cloak power settings: radar jamming and powered or
// deployed cloaking.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::ini_parser {
class IniSection;
}

namespace rules::onyx_cloak_power {

struct CloakPowerTypeRules {
  std::int32_t radar_jam_radius = 0;    // cells
  std::vector<std::string> powered_by;  // building type keys
  bool cloak_powered = false;
  bool cloak_deployed = false;
  std::optional<std::int32_t> cloak_stages;
  bool sensor_array_warn = true;

  static constexpr std::string_view kSavedName = "CloakPowerTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("radar_jam_radius", radar_jam_radius);
    v.field("powered_by", powered_by);
    v.field("cloak_powered", cloak_powered);
    v.field("cloak_deployed", cloak_deployed);
    v.field("cloak_stages", cloak_stages);
    v.field("sensor_array_warn", sensor_array_warn);
  }
  friend bool operator==(const CloakPowerTypeRules&, const CloakPowerTypeRules&) = default;

  // Reads one pass's keys; a given "PoweredBy" list (the existing buildings
  // it names) replaces the stored one whole.
  static void read_pass(CloakPowerTypeRules& cloak, const ini_parser::IniSection& section,
                        const std::optional<std::vector<std::string>>& powered_by);
};

}  // namespace rules::onyx_cloak_power
