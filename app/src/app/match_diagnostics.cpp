/*
 * Holds a match's replay logs in memory and writes them out as JSON segment files, trimming the
 * older files in the folder. set_aside_replay queues the current log so that another can begin,
 * and flush_to writes the queue and then the current log. A file name carries tick, time and a
 * collision number, which segment_age reads back, so pruning can order files by name alone. A log
 * with content leaves memory only after its file is written, so a failed flush can be tried again.
 */
#include "app/match_diagnostics.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

#include <fmt/format.h>

#include "rules/ruleset/config_hash.h"
#include "sim/world/simulation.h"
#include "util/gzip.h"
#include "util/log.h"

namespace app::match_diagnostics {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kTarget = "tilmark::app::match_diagnostics";

// Moves text past its leading digits. With no digits, or a number too large for 64 bits, it fails
// and leaves text where it was.
bool take_number(std::string_view& text, std::uint64_t& out) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0) return false;
  const auto [end, failed] = std::from_chars(text.data(), text.data() + digits, out);
  if (failed != std::errc() || end != text.data() + digits) return false;
  text.remove_prefix(digits);
  return true;
}

// A log without ticks still counts as content when it holds initial scenario services.
bool empty_log(const sim::replay::replay_log::ReplayLog& log) {
  return log.ticks.empty() && log.initial_scenario_services.empty();
}

// Writes one log to a fresh segment name; the file is removed again when the
// write fails.
util::Result<fs::path> write_segment(const fs::path& folder, std::uint64_t tick, std::uint64_t seconds,
                                     const sim::replay::replay_log::ReplayLog& log) {
  std::error_code made;
  fs::create_directories(folder, made);
  fs::path path;
  int fd = -1;
  // O_EXCL makes taking a name atomic, so an existing segment is never overwritten. If
  // replay_tick90_1000.json exists, replay_tick90_1000_1.json is tried next; any error other than
  // a taken name ends the search.
  for (std::uint64_t n = 0;; ++n) {
    const std::string name = n == 0 ? fmt::format("replay_tick{}_{}.json", tick, seconds)
                                    : fmt::format("replay_tick{}_{}_{}.json", tick, seconds, n);
    path = folder / name;
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) break;
    if (errno != EEXIST) return util::fail("Failed to reserve diagnostic-log name: {}", path.string());
  }
  const std::string text = log.json_text();
  std::size_t written = 0;
  bool failed = false;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    // An interrupted write is repeated, and a short one continues from the bytes already written.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = true;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  // Taken before close, which may change errno.
  const std::string cause = failed ? std::strerror(errno) : "";
  // A failed close counts as a failed write, because some file systems report write errors only
  // then.
  if (::close(fd) != 0 && !failed) failed = true;
  if (failed) {
    std::error_code ignored;
    fs::remove(path, ignored);
    return util::fail("Diagnostic log: {}: {}", path.string(), cause.empty() ? "the file did not close" : cause);
  }
  return path;
}

}  // namespace

std::optional<SegmentAge> segment_age(std::string_view name) {
  SegmentAge age;
  if (!name.starts_with("replay_tick")) return std::nullopt;
  name.remove_prefix(11);
  if (!take_number(name, age.tick) || !name.starts_with('_')) return std::nullopt;
  name.remove_prefix(1);
  if (!take_number(name, age.seconds)) return std::nullopt;
  if (name.starts_with('_')) {
    name.remove_prefix(1);
    if (!take_number(name, age.number)) return std::nullopt;
  }
  // The remainder must be exactly one of the two endings, so other files in the folder are never
  // pruned.
  if (name == ".json") return age;
  if (name == ".json.gz") {
    age.compressed = true;
    return age;
  }
  return std::nullopt;
}

