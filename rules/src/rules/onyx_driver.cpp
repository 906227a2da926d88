/*
 * Overlays one pass's driver and vehicle theft keys on the stored record, with the operator
 * requirement arriving already resolved from the caller instead of being read here.
 */
#include "rules/onyx_driver.h"

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"

namespace rules::onyx_driver {

void DriverTypeRules::read_pass(DriverTypeRules& driver, const ini_parser::IniSection& section,
                                const std::optional<OperatorRequirement>& required) {
  onyx_switch::OnyxReads onyx;
  // Presence alone decides: a given NoOperator replaces a requirement from an earlier pass, while
  // an absent one leaves it standing.
  if (required) driver.operator_ = *required;
  driver.can_drive = section.read_onyx_bool("CanDrive", driver.can_drive);
  driver.can_be_driven = section.read_onyx_bool("CanBeDriven", driver.can_be_driven);
  driver.kill_pilots = section.read_onyx_int("VehicleThief.KillPilots", driver.kill_pilots);
  driver.break_mind_control = section.read_onyx_bool("VehicleThief.BreakMindControl", driver.break_mind_control);
  driver.theft_allowed = section.read_onyx_bool("VehicleThief.Allowed", driver.theft_allowed);
  driver.one_time = section.read_onyx_bool("VehicleThief.OneTime", driver.one_time);
  driver.protected_ = section.read_onyx_bool("ProtectedDriver", driver.protected_);
  // The current health goes in as the default, so an absent key keeps an earlier pass's value, or
  // keeps it unset if none was given.
  const std::optional<util::native_x87::NativeF64Bits> current = driver.protected_min_health;
  driver.protected_min_health = section.read_onyx_nullable_double_bits("ProtectedDriver.MinHealth", current);
}

}  // namespace rules::onyx_driver
