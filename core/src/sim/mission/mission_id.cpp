/*
 * Turns mission numbers and mission records into debug text, and looks up a mission's rules entry.
 * Both lookups pass the raw number through known() before they touch the rules.
 */
#include "sim/mission/mission_id.h"

#include <fmt/format.h>

#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/mission/mission.h"

namespace sim::mission {

std::string MissionId::debug() const { return fmt::format("MissionId({})", value); }

std::optional<rules::mission_data::MissionControlEntry> current_control(const rules::ruleset::RuleSet& rules,
                                                                        const MissionCom& mission) {
  const MissionId current{mission.current};
  // A stored number outside 0..31, such as 40, becomes None here and gives no entry, so the table
  // is not asked for it.
  if (current.known() == rules::mission_data::MissionType::None) return std::nullopt;
  return rules.mission_control.entry(current.known());
}

bool mission_recruitable(const rules::ruleset::RuleSet& rules, MissionId mission) {
  // This test must come before the one below: known() maps -1 to None as well, so an object
  // without a mission would otherwise be refused like 40.
  if (mission.value == -1) return true;
  if (mission.known() == rules::mission_data::MissionType::None) return false;
  return rules.mission_control.entry(mission.known()).recruitable;
}

std::string debug_text(const MissionCom& m) {
  return fmt::format(
      "MissionCom {{ current: {}, suspended: {}, queued: {}, movement_bypass_latch: {}, handler_state: {}, "
      "mission_start_frame: {}, ai_counter: {}, dispatch_timer: MissionDispatchTimer({}) }}",
      MissionId{m.current}.debug(), MissionId{m.suspended}.debug(), MissionId{m.queued}.debug(),
      m.movement_bypass_latch, m.handler_state, m.mission_start_frame, m.ai_counter, m.dispatch_timer.debug());
}

}  // namespace sim::mission
