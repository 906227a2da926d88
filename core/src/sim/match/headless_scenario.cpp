/*
 * Loads a match in one call that stops at the first failure and hands it back as an error value.
 * The name, rules and launch checks run before the archive store is opened, and the match is then
 * built through that store. The session is marked as started only after the map's extent has
 * passed. Store and match leave together in one movable scenario.
 */
#include "sim/match/headless_scenario.h"

#include <utility>

#include "assets/asset_manager/asset_store.h"
#include "rules/ruleset/rule_set.h"
#include "sim/match/match.h"
#include "sim/session/launch_descriptor.h"
#include "sim/session/launch_session.h"
#include "sim/world/simulation.h"

namespace sim::session {

namespace {

// Failures raised here are of the Runtime kind; nothing in this code makes a Manifest error.
HeadlessLoadError runtime(std::string text) { return {HeadlessLoadError::Kind::Runtime, std::move(text)}; }

}  // namespace

std::string HeadlessLoadError::debug() const {
  return std::string(kind == Kind::Manifest ? "Manifest" : "Runtime") + "(" + text + ")";
}

// Defaulted here because the header only forward-declares the store and the match, and deleting
// them through unique_ptr needs their full types.
HeadlessScenario::HeadlessScenario() = default;
HeadlessScenario::HeadlessScenario(HeadlessScenario&&) noexcept = default;
HeadlessScenario& HeadlessScenario::operator=(HeadlessScenario&&) noexcept = default;
HeadlessScenario::~HeadlessScenario() = default;

std::expected<std::uint16_t, HeadlessLoadError> fresh_cell_extent(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return std::unexpected(runtime("map Size does not produce a valid fresh cell array"));
  // Widened before adding, so two large sides cannot overflow. 40000 + 30000 gives 70000 and is
  // refused; 65535 still fits.
  const std::int64_t sum = static_cast<std::int64_t>(width) + height;
  if (sum > UINT16_MAX) return std::unexpected(runtime("fresh cell-array extent overflow"));
  return static_cast<std::uint16_t>(sum);
}

std::expected<HeadlessScenario, HeadlessLoadError> load_headless_scenario(
    const std::filesystem::path& root, std::string_view map, std::shared_ptr<const rules::ruleset::RuleSet> rules,
    const match::LaunchDescription& launch) {
  const auto map_failure = [&](const std::string& message) {
    return std::unexpected(runtime("load map " + std::string(map) + ": " + message));
  };
  // Only a logical name: a path from outside never reaches the file system.
  if (auto named = check_map_name(map); !named) return map_failure(named.error().message());
  // The build treats missing rules as a broken invariant, so null becomes an ordinary error before
  // it gets there.
  if (!rules) return std::unexpected(runtime("load native startup rules"));
  if (launch.record && launch.record->network_start && !scenario_session::is_network_mode(launch.game_mode)) {
    return std::unexpected(runtime("Offline launch has lockstep start settings"));
  }
  auto store = assets::asset_manager::AssetStore::create(root, assets::asset_manager::MediaArchiveMode::numbered(2));
  if (!store) return std::unexpected(runtime("open the game data " + root.string() + ": " + store.error().message()));
  HeadlessScenario loaded;
  loaded.assets = std::make_unique<assets::asset_manager::AssetStore>(std::move(*store));
  auto built = match::build_match(std::move(rules), *loaded.assets, map, launch);
  if (!built) return map_failure(built.error().message());
  loaded.match = std::move(*built);
  const auto& session = loaded.match->world().session;
  // The extent is not kept: the call only refuses a map with a zero side or too large a sum.
  if (auto extent = fresh_cell_extent(session.map_width, session.map_height); !extent) {
    return std::unexpected(std::move(extent.error()));
  }
  loaded.match->world().session.scenario_started = true;
  return loaded;
}

}  // namespace sim::session
