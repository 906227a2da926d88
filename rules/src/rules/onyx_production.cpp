/*
 * Reads the build time, factory plant and cloning keys of a techno type into its production rules,
 * one pass at a time. Each key is read with the stored value as the current one, so passes
 * accumulate. The cloning lists and references arrive already resolved from the caller, and the
 * building-only key has its own pass.
 */
#include "rules/onyx_production.h"

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"

namespace rules::onyx_production {

namespace {

// Converts the stored optional to the reader's bit form and back, so an unset value goes in as
// unset instead of as 0.
void read_optional_real(const ini_parser::IniSection& section, std::string_view key, std::optional<Real64>& value) {
  const std::optional<util::native_x87::NativeF64Bits> current = value;
  value = section.read_onyx_nullable_double_bits(key, current);
}

}  // namespace

void ProductionTypeRules::read_pass(ProductionTypeRules& production, const ini_parser::IniSection& section,
                                    const std::optional<std::vector<std::string>>& cloned_at,
                                    const ResolvedTechno& cloned_as) {
  onyx_switch::OnyxReads onyx;
  production.cloneable = section.read_onyx_bool("Cloneable", production.cloneable);
  if (cloned_at) production.cloned_at = *cloned_at;
  // Only the outer optional is tested: when it is set but holds an empty inner one, the assignment
  // clears cloned_as.
  if (cloned_as) production.cloned_as = *cloned_as;
  production.factory_plant_multiplier =
      section.read_onyx_double_bits("FactoryPlant.Multiplier", production.factory_plant_multiplier);
  read_optional_real(section, "BuildTime.Speed", production.build_time_speed);
  production.build_time_cost = section.read_onyx_nullable_int("BuildTime.Cost", production.build_time_cost);
  read_optional_real(section, "BuildTime.LowPowerPenalty", production.build_time_low_power_penalty);
  read_optional_real(section, "BuildTime.MinLowPower", production.build_time_min_low_power);
  read_optional_real(section, "BuildTime.MaxLowPower", production.build_time_max_low_power);
  read_optional_real(section, "BuildTime.MultipleFactory", production.build_time_multiple_factory);
}

void ProductionTypeRules::read_building_pass(ProductionTypeRules& production, const ini_parser::IniSection& section) {
  onyx_switch::OnyxReads onyx;
  production.cloning_facility = section.read_onyx_bool("CloningFacility", production.cloning_facility);
}

}  // namespace rules::onyx_production
