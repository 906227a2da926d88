/*
 * Layers one INI section over the current settings, reading normal values before the elite ones
 * that fall back on them.
 */
#include "rules/airstrike.h"

#include "rules/ini_parser.h"

namespace rules::airstrike {

void AirstrikeSettings::apply_pass(const ini_parser::IniSection& section, const AircraftResolver& resolve) {
  normal_count = section.read_int("AirstrikeTeam", normal_count);
  elite_count = section.read_int("EliteAirstrikeTeam", normal_count);
  if (const std::string team = section.read_string("AirstrikeTeamType", "", 128); !team.empty()) {
    normal_type = resolve(team);
  }
  if (const std::string team = section.read_string("EliteAirstrikeTeamType", "", 128); !team.empty()) {
    elite_type = resolve(team);
  } else {
    // An elite type from an earlier pass is dropped when this pass names none, so the key must be
    // repeated to keep it.
    elite_type = normal_type;
  }
  normal_recharge = section.read_int("AirstrikeRechargeTime", normal_recharge);
  elite_recharge = section.read_int("EliteAirstrikeRechargeTime", normal_recharge);
}

}  // namespace rules::airstrike
