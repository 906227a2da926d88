#pragma once

// Mission numbers: -1 for none, 0 to 31 the rules' mission types. Any other
// stored number names no mission.

#include <cstdint>
#include <optional>
#include <string>

#include "rules/mission_data.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::mission {

struct MissionCom;

struct MissionId {
  std::int32_t value = -1;

  static constexpr MissionId of(rules::mission_data::MissionType type) {
    return MissionId{static_cast<std::int32_t>(type)};
  }
  // The mission type of 0..31; None for any other number, -1 included.
  constexpr rules::mission_data::MissionType known() const {
    return value >= 0 && value <= 31 ? static_cast<rules::mission_data::MissionType>(value)
                                     : rules::mission_data::MissionType::None;
  }
  // "MissionId(5)"
  std::string debug() const;
  friend constexpr bool operator==(MissionId, MissionId) = default;
};

// The control entry of the record's current mission; none when the current
// mission is not 0..31.
std::optional<rules::mission_data::MissionControlEntry> current_control(const rules::ruleset::RuleSet& rules,
                                                                        const MissionCom& mission);
// Whether an object on the mission may be recruited into a team: yes for
// -1, no for any other number outside 0..31, else the mission's
// "Recruitable" flag.
bool mission_recruitable(const rules::ruleset::RuleSet& rules, MissionId mission);

// The record's derived debug text, "MissionCom { current: MissionId(-1), ... }".
std::string debug_text(const MissionCom& mission);

}  // namespace sim::mission
