/*
 * Lays one pass's cloak and radar jamming keys over the stored record, so repeated passes
 * accumulate and a key absent from a later pass keeps its earlier value.
 */
#include "rules/onyx_cloak_power.h"

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"

namespace rules::onyx_cloak_power {

void CloakPowerTypeRules::read_pass(CloakPowerTypeRules& cloak, const ini_parser::IniSection& section,
                                    const std::optional<std::vector<std::string>>& powered_by) {
  onyx_switch::OnyxReads onyx;
  // The field is signed; the casts to unsigned and back leave its value unchanged, negative ones
  // included.
  cloak.radar_jam_radius = static_cast<std::uint32_t>(
      section.read_onyx_int("RadarJamRadius", static_cast<std::int32_t>(cloak.radar_jam_radius)));
  // The test is for presence, not content: a given but empty list clears the stored one.
  if (powered_by) cloak.powered_by = *powered_by;
  cloak.cloak_powered = section.read_onyx_bool("Cloakable.Powered", cloak.cloak_powered);
  cloak.cloak_deployed = section.read_onyx_bool("Cloakable.Deployed", cloak.cloak_deployed);
  cloak.cloak_stages = section.read_onyx_nullable_int("Cloakable.Stages", cloak.cloak_stages);
  cloak.sensor_array_warn = section.read_onyx_bool("SensorArray.Warn", cloak.sensor_array_warn);
}

}  // namespace rules::onyx_cloak_power
