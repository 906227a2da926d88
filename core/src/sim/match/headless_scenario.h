#pragma once

// A finished match world built in one synchronous call from a game-data
// root, a map's logical name under it and a launch description, without the
// application: the store is opened over the root, the map is read from it
// and the composition root builds the world (with the launch record's houses
// when there is one). The rules come from the caller, loaded already.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "sim/match/launch.h"

namespace assets::asset_manager {
class AssetStore;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::match {
class Match;
}

namespace sim::session {

struct HeadlessLoadError {
  enum class Kind : std::uint8_t { Manifest, Runtime };
  Kind kind = Kind::Runtime;
  std::string text;

  const std::string& message() const { return text; }
  // "Runtime(text)" or "Manifest(text)".
  std::string debug() const;
  friend bool operator==(const HeadlessLoadError&, const HeadlessLoadError&) = default;
};

struct HeadlessScenario {
  HeadlessScenario();
  HeadlessScenario(HeadlessScenario&&) noexcept;
  HeadlessScenario& operator=(HeadlessScenario&&) noexcept;
  ~HeadlessScenario();

  // The store the load read through; the match's world never points into it.
  std::unique_ptr<assets::asset_manager::AssetStore> assets;
  std::unique_ptr<match::Match> match;
};

// The cell-array extent of a fresh map: width plus height, refused when the
// sum does not fit 16 bits or a side is not positive.
std::expected<std::uint16_t, HeadlessLoadError> fresh_cell_extent(std::int32_t width, std::int32_t height);

// The map is a logical name (one file name: no separator, no "..", no
// drive or absolute path). A launch record with lockstep start settings
// loads only in a network mode.
std::expected<HeadlessScenario, HeadlessLoadError> load_headless_scenario(
    const std::filesystem::path& root, std::string_view map, std::shared_ptr<const rules::ruleset::RuleSet> rules,
    const match::LaunchDescription& launch);

}  // namespace sim::session
