#pragma once

// The game-wide building settings of the extension and its tunnel types.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/saved_real.h"

namespace rules::onyx_building_globals {

using saved_real::Real64;

// A tunnel network; buildings name it by its position in the list.
struct TunnelType {
  std::string name;             // at most 31 characters
  std::int32_t passengers = 0;  // negative: no limit
  Real64 max_size;

  static constexpr std::string_view kSavedName = "TunnelType";
  template <class V>
  void fields(V& v) {
    v.field("name", name);
    v.field("passengers", passengers);
    v.field("max_size", max_size);
  }
  friend bool operator==(const TunnelType&, const TunnelType&) = default;
};

struct BuildingGlobalRules {
  Real64 engineer_damage;
  bool engineer_always_capture_tech = true;
  bool return_structures = false;
  bool degrade_enabled = false;
  std::optional<Real64> degrade_percentage;
  std::int32_t degrade_amount_normal = 0;
  std::int32_t degrade_amount_consumer = 1;
  bool toggle_power_allowed = false;
  std::int32_t toggle_power_delay = 45;  // frames
  std::int32_t toggle_power_iq = -1;
  bool allied_solid_transparency = false;
  std::vector<TunnelType> tunnel_types;  // only ever appended, so indexes hold across passes

  static constexpr std::string_view kSavedName = "BuildingGlobalRules";
  template <class V>
  void fields(V& v) {
    v.field("engineer_damage", engineer_damage);
    v.field("engineer_always_capture_tech", engineer_always_capture_tech);
    v.field("return_structures", return_structures);
    v.field("degrade_enabled", degrade_enabled);
    v.field("degrade_percentage", degrade_percentage);
    v.field("degrade_amount_normal", degrade_amount_normal);
    v.field("degrade_amount_consumer", degrade_amount_consumer);
    v.field("toggle_power_allowed", toggle_power_allowed);
    v.field("toggle_power_delay", toggle_power_delay);
    v.field("toggle_power_iq", toggle_power_iq);
    v.field("allied_solid_transparency", allied_solid_transparency);
    v.field("tunnel_types", tunnel_types);
  }
  friend bool operator==(const BuildingGlobalRules&, const BuildingGlobalRules&) = default;

  // [General] return and degradation keys, [CombatDamage], then the
  // [TunnelTypes] names (new ones appended) and each tunnel's own section.
  void read_before_type_data(const ini_parser::IniFile& pass);
  // [General] engineer and power-toggle keys, then [IQ] "TogglePower".
  void read_after_type_data(const ini_parser::IniFile& pass);

  // The first tunnel type named so, ignoring ASCII case.
  std::optional<std::int32_t> tunnel_index(std::string_view name) const;
  // The tunnel's capacity; a negative passenger count has no limit.
  std::optional<std::uint32_t> tunnel_max_cap(std::size_t index) const;
};

}  // namespace rules::onyx_building_globals
