#pragma once

// Starting a skirmish match from its launch session: the match seed from the
// clock (or a spawn file's seed), the start-up correlation of a verified
// start, an accepted random map and its staged start cells, and the loading
// request handed to match loading. Also the spawn-session switches read once
// from the environment, the hidden spawn window, and the report of an
// external launch that could not start.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/roles/match_loading.h"
#include "app/state/platform_window.h"
#include "sim/session/launch_session.h"
#include "util/error.h"

namespace app::session_start {

using roles::match_loading::MatchSeed;

// From a time since the Unix epoch: its nanosecond part exclusive-or its
// whole seconds truncated to 32 bits with the two 16-bit halves swapped; 0
// for a time before the epoch.
std::uint32_t clock_value(std::chrono::system_clock::time_point now);

// The seed of a match started from the shell.
MatchSeed ordinary_seed(std::chrono::system_clock::time_point now);
// The seed of a match started from a spawn file: its seed when it has one.
MatchSeed spawn_seed(std::optional<std::uint32_t> file_seed, std::chrono::system_clock::time_point now);

// Takes the counter's value and advances it; fails when it cannot advance.
util::Result<std::uint64_t> take_correlation(std::uint64_t& counter);

// The switches of a spawned match, read from the environment once.
struct SpawnSwitches {
  std::optional<std::uint32_t> leave_at_frame;
  std::optional<std::uint64_t> leave_after_seconds;
  std::optional<std::uint64_t> resign_after_seconds;
  bool hidden_window = false;
};
// Trimmed of white space, decimal with an optional leading "+"; anything
// else, or a value out of range, is none.
std::optional<std::uint64_t> parse_switch_number(std::string_view raw, std::uint64_t most);
SpawnSwitches read_spawn_switches(const char* leave_at_frame, const char* leave_after, const char* resign_after,
                                  const char* hidden);
const SpawnSwitches& spawn_switches();

// Whether a spawn session asked for a hidden window that is not visible;
// false when the question does not apply.
bool invisible_spawn_window(const state::platform_window::PlatformWindow& window, bool applies, bool hidden_asked);

// The progress of a launch from an outside match client.
struct ExternalLaunchProgress {
  // 0 no network, 1 relay, 2 direct.
  std::uint8_t transport = 0;
  std::optional<std::string> relay_match;
  bool spectator = false;
  bool takes_part = true;
  std::optional<std::string> failure;
};

// Logs "External launch failed: {}" and sets the progress's failure text
// once.
void fail_external_launch(ExternalLaunchProgress& progress, std::string_view message);

// What a skirmish start reads and writes of the application.
struct SkirmishStartState {
  std::uint64_t& correlation_counter;
  std::optional<roles::match_loading::AcceptedRandomMap>& accepted_random_map;
  std::optional<std::uint8_t>& return_page;
  roles::match_loading::MatchLoading& loading;
};

inline constexpr std::uint8_t kSkirmishPage = 12;
inline constexpr std::string_view kRandomMapName = "RandMap.Sed";

// Starts loading the session's match with the seed; a failed correlation
// starts nothing.
util::Result<void> start_skirmish_session(SkirmishStartState state, sim::session::SkirmishLaunchSession session,
                                          MatchSeed seed);

}  // namespace app::session_start
