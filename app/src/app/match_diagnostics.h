#pragma once

// The running match's replay log and the segment files it is written to:
// "replays/replay_tick{tick}_{seconds}.json" (with "_1", "_2", ... before
// ".json" while the name is taken). After each write the folder keeps its
// newest 20 segments, the oldest 15 of them gzip-compressed in place.
//
// A segment whose write fails is never dropped: it is kept and written again
// before the next segment (a timeline boundary moves it aside for that).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/replay/replay_log.h"
#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace app::match_diagnostics {

inline constexpr std::string_view kReplayFolder = "replays";
inline constexpr std::size_t kKeptSegments = 20;
inline constexpr std::size_t kPlainSegments = 5;

// The parts of a segment file name: "replay_tick", tick, "_", seconds, an
// optional "_" and number, then ".json" or ".json.gz".
struct SegmentAge {
  std::uint64_t seconds = 0;
  std::uint64_t tick = 0;
  std::uint64_t number = 0;
  bool compressed = false;
  friend auto operator<=>(const SegmentAge&, const SegmentAge&) = default;
};
std::optional<SegmentAge> segment_age(std::string_view file_name);

// Deletes all but the newest `keep` segments and compresses the plain ones
// older than the newest `keep_plain`.
void prune_old_segments(const std::filesystem::path& folder, std::size_t keep, std::size_t keep_plain);

struct Written {
  std::filesystem::path path;
  std::size_t ticks = 0;
};

class MatchDiagnosticsState {
 public:
  // The log to record into, begun for this world when none runs.
  sim::replay::replay_log::ReplayLog& get_or_begin_replay(const sim::world::Simulation& world,
                                                          const rules::ruleset::RuleSet& rules);
  std::optional<sim::replay::replay_log::ReplayLog>& replay() { return replay_; }
  const std::optional<sim::replay::replay_log::ReplayLog>& replay() const { return replay_; }
  // Segments whose write failed, oldest first.
  const std::vector<sim::replay::replay_log::ReplayLog>& unwritten() const { return unwritten_; }

  // Writes the segments kept from failed writes, then the log, as segment
  // files named by the tick and the Unix seconds; the log's file, or
  // nothing when it recorded nothing. On a failure the log stays for a later
  // flush.
  util::Result<std::optional<Written>> flush_to(const std::filesystem::path& folder, std::uint64_t tick,
                                                std::uint64_t seconds);
  // A timeline boundary: the log, when its write failed, waits beside the
  // next segment instead of continuing into it.
  void set_aside_replay();

 private:
  std::optional<sim::replay::replay_log::ReplayLog> replay_;
  std::vector<sim::replay::replay_log::ReplayLog> unwritten_;
};

// Seconds since the Unix epoch, 0 before it.
std::uint64_t write_stamp();

}  // namespace app::match_diagnostics
