#pragma once

// What a map gives the scenario session at load: its theater, its light,
// its waypoints and multiplayer starts, its special flags and its
// TimerInherit, with a fresh pause, chrono screen and countdown.

#include <optional>
#include <utility>

#include "sim/session/scenario_lighting.h"

namespace map::map_file {
struct MapFile;
}
namespace map::lighting {
struct LightingProfiles;
}
namespace map::basic {
struct SpecialFlagsSection;
}
namespace sim::scenario_session {
struct ScenarioSession;
}

namespace sim::session {

// Sets the session's rule policy to the stock one of its game mode first.
// `room_harvester_immune` is the launch options' harvester truce.
void apply_map_scenario(scenario_session::ScenarioSession& session, const map::map_file::MapFile& map,
                        bool room_harvester_immune);

// no_damage, harvester_immune and the ore growth flags: under room options
// from the room (growth on outside Campaign and Skirmish, spread on), else
// from the map's [SpecialFlags] (absent Inert, HarvesterImmune and
// TiberiumGrows false, absent TiberiumSpreads true); a growth override
// (grow, spread) decides the growth flags.
void apply_special_flags(scenario_session::ScenarioSession& session, const map::basic::SpecialFlagsSection& flags,
                         bool room_harvester_immune, std::optional<std::pair<bool, bool>> growth_override);

// The lighting record of the profiles the map reader gives.
ScenarioLightingState lighting_from_profiles(const map::lighting::LightingProfiles& profiles);

}  // namespace sim::session
