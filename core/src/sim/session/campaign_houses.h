#pragma once

// The player's house and the scenario side of a campaign mission, chosen
// among the houses built from the map's roster by the [Basic] Player name.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/session/control_authority.h"
#include "util/error.h"

namespace rules::ini_parser {
class IniFile;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::house {
class Houses;
}
namespace sim::intern {
class StringInterner;
}
namespace sim::scenario_session {
struct ScenarioSession;
}

namespace sim::session {

// The first house (in creation order) whose native scenario name is the
// map's [Basic] Player (19 bytes at most, trimmed), else the first house;
// it becomes the view's house and is human and player-controlled. No house:
// the view has none.
void initialize_campaign_current_house(scenario_session::ScenarioSession& session, house::Houses& houses,
                                       const rules::ini_parser::IniFile& map_ini);

// An authored campaign's roster: no human house may be passive, the local
// house (an index into the creation order) must exist and becomes the
// view's, and the grants are admitted. The view changes only once both
// checks pass; the grants are consumed either way.
util::Result<void> finish_campaign_roster(const intern::StringInterner& names,
                                          scenario_session::ScenarioSession& session, const house::Houses& houses,
                                          std::uint8_t local_house, std::vector<ControlGrant> grants);

// The side of the house the map's [Basic] Player names (31 bytes at most,
// "Americans" without one): its country's side, or its own name's, else 0.
void initialize_campaign_scenario_side(const intern::StringInterner& names, scenario_session::ScenarioSession& session,
                                       const house::Houses& houses, const rules::ini_parser::IniFile& map_ini,
                                       const rules::ruleset::RuleSet& rules);

}  // namespace sim::session