void prune_old_segments(const fs::path& folder, std::size_t keep, std::size_t keep_plain) {
  std::error_code failed;
  fs::directory_iterator it(folder, failed);
  if (failed) return;
  std::vector<std::pair<SegmentAge, fs::path>> segments;
  for (const auto& entry : it) {
    if (auto age = segment_age(entry.path().filename().string())) segments.emplace_back(*age, entry.path());
  }
  // Oldest first. Time leads because ticks start again with each match; the collision number
  // settles equal time and tick.
  std::sort(segments.begin(), segments.end(), [](const auto& a, const auto& b) {
    return std::tie(a.first.seconds, a.first.tick, a.first.number) <
           std::tie(b.first.seconds, b.first.tick, b.first.number);
  });
  const std::size_t n = segments.size();
  const std::size_t deleted = n > keep ? n - keep : 0;
  // With 10 segments, keep 8 and keep_plain 3, files 0 and 1 are deleted, 2 to 6 are compressed
  // and 7 to 9 stay plain.
  const std::size_t plain_from = n > keep_plain ? n - keep_plain : 0;
  for (std::size_t i = 0; i < n; ++i) {
    const fs::path& path = segments[i].second;
    if (i < deleted) {
      std::error_code gone;
      // A file that is already gone returns false without an error and needs no warning.
      if (!fs::remove(path, gone) && gone) {
        util::log::warn(kTarget, "Could not delete old diagnostic log {}: {}", path.string(), gone.message());
      }
    } else if (i < plain_from && !segments[i].first.compressed) {
      if (auto packed = util::gzip::gzip_file(path); !packed) {
        util::log::warn(kTarget, "Could not archive diagnostic log {}: {}", path.string(), packed.error().message());
      }
    }
  }
}

std::uint64_t write_stamp() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A clock set before the epoch gives 0 instead of wrapping to a huge unsigned number.
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

sim::replay::replay_log::ReplayLog& MatchDiagnosticsState::get_or_begin_replay(const sim::world::Simulation& world,
                                                                               const rules::ruleset::RuleSet& rules) {
  // The header is fixed by the first call; until the log is set aside or flushed, later calls
  // ignore their arguments.
  if (replay_) return *replay_;
  sim::replay::replay_log::ReplayHeader header;
  header.map_name = world.session.map_name;
  header.pixel_conversion_bounds = {world.session.pixel_conversion_bounds.width,
                                    world.session.pixel_conversion_bounds.height};
  header.seed = world.session.seed;
  header.rules_hash = rules::ruleset::config_hash::simulation_config_hash(rules);
  replay_.emplace(std::move(header));
  return *replay_;
}

void MatchDiagnosticsState::set_aside_replay() {
  if (!replay_) return;
  if (!empty_log(*replay_)) unwritten_.push_back(std::move(*replay_));
  replay_.reset();
}

// The result describes the current log only. It is an empty optional when there was none to write,
// even if queued segments were written.
util::Result<std::optional<Written>> MatchDiagnosticsState::flush_to(const fs::path& folder, std::uint64_t tick,
                                                                     std::uint64_t seconds) {
  // Earlier segments first, so the folder's order follows the match's.
  while (!unwritten_.empty()) {
    const auto& log = unwritten_.front();
    // A queued log is named after its own last tick, since the tick passed in belongs to the
    // current log.
    const std::uint64_t at = log.ticks.empty() ? 0 : log.ticks.back().tick;
    auto written = write_segment(folder, at, seconds, log);
    if (!written) return std::unexpected(std::move(written.error()));
    util::log::info(kTarget, "Deterministic diagnostic log flushed: {} ticks -> {}", log.ticks.size(),
                    written->string());
    unwritten_.erase(unwritten_.begin());
  }
  if (!replay_) return std::optional<Written>();
  if (empty_log(*replay_)) {
    replay_.reset();
    return std::optional<Written>();
  }
  auto written = write_segment(folder, tick, seconds, *replay_);
  if (!written) return std::unexpected(std::move(written.error()));
  // Reached only after the current log is written, so the new segment counts among those kept.
  prune_old_segments(folder, kKeptSegments, kPlainSegments);
  const std::size_t ticks = replay_->ticks.size();
  replay_.reset();
  return std::optional<Written>(Written{std::move(*written), ticks});
}

}  // namespace app::match_diagnostics
