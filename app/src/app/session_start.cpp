/*
 * Turns a launch session and a seed into one loading request for match loading, beside the small
 * helpers a start relies on. start_skirmish_session takes the accepted random map out of the
 * application state, has the loader classify the session, and spends a correlation number only on
 * a verified result. The request is then filled by moving, so the session is read before that
 * point. Seeds from ordinary_seed or spawn_seed pass through unchanged. Spawn switches follow a
 * separate path, from environment text through parse_switch_number into a cached record.
 */
#include "app/session_start.h"

#include <bit>
#include <charconv>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "util/ascii.h"
#include "util/log.h"

namespace app::session_start {
namespace {

constexpr std::string_view kTarget = "tilmark::app::session_start";
constexpr std::string_view kNethub = "tilmark::app::nethub";

using roles::match_loading::MatchSeedSource;

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  // Text of white space only ends here; substr would throw if given npos as its start.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

}  // namespace

std::uint32_t clock_value(std::chrono::system_clock::time_point now) {
  const auto since = now.time_since_epoch();
  if (since.count() < 0) return 0;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count();
  const auto whole = static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds.count()));
  // The nanosecond part is below one billion, so it fits 32 bits. For 1 second and 5 nanoseconds,
  // the rotated seconds are 65536 and the result is 65541.
  return static_cast<std::uint32_t>(nanos) ^ std::rotl(whole, 16);
}

MatchSeed ordinary_seed(std::chrono::system_clock::time_point now) {
  return {MatchSeedSource::NonWindowsDevelopmentFallback, clock_value(now)};
}

MatchSeed spawn_seed(std::optional<std::uint32_t> file_seed, std::chrono::system_clock::time_point now) {
  if (file_seed) return {MatchSeedSource::Controlled, *file_seed};
  return ordinary_seed(now);
}

util::Result<std::uint64_t> take_correlation(std::uint64_t& counter) {
  // The largest value is never handed out, and a failure leaves the counter as it was.
  if (counter == std::numeric_limits<std::uint64_t>::max()) return util::fail("match correlation space is exhausted");
  return counter++;
}

std::optional<std::uint64_t> parse_switch_number(std::string_view raw, std::uint64_t most) {
  std::string_view text = trim(raw);
  // from_chars accepts no plus sign, so one is removed here; " +42 " gives 42, while "++42" and
  // "-42" give none.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text such as "42s", and the error code covers digits that
  // overflow 64 bits.
  if (failed != std::errc() || end != text.data() + text.size() || value > most) return std::nullopt;
  return value;
}

SpawnSwitches read_spawn_switches(const char* leave_at_frame, const char* leave_after, const char* resign_after,
                                  const char* hidden) {
  SpawnSwitches out;
  if (leave_at_frame) {
    // This limit keeps the narrowing cast below lossless.
    if (auto frame = parse_switch_number(leave_at_frame, std::numeric_limits<std::uint32_t>::max())) {
      out.leave_at_frame = static_cast<std::uint32_t>(*frame);
    }
  }
  const auto most = std::numeric_limits<std::uint64_t>::max();
  if (leave_after) out.leave_after_seconds = parse_switch_number(leave_after, most);
  if (resign_after) out.resign_after_seconds = parse_switch_number(resign_after, most);
  // Compared without trimming, so " 1" or "true" leaves the window shown.
  out.hidden_window = hidden && std::string_view(hidden) == "1";
  return out;
}

const SpawnSwitches& spawn_switches() {
  // The static is filled on the first call; later changes to the environment are not seen.
  static const SpawnSwitches switches = read_spawn_switches(
      std::getenv("TILMARK_SPAWN_LEAVE_AT_FRAME"), std::getenv("TILMARK_SPAWN_LEAVE_AFTER_SECONDS"),
      std::getenv("TILMARK_SPAWN_RESIGN_AFTER_SECONDS"), std::getenv("TILMARK_SPAWN_HIDDEN_WINDOW"));
  return switches;
}

bool invisible_spawn_window(const state::platform_window::PlatformWindow& window, bool applies, bool hidden_asked) {
  if (!applies || !hidden_asked) return false;
  // The headless stand-in has no visibility: it is never shown.
  return !window.is_visible().value_or(false);
}

void fail_external_launch(ExternalLaunchProgress& progress, std::string_view message) {
  util::log::error(kNethub, "External launch failed: {}", message);
  // Keeps the first failure; later ones are only logged.
  if (!progress.failure) progress.failure = fmt::format("NetHub launch failed: {}", message);
}

util::Result<void> start_skirmish_session(SkirmishStartState state, sim::session::SkirmishLaunchSession session,
                                          MatchSeed seed) {
  using roles::match_loading::StartWaypoint;
  // Taken out at once, so the accepted map serves one start at most, even when it does not match
  // or the correlation fails.
  auto accepted = std::exchange(state.accepted_random_map, std::nullopt);
  // Refers into the session, so it must not be read after the session is moved into the request.
  const std::optional<std::string>& map = session.selected_map_file;
  if (accepted && !(map && util::ascii::equals_ignore_case(*map, accepted->map_name))) accepted.reset();

  std::optional<std::vector<StartWaypoint>> waypoints;
  if (map && util::ascii::equals_ignore_case(*map, kRandomMapName) && accepted) {
    std::vector<StartWaypoint> defined;
    for (const auto& cell : accepted->staged_starts) {
      // Numbers count only the defined cells: staged cells A, none, B become waypoints 0 for A and
      // 1 for B.
      if (cell) defined.push_back({static_cast<std::uint32_t>(defined.size()), *cell});
    }
    // With no cell defined, the waypoints stay absent rather than empty, so the map's own are not
    // replaced.
    if (!defined.empty()) waypoints = std::move(defined);
  }

  roles::match_loading::LoadingRequest request;
  const auto classification = state.loading.classify(session);
  if (std::holds_alternative<roles::match_loading::Verified>(classification)) {
    auto correlation = take_correlation(state.correlation_counter);
    // Returns before the return page is set or the loader is given a request.
    if (!correlation) return std::unexpected(std::move(correlation.error()));
    request.correlation = *correlation;
  } else {
    const auto& reason = std::get<roles::match_loading::UnverifiedStartupReason>(classification);
    util::log::warn(kTarget, "Skirmish startup uses unverified compatibility path: {}", reason.name());
    request.unverified = reason;
  }
  request.session = std::move(session);
  request.seed = seed;
  request.accepted_random_map = std::move(accepted);
  request.start_waypoints = std::move(waypoints);

  state.return_page = kSkirmishPage;
  state.loading.begin_loading(std::move(request));
  return {};
}

}  // namespace app::session_start

namespace app::roles::match_loading {

std::string UnverifiedStartupReason::name() const {
  // Indexed by the enumerator's value, so the order must match Kind: AutoAiStart is 7, and with
  // value 3 it gives "AutoAiStart(3)".
  static constexpr std::string_view kNames[] = {
      "MissingMap",    "NonBattleMode",  "RandomLocalCountry", "RandomLocalColor",     "RandomAiCountry",
      "RandomAiColor", "AutoLocalStart", "AutoAiStart",        "InvalidActiveAiCount", "IncompleteLedger",
  };
  const std::string_view base = kNames[static_cast<std::size_t>(kind)];
  return value ? fmt::format("{}({})", base, *value) : std::string(base);
}

}  // namespace app::roles::match_loading
