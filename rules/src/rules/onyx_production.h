#pragma once

// A techno type's production rules: build time, factory plant speed-up and
// cloning. An unset build-time value leaves the global value in force.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/saved_real.h"
#include "rules/superweapon_type.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::onyx_production {

using saved_real::Real64;
using superweapon_type::TechnoTypeReference;

// "ClonedAs" as resolved: not given (kept), none (cleared) or a type.
using ResolvedTechno = std::optional<std::optional<TechnoTypeReference>>;

struct ProductionTypeRules {
  bool cloneable = true;
  std::vector<std::string> cloned_at;  // building type keys
  std::optional<TechnoTypeReference> cloned_as;
  Real64 factory_plant_multiplier = Real64::from_bits(0x3FF0000000000000ull);  // 1.0
  std::optional<Real64> build_time_speed;
  std::optional<std::int32_t> build_time_cost;
  std::optional<Real64> build_time_low_power_penalty;
  std::optional<Real64> build_time_min_low_power;
  std::optional<Real64> build_time_max_low_power;
  std::optional<Real64> build_time_multiple_factory;
  bool cloning_facility = false;  // building types only

  static constexpr std::string_view kSavedName = "ProductionTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("cloneable", cloneable);
    v.field("cloned_at", cloned_at);
    v.field("cloned_as", cloned_as);
    v.field("factory_plant_multiplier", factory_plant_multiplier);
    v.field("build_time_speed", build_time_speed);
    v.field("build_time_cost", build_time_cost);
    v.field("build_time_low_power_penalty", build_time_low_power_penalty);
    v.field("build_time_min_low_power", build_time_min_low_power);
    v.field("build_time_max_low_power", build_time_max_low_power);
    v.field("build_time_multiple_factory", build_time_multiple_factory);
    v.field("cloning_facility", cloning_facility);
  }
  friend bool operator==(const ProductionTypeRules&, const ProductionTypeRules&) = default;

  // Reads one pass's keys; a given "ClonedAt" list (the existing buildings
  // it names) replaces the stored one whole. No key value unsets a
  // build-time value once set.
  static void read_pass(ProductionTypeRules& production, const ini_parser::IniSection& section,
                        const std::optional<std::vector<std::string>>& cloned_at, const ResolvedTechno& cloned_as);
  // "CloningFacility", for building types after their other building reads.
  static void read_building_pass(ProductionTypeRules& production, const ini_parser::IniSection& section);
};

}  // namespace rules::onyx_production
