#pragma once

// The draws the native start sequence makes before the map is filled, made
// in its order on a private scenario generator from the match seed: the
// first house-constructor pass, two start gatherings with the preassignment
// between them, the start assignment and the second house-constructor pass.
// The plan keeps the generator after them, the starts they produced and
// what the native-identity prefix is counted from; bound to the native rules
// receipt, it fixes that prefix.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "map/preview.h"
#include "map/waypoints.h"
#include "sim/rng/sim_rng.h"
#include "sim/session/native_identity.h"
#include "sim/session/start_positions.h"

namespace rules::native_scenario_rules_receipt {
class NativeScenarioRulesReceipt;
}
namespace rules::ruleset {
class RuleSet;
}

namespace sim::session {

struct MatchLaunchDescriptor;
struct PreFillHouseRoster;
struct LaunchMap;

struct PreFillScenarioPrefixPlanError {
  // In the enumeration's order.
  enum class Kind : std::uint8_t {
    ScenarioRngPrestateMismatch,
    UnsupportedSiegeMode,
    RosterParticipantMismatch,
    InvalidMapCellExtent,
    NoRoomForStarts,
    CoopHumanStartSpotsFull,
    QuickCoopStartsExhausted,
    CoopStartsExhausted,
    MissingLaunchCountry,
  };
  Kind kind = Kind::InvalidMapCellExtent;
  // The variant's named fields in order (expected/actual, id, counts, or
  // the country index); unused ones stay 0.
  std::uint64_t first = 0;
  std::uint64_t second = 0;

  std::string message() const;
  friend bool operator==(const PreFillScenarioPrefixPlanError&, const PreFillScenarioPrefixPlanError&) = default;
};

struct StartPlacement {
  std::size_t slot = 0;
  std::pair<std::uint16_t, std::uint16_t> cell{};
  std::int32_t start_index = 0;
  friend bool operator==(const StartPlacement&, const StartPlacement&) = default;
};

struct StockOfflinePrefixProjection {
  std::vector<map::waypoints::Waypoint> final_gathered_starts;
  // One per launch slot that received a start, in dealing order.
  std::vector<StartPlacement> placements;
  // Per start index, the launch slot holding it.
  StartTable start_table;
  // A copy of the map's waypoints as the plan saw them.
  std::map<std::uint32_t, map::waypoints::Waypoint> active_scenario_waypoints;
  friend bool operator==(const StockOfflinePrefixProjection&, const StockOfflinePrefixProjection&) = default;
};

struct PreFillScenarioPrefixPlan {
  rng::SimRng post_prefix_rng{0};
  StockOfflinePrefixProjection projection;
  std::vector<std::uint32_t> first_pass_draws;
  std::vector<std::uint32_t> second_pass_draws;
  std::uint64_t fresh_fingerprint = 0;
  map::preview::ScenarioStartHeader start_header;
  // The fresh generator, before any draw.
  rng::SimRng fresh_prestate{0};
  std::int32_t map_width = 0;
  std::int32_t map_height = 0;
};

struct BoundStockOfflineFreshPrefixPlan {
  PreFillScenarioPrefixPlan plan;
  // value = saved_after_fresh_prefix = the prefix, phase PrefixSaved.
  native_identity::NativeUniqueIdCursor cursor;
  const StockOfflinePrefixProjection& projection() const { return plan.projection; }
};

// One draw in 450..=1800 per native house constructor: each human node
// (observers too), each valid computer slot, then the two tail houses.
std::vector<std::uint32_t> advance_pre_fill_house_constructor_pass(const PreFillHouseRoster& roster, rng::SimRng& rng);

// The map side of the plan: its [Map] Size, its skirmish capacity, its
// [Header] start values, its waypoints, and the passable cell nearest a
// probe.
struct PrefixPlanMap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t capacity = 8;
  map::preview::ScenarioStartHeader start_header{};
  const map::waypoints::WaypointTable* waypoints = nullptr;
  NearbyPassableCell nearby{};
};

// The first failure ends the plan. A Siege launch fails before any draw,
// the roster check before the generator is made. The computer-player count
// is taken within 0 and the most computer slots a launch seats, so a hostile
// count cannot make the plan ask for more starts than any launch can fill;
// and every playing launch slot is given a start, whatever the count says.
std::expected<PreFillScenarioPrefixPlan, PreFillScenarioPrefixPlanError> prepare_stock_offline_scenario_prefix_plan(
    const MatchLaunchDescriptor& launch, const PrefixPlanMap& map, std::uint32_t seed);

// Checks the launch countries against the rules and fixes the prefix,
// in wrapping 32-bit arithmetic: the two phases' entries, each house
// constructor's identity and its phase's super weapons, and the map-read
// reservation (2 H (2 W - 1) + 1000002).
std::expected<BoundStockOfflineFreshPrefixPlan, PreFillScenarioPrefixPlanError> bind_native_rules_receipt(
    PreFillScenarioPrefixPlan plan, rules::native_scenario_rules_receipt::NativeScenarioRulesReceipt receipt,
    const MatchLaunchDescriptor& launch, const rules::ruleset::RuleSet& rules);

}  // namespace sim::session
