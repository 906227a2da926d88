#pragma once

// Headless matches for replays: the game data a replay runs over, the match
// rebuilt at frame zero from a map (its terrain and its authored units),
// the recorder that plays scripted commands into a replay log, and the
// playback that feeds a log's ticks back and checks every recorded hash.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sim/command/command.h"
#include "sim/match/launch.h"
#include "sim/replay/replay_log.h"
#include "util/error.h"

namespace assets::asset_manager {
class AssetStore;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::match {
class Match;
}
namespace sim::world::frame_effects {
class NetworkCommandBoundary;
}
namespace sim::replay::replay_network_boundary {
class ReplayNetworkBoundary;
}

namespace sim::replay::replay_runner {

// What a game folder and a map may hold before anything is built from
// them; the counts are taken from the text, so a file above one is refused
// with a message naming the limit before its cost is paid.
struct InputLimits {
  // Sections of the rules INI and of the art INI, each.
  std::size_t ini_sections = 65'536;
  // Entries of the rules INI's type lists (every section whose name ends
  // in "Types"), together.
  std::size_t rules_types = 16'384;
  // Object lines of a map ([Infantry], [Units], [Aircraft], [Structures],
  // [Terrain] and [Smudge] together).
  std::size_t map_objects = 65'536;
};

// A game folder opened as the asset store mounts it, and the rule set of
// its rules INI.
struct GameData {
  std::shared_ptr<assets::asset_manager::AssetStore> store;
  std::shared_ptr<const rules::ruleset::RuleSet> rules;
  InputLimits limits{};
};
util::Result<GameData> open_game_data(const std::filesystem::path& folder, const InputLimits& limits = {});

// A map's bytes as the store holds them under its logical name.
struct MapSource {
  std::string name;
  std::vector<std::uint8_t> bytes;
  // The content hash of the parsed map INI.
  std::uint64_t map_hash = 0;
};
// The name must be one safe logical name (no separator, no "..", not
// absolute); the map is the file of that name in the folder beside the
// replay when one is given and holds it, else the store's entry.
util::Result<MapSource> read_map(const GameData& data, std::string_view name,
                                 const std::optional<std::filesystem::path>& beside = std::nullopt);

// The match on the map at frame zero, its map objects spawned by the match
// build, switched to batched path searches and separate turn streams as
// headless verification runs; every frame takes a state hash.
util::Result<std::unique_ptr<match::Match>> load_start(const GameData& data, const MapSource& map,
                                                       const match::LaunchDescription& launch);

// One recorded frame: the tick's commands handed to the frame, the frame's
// tick and state hash.
struct PlayedFrame {
  std::uint64_t tick = 0;
  std::optional<std::uint64_t> state_hash;
};
// With a boundary, the frame exchanges its commands through it.
util::Result<PlayedFrame> play_frame(match::Match& match, const std::vector<command::CommandEnvelope>& commands,
                                     std::uint32_t tick_ms,
                                     world::frame_effects::NetworkCommandBoundary* boundary = nullptr);

// Records a match from frame zero.
class ReplayRecorder {
 public:
  // The log's header and startup from the match at frame zero; with the
  // launch's record, the startup's blueprint carries the launch, so that
  // playback seats the same houses.
  static util::Result<ReplayRecorder> begin(match::Match& match, const MapSource& map, std::uint32_t seed,
                                            const match::LaunchDescription& launch = {});

  // Plays one frame with the commands and records it.
  util::Result<void> step(const std::vector<command::CommandEnvelope>& commands);
  // Sets the ending from the world; the log is then complete.
  replay_log::ReplayLog finish() &&;

 private:
  ReplayRecorder(match::Match& match, replay_log::ReplayLog log) : match_(&match), log_(std::move(log)) {}
  match::Match* match_;
  replay_log::ReplayLog log_;
};

// Plays a log back over a world rebuilt from its startup.
class ReplayPlayback {
 public:
  // Checks the recording against the match built for it: map bytes and
  // hash, rules hash, seed, map name and the frame-zero state hash.
  static util::Result<ReplayPlayback> prepare(match::Match& match, std::shared_ptr<const replay_log::ReplayLog> log,
                                              const MapSource& map);

  bool can_advance() const { return next_ < log_->ticks.size() && !failure_; }
  bool is_finished() const { return next_ == log_->ticks.size(); }
  const std::optional<std::string>& failure() const { return failure_; }

  // Plays the next tick; an error also becomes the failure.
  util::Result<void> advance();
  // The report of a finished playback.
  util::Result<replay_log::ReplayVerification> verification() const;

 private:
  ReplayPlayback(match::Match& match, std::shared_ptr<const replay_log::ReplayLog> log);
  util::Result<void> play(const replay_log::ReplayTick& tick);

  match::Match* match_;
  std::shared_ptr<const replay_log::ReplayLog> log_;
  std::size_t next_ = 0;
  std::optional<std::string> failure_;
  std::unique_ptr<replay_network_boundary::ReplayNetworkBoundary> boundary_;

 public:
  ReplayPlayback(ReplayPlayback&&) noexcept;
  ReplayPlayback& operator=(ReplayPlayback&&) noexcept;
  ~ReplayPlayback();
};

// What the startup's match is built with: its seed and game mode, and the
// launch record its blueprint's launch gives (none for a map-only match).
util::Result<match::LaunchDescription> launch_description(const replay_log::ReplayLog& log);

// Rebuilds the match of a complete log from the game folder (its map
// beside the replay when the replay folder holds it) and plays it through;
// the verification report of a matching replay, or the error that names
// where it diverged.
util::Result<replay_log::ReplayVerification> verify(
    const std::filesystem::path& game_folder, const replay_log::ReplayLog& log,
    const std::optional<std::filesystem::path>& replay_folder = std::nullopt);
// The same over a log the playback takes over, so it is held once.
util::Result<replay_log::ReplayVerification> verify(
    const std::filesystem::path& game_folder, replay_log::ReplayLog&& log,
    const std::optional<std::filesystem::path>& replay_folder = std::nullopt);

}  // namespace sim::replay::replay_runner
