#pragma once

// The houses of a skirmish or network launch: one per launch slot in slot
// order, then "Neutral" and "Special"; their alliances, base centres and
// starting objects. Staging registers them as the world's houses with their
// alliances; the match keeps this record of the launch beside them.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/preview.h"
#include "map/waypoints.h"
#include "sim/intern/intern.h"
#include "sim/session/game_options.h"
#include "sim/session/launch_descriptor.h"
#include "sim/session/start_positions.h"
#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::scenario_session {
struct ScenarioSession;
enum class ScenarioGameMode : std::uint8_t;
}  // namespace sim::scenario_session

namespace sim::world {
class Simulation;
}
namespace sim::world::lifecycle {
class RevealIdle;
}
namespace util::state_hasher {
class StateHasher;
}

namespace sim::session {

struct LaunchHouse {
  std::string name;
  intern::InternedId id{};
  // The name in the native scenario form: "<human player>" for a human
  // (its display name in an online game), "Computer" for a computer, the
  // scenario's country name for the special houses.
  std::string native_name;
  // The registry index; none for the special houses.
  std::optional<std::uint16_t> country;
  std::string country_name;
  LaunchTeam team{};
  bool is_human = false;
  bool is_observer = false;
  bool player_control = false;
  std::uint32_t difficulty = 1;
  std::uint8_t color_index = 0;
  std::int32_t credits = 0;
  std::int32_t tech_level = 10;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> base_center;
  std::optional<std::size_t> start_index;
  friend bool operator==(const LaunchHouse&, const LaunchHouse&) = default;
};

// Normalized house name to the normalized names of its allies.
using AllianceMap = std::map<std::string, std::set<std::string>>;

// The native scenario name of a slot's house: "Computer" for a computer;
// for a human its display name in an online game (cut at a NUL and to 20
// characters), else "<human player>".
std::string native_launch_name(const NormalizedSkirmishSlot& slot, scenario_session::ScenarioGameMode mode);

// Houses of distinct names allied when both are in one team.
AllianceMap launch_alliance_map(std::span<const NormalizedSkirmishSlot> slots);

struct LaunchHouses {
  std::vector<LaunchHouse> houses;
  AllianceMap alliances;
  GameOptions game_options;
  std::optional<intern::InternedId> current_house;
  // Start index to the house that starts there.
  std::map<std::size_t, intern::InternedId> start_slot_houses;
  // The objects placed at the start, in placement order.
  std::vector<std::uint64_t> starting_objects;

  const LaunchHouse* find(std::string_view name) const;
  bool are_allied(std::string_view a, std::string_view b) const;
  // Distinct houses that are not allied; the special houses are no one's
  // enemies.
  bool are_enemies(std::string_view a, std::string_view b) const;

  // Folds nothing for a match launched without houses.
  void hash_state(util::state_hasher::StateHasher& hasher) const;
  friend bool operator==(const LaunchHouses&, const LaunchHouses&) = default;
};

// What the map gives a launch.
struct LaunchMap {
  const map::waypoints::WaypointTable* waypoints = nullptr;
  // How many players the map takes.
  std::int32_t capacity = 8;
  // The map's [Header] start values.
  map::preview::ScenarioStartHeader start_header{};
  // The map's [Map] Size; 0 by 0 takes the world's.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Plans the start sequence's draws from the seed (the starts dealt: quick
// co-op when the descriptor asks for it, the cooperative dealing in the
// Cooperative class, else the standard one), proves the world's scenario
// generator is the plan's fresh one and hands it the generator after the
// plan; an offline match takes the plan's native-identity prefix. Then it
// creates the launch houses, sets their base centres, places their starting
// objects, registers the houses in the world and makes the final dropped
// draw. Refuses a launch whose country the rules lack, a bad network start
// and a map whose starts cannot seat the houses. With an idle entry each
// starting object enters idle mode as it is revealed.
util::Result<LaunchHouses> stage_launch_houses(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                               const MatchLaunchDescriptor& launch, const LaunchMap& map,
                                               world::lifecycle::RevealIdle* idle = nullptr);

// Gives the session a staged launch's mode class, its observing houses and
// the local player's house.
void install_launch_session_records(scenario_session::ScenarioSession& session, const LaunchHouses& houses,
                                    const MatchLaunchDescriptor& launch);

}  // namespace sim::session
