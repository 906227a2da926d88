/*
 * Settles which house of a campaign map is the player's and what the session's scenario side is,
 * and writes both into the session. Two of the functions match the map's [Basic] Player name
 * against the houses' native scenario names; the roster check takes an index into the creation
 * order instead and only reads the houses. The houses must already be built, since all three look
 * through their creation order.
 */
#include "sim/session/campaign_houses.h"

#include <string>
#include <string_view>

#include "rules/ini_parser/file.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/houses.h"
#include "sim/intern/intern.h"
#include "sim/session/control_grants.h"
#include "sim/session/scenario_session.h"
#include "util/panic.h"

namespace sim::session {

namespace {

// [Basic] Player as the native engine reads it into a buffer of `buffer`
// bytes.
std::string player_name(const rules::ini_parser::IniFile& ini, std::size_t buffer, std::string_view fallback) {
  const auto* basic = ini.section("Basic");
  if (basic == nullptr) return std::string(fallback);
  return basic->read_string("Player", fallback, buffer);
}

// Skips ids without a state and houses without a native scenario name. Null means that no house
// answered to the name, and each caller has its own fallback for that.
const house::HouseState* house_named(const house::Houses& houses, std::string_view native_name) {
  for (const intern::InternedId id : houses.order()) {
    const house::HouseState* state = houses.get(id);
    if (state != nullptr && state->native_scenario_name && *state->native_scenario_name == native_name) return state;
  }
  return nullptr;
}

}  // namespace

void initialize_campaign_current_house(scenario_session::ScenarioSession& session, house::Houses& houses,
                                       const rules::ini_parser::IniFile& map_ini) {
  const std::string player = player_name(map_ini, 20, "");
  std::optional<intern::InternedId> chosen;
  if (const house::HouseState* named = house_named(houses, player)) {
    chosen = named->name;
  } else if (!houses.order().empty()) {
    chosen = houses.order().front();
  }
  // Written before the early return, so that an empty roster clears a house left in the view.
  session.view.current_house = chosen ? std::optional<std::uint32_t>(chosen->value) : std::nullopt;
  if (!chosen) return;
  house::HouseState* state = houses.get_mut(*chosen);
  // The id came from the houses' own order, so a missing state means that order and storage
  // disagree, which is no input error.
  if (state == nullptr) util::invariant_failed("registered current House");
  state->is_human = true;
  state->player_control = true;
}

util::Result<void> finish_campaign_roster(const intern::StringInterner& names,
                                          scenario_session::ScenarioSession& session, const house::Houses& houses,
                                          std::uint8_t local_house, std::vector<ControlGrant> grants) {
  for (const intern::InternedId id : houses.order()) {
    const house::HouseState& state = houses.at(id);
    if (state.is_human && state.multiplay_passive) {
      return util::fail("campaign role binds passive House '{}'", names.name(id));
    }
  }
  // An empty roster fails here for any index, as 0 >= 0 holds.
  if (local_house >= houses.order().size()) return util::fail("campaign view House was not constructed");
  // Set before the grants are admitted: a refused grant returns an error with the view already on
  // the local house.
  session.view.current_house = houses.order()[local_house].value;
  auto admitted = install_control_grants(session, houses, std::move(grants));
  if (!admitted) return util::fail("{}", admitted.error().message());
  return {};
}

void initialize_campaign_scenario_side(const intern::StringInterner& names, scenario_session::ScenarioSession& session,
                                       const house::Houses& houses, const rules::ini_parser::IniFile& map_ini,
                                       const rules::ruleset::RuleSet& rules) {
  const std::string player = player_name(map_ini, 32, "Americans");
  const house::HouseState* named = house_named(houses, player);
  // Side 0 stands both for no matching house and for a country whose side the rules do not give.
  session.scenario_side =
      named == nullptr ? 0 : rules.country_side_index_raw(names.name(named->house_type_id())).value_or(0);
}

}  // namespace sim::session
