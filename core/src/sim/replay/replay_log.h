#pragma once

// A replay: one JSON document that describes a recorded match from frame
// zero. A header identifies the match, a startup record rebuilds it, every
// recorded tick holds the commands its frame admitted and the state hash
// taken on it, and an ending holds the final state hash. The same records
// are the in-memory log a running match fills.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/command/command.h"
#include "sim/house/score.h"
#include "sim/replay/blueprint.h"
#include "sim/rng/sim_rng.h"
#include "util/error.h"

namespace sim::world {
class Simulation;
}

namespace sim::replay::replay_log {

inline constexpr std::uint32_t kFormatVersion = 6;
// What the application records with.
inline constexpr std::uint32_t kTickHz = 45;
inline constexpr std::uint32_t kTickMs = 22;
// A replay's JSON text may hold this many bytes (after gzip decoding), and
// this many JSON values; more is refused before it is held.
inline constexpr std::uint64_t kMaxReplayBytes = 64ull << 20;
inline constexpr std::size_t kMaxReplayValues = std::size_t{4} << 20;

struct PixelConversionBounds {
  std::int32_t width = 472;
  std::int32_t height = 448;
  friend bool operator==(const PixelConversionBounds&, const PixelConversionBounds&) = default;
};

struct ReplayHeader {
  PixelConversionBounds pixel_conversion_bounds;
  std::uint32_t version = kFormatVersion;
  std::uint32_t tick_hz = kTickHz;
  std::uint64_t seed = 0;
  std::string map_name;
  std::uint64_t rules_hash = 0;
  friend bool operator==(const ReplayHeader&, const ReplayHeader&) = default;
};

using blueprint::AdmittedSession;
using blueprint::MatchStartBlueprint;

struct ReplayStartup {
  std::uint32_t version = kFormatVersion;
  std::optional<std::uint32_t> native_id_prefix;
  std::uint32_t tick_ms = kTickMs;
  std::uint64_t map_hash = 0;
  std::uint64_t map_payload_len = 0;
  std::string map_sha256;
  MatchStartBlueprint blueprint;
  // The world's three generators at frame zero.
  rng::SimRng scenario_rng;
  rng::SimRng main_rng;
  rng::SimRng mapgen_rng;
  std::uint64_t initial_hash = 0;
  bool every_frame_network = false;
  // Generators compare by their state.
  friend bool operator==(const ReplayStartup&, const ReplayStartup&);

  // Every check of the startup against the header; the first failing one
  // decides the error.
  util::Result<void> validate_header(const ReplayHeader& header) const;
};

enum class ScenarioServiceInput : std::uint8_t { Pause, Resume, ExpireTimedPause, StepChronoScreen };

struct ReplayTick {
  std::uint64_t tick = 0;
  std::vector<command::CommandEnvelope> commands;
  std::optional<std::uint64_t> state_hash;
  std::vector<ScenarioServiceInput> scenario_services;
  friend bool operator==(const ReplayTick&, const ReplayTick&) = default;
};

struct ReplayEnding {
  std::uint64_t state_hash = 0;
  // The match's final score table, when it took one.
  std::optional<house::score::TerminalScoreSnapshot> terminal_score_snapshot{};
  friend bool operator==(const ReplayEnding&, const ReplayEnding&) = default;
};

struct ReplayVerification {
  std::uint64_t ticks = 0;
  std::uint64_t checked_hashes = 0;
  std::uint64_t final_tick = 0;
  std::uint64_t final_state_hash = 0;
  // The match's terminal score, when one was taken.
  std::optional<house::score::TerminalScoreSnapshot> terminal_score_snapshot{};
  friend bool operator==(const ReplayVerification&, const ReplayVerification&) = default;

  // Compact JSON on one line.
  std::string to_json() const;
};

class ReplayLog {
 public:
  explicit ReplayLog(ReplayHeader header) : header(std::move(header)) {}
  ReplayLog(const ReplayLog& other);
  ReplayLog& operator=(const ReplayLog& other);
  ReplayLog(ReplayLog&&) noexcept = default;
  ReplayLog& operator=(ReplayLog&&) noexcept = default;

  ReplayHeader header;
  std::unique_ptr<ReplayStartup> startup;
  std::vector<ReplayTick> ticks;
  std::vector<ScenarioServiceInput> initial_scenario_services;
  std::optional<ReplayEnding> ending;

  void record_tick(std::uint64_t tick, std::vector<command::CommandEnvelope> commands,
                   std::optional<std::uint64_t> state_hash);
  // The ending from the world's state hash and the match's terminal score
  // (none when it took none), when the log has a startup.
  void finish(const world::Simulation& world, const house::score::TerminalScoreSnapshot* score = nullptr);

  // The compact JSON document.
  std::string json_text() const;
  // Writes the document to a staging file beside the target and renames it
  // over the target, so a reader never sees a partial replay.
  util::Result<void> write_file(const std::filesystem::path& target) const;

  // The startup of a complete replay: one with a startup that agrees with
  // the header, and an ending.
  util::Result<const ReplayStartup*> standalone_startup() const;

  // The whole log of the JSON text: a version pre-pass, then the full read.
  static util::Result<ReplayLog> decode_json(std::string_view text);
  // The log of a replay file (gzip when the extension is exactly "gz") and
  // the SHA-256 of its JSON text; the text is refused above
  // kMaxReplayBytes, before more than that is held.
  static util::Result<std::pair<ReplayLog, std::string>> load_bound(const std::filesystem::path& path);
  static util::Result<ReplayLog> load(const std::filesystem::path& path);

  // Compares the world and the match's terminal score (none when it took
  // none) with the recorded ending; no ending passes.
  util::Result<void> validate_ending(const world::Simulation& world,
                                     const house::score::TerminalScoreSnapshot* score) const;

  friend bool operator==(const ReplayLog& a, const ReplayLog& b);
};

// "0x" and sixteen lower-case hexadecimal digits.
std::string hex_hash(std::uint64_t hash);

}  // namespace sim::replay::replay_log
