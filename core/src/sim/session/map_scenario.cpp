/*
 * Carries a parsed map into a scenario session. The game mode must already be set, because the
 * rule policy is derived from it and the special flags then depend on that policy. Theater,
 * lighting, services and waypoints follow, each replacing what the session held.
 */
#include "sim/session/map_scenario.h"

#include <map>
#include <tuple>
#include <utility>

#include "map/lighting.h"
#include "map/map_file.h"
#include "map/waypoints.h"
#include "sim/session/scenario_session.h"

namespace sim::session {

namespace {

// The values are matched by position, so this order must stay that of the members of
// ScenarioLightProfileUnits.
ScenarioLightProfileUnits units_of(const map::lighting::LightingProfileUnits& p) {
  return {p.ambient, p.red, p.green, p.blue, p.ground, p.level};
}

}  // namespace

ScenarioLightingState lighting_from_profiles(const map::lighting::LightingProfiles& profiles) {
  return ScenarioLightingState::from_map(
      MapLighting{units_of(profiles.normal), units_of(profiles.ion_storm), units_of(profiles.dominator),
                  profiles.dominator_ambient_change_rate, profiles.nuke_ambient_change_rate});
}

void apply_special_flags(scenario_session::ScenarioSession& session, const map::basic::SpecialFlagsSection& flags,
                         bool room_harvester_immune, std::optional<std::pair<bool, bool>> growth_override) {
  bool grows = false;
  bool spreads = true;
  // Under room options the map's flags are not read at all. A Skirmish session gets no growth but
  // keeps spread, while a Lan session gets both.
  if (session.rule_policy.uses_room_options()) {
    session.no_damage = false;
    session.harvester_immune = room_harvester_immune;
    grows = session.game_mode != scenario_session::ScenarioGameMode::Campaign &&
            session.game_mode != scenario_session::ScenarioGameMode::Skirmish;
  } else {
    session.no_damage = flags.inert.value_or(false);
    session.harvester_immune = flags.harvester_immune.value_or(false);
    grows = flags.tiberium_grows.value_or(false);
    spreads = flags.tiberium_spreads.value_or(true);
  }
  // The override replaces both growth flags together and comes after both branches, so it wins
  // under either policy; damage and harvester immunity are untouched by it.
  if (growth_override) std::tie(grows, spreads) = *growth_override;
  session.tiberium_grows_flag = grows;
  session.tiberium_spreads_flag = spreads;
}

void apply_map_scenario(scenario_session::ScenarioSession& session, const map::map_file::MapFile& map,
                        bool room_harvester_immune) {
  // Must run before apply_special_flags, which asks this policy whether the room or the map
  // decides.
  session.rule_policy = scenario_session::stock_rule_policy_for_bootstrap(
      session.game_mode, scenario_session::bootstrap_rule_profile(session.game_mode));
  apply_special_flags(session, map.special_flags, room_harvester_immune, std::nullopt);
  session.theater = map.header.theater;
  session.lighting = lighting_from_profiles(map::lighting::parse_lighting_profiles(map.ini));
  session.services = ScenarioServices::fresh(map.basic.timer_inherit.value_or(false));
  std::map<std::uint32_t, std::pair<std::int16_t, std::int16_t>> cells;
  for (const auto& [number, point] : map.waypoints) {
    // Coordinates are narrowed to the signed 16-bit pairs the session stores.
    cells.emplace(number, std::pair{static_cast<std::int16_t>(point.rx), static_cast<std::int16_t>(point.ry)});
  }
  session.install_waypoints(cells);
  // Emptied first because emplace keeps an existing entry, so a start left from an earlier load
  // would otherwise win over the new map's.
  session.mp_start_waypoints.clear();
  for (const auto& start : map::waypoints::multiplayer_start_waypoints(map.waypoints)) {
    session.mp_start_waypoints.emplace(start.index, std::pair{start.rx, start.ry});
  }
}

}  // namespace sim::session
