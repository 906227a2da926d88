/*
 * Turns the switches a host carries into a personal rules value, field by field, or into an error.
 */
#include "sim/session/host_rules.h"

namespace sim::session {

util::Result<rules::personal_rules::PersonalRules> HostRules::to_personal_rules() const {
  // Presence alone decides, so even an empty held text refuses the host.
  if (personal_rules) return util::fail("the host shares DUVOVUZED.INI, which this version no longer plays");
  rules::personal_rules::PersonalRules rules;
  rules.terrain_deformation = terrain_deformation;
  rules.superweapon_limit = superweapon_limit;
  rules.building_production_queue = building_production_queue;
  rules.wasm_budget = wasm_budget;
  rules.automation_allowed = automation_allowed;
  return rules;
}

}  // namespace sim::session
