#pragma once

// The session fields a match holds beside the world's ScenarioSession: the
// scenario's light and its scripted services. They live with the Match
// until the session record holds them; their state is not yet folded into
// the match's state hash.

#include "sim/session/scenario_lighting.h"
#include "sim/session/scenario_services.h"

namespace map::map_file {
struct MapFile;
}
namespace map::lighting {
struct LightingProfiles;
}

namespace sim::session {

struct ScenarioExtras {
  ScenarioLightingState lighting{};
  ScenarioServices services{};

  // The map's light and its TimerInherit; a fresh pause, chrono screen and
  // countdown.
  static ScenarioExtras from_map(const map::map_file::MapFile& map);
  friend bool operator==(const ScenarioExtras&, const ScenarioExtras&) = default;
};

// The lighting record of the profiles the map reader gives.
ScenarioLightingState lighting_from_profiles(const map::lighting::LightingProfiles& profiles);

}  // namespace sim::session
