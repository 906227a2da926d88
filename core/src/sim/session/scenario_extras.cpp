/*
 * Builds the lighting and service state of a scenario from a loaded map, converting the parsed
 * lighting profiles on the way.
 */
#include "sim/session/scenario_extras.h"

#include "map/lighting.h"
#include "map/map_file.h"

namespace sim::session {

namespace {

// The values are matched by position, so their order must follow the target's fields.
ScenarioLightProfileUnits units_of(const map::lighting::LightingProfileUnits& p) {
  return {p.ambient, p.red, p.green, p.blue, p.ground, p.level};
}

}  // namespace

ScenarioLightingState lighting_from_profiles(const map::lighting::LightingProfiles& profiles) {
  return ScenarioLightingState::from_map(
      MapLighting{units_of(profiles.normal), units_of(profiles.ion_storm), units_of(profiles.dominator),
                  profiles.dominator_ambient_change_rate, profiles.nuke_ambient_change_rate});
}

ScenarioExtras ScenarioExtras::from_map(const map::map_file::MapFile& map) {
  ScenarioExtras extras;
  extras.lighting = lighting_from_profiles(map::lighting::parse_lighting_profiles(map.ini));
  // A map that does not state the timer setting counts as false.
  extras.services = ScenarioServices::fresh(map.basic.timer_inherit.value_or(false));
  return extras;
}

}  // namespace sim::session
