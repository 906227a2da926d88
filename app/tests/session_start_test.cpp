/*
 * Checks how a match start gets its seed, its correlation number and its loading request. The
 * first two tests cover pure helpers: seeds mixed from a given time, and spawn switches read from
 * raw text. The skirmish test drives several starts through one shared state and a recording
 * loader, so its later steps depend on the counter left by earlier ones. The last test covers how
 * the failure of an external launch is stored.
 */
#include "app/session_start.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/handler.h"

namespace {

namespace start = app::session_start;
namespace loading = app::roles::match_loading;
using loading::MatchSeedSource;
using Clock = std::chrono::system_clock;

TEST(SessionStart, SeedsComeFromTheClockOrTheSpawnFile) {
  // A time before the epoch gives 0 instead of wrapping a negative count.
  EXPECT_EQ(start::clock_value(Clock::time_point{} - std::chrono::seconds(5)), 0u) << "before 1970";
  // 0x0001'0002 seconds swap halves to 0x0002'0001; xor 0x10 nanoseconds.
  const auto at = Clock::time_point{} + std::chrono::seconds(0x0001'0002) + std::chrono::nanoseconds(0x10);
  EXPECT_EQ(start::clock_value(at), 0x0002'0011u);
  // Seconds beyond 32 bits are truncated first.
  const auto late = Clock::time_point{} + std::chrono::seconds(0x1'0000'0001LL);
  // Truncation leaves 1 second, whose swapped halves give 0x0001'0000; there are no nanoseconds to
  // mix in.
  EXPECT_EQ(start::clock_value(late), 0x0001'0000u);
  EXPECT_EQ(start::ordinary_seed(at),
            (loading::MatchSeed{MatchSeedSource::NonWindowsDevelopmentFallback, 0x0002'0011u}));
  // A seed from the spawn file wins and the clock is ignored. Without one, the next line falls
  // back to the clock.
  EXPECT_EQ(start::spawn_seed(77, at), (loading::MatchSeed{MatchSeedSource::Controlled, 77}));
  EXPECT_EQ(start::spawn_seed(std::nullopt, at).source, MatchSeedSource::NonWindowsDevelopmentFallback);

  std::uint64_t counter = 5;
  EXPECT_EQ(*start::take_correlation(counter), 5u);
  EXPECT_EQ(counter, 6u);
  counter = std::numeric_limits<std::uint64_t>::max();
  // The last value is refused rather than handed out, so the counter can't wrap round to numbers
  // already used.
  auto exhausted = start::take_correlation(counter);
  ASSERT_FALSE(exhausted);
  EXPECT_EQ(exhausted.error().message(), "match correlation space is exhausted");
}

TEST(SessionStart, SpawnSwitchesParseStrictly) {
  struct Case {
    const char* raw;
    std::optional<std::uint32_t> frame;
  };
  // Surrounding blanks and a leading plus are accepted. Trailing letters, a minus sign and a bare
  // plus give no value. 4294967295 is the largest 32-bit number; one more is dropped, not clamped.
  for (const Case& c :
       {Case{" 120 ", 120}, Case{"+7", 7}, Case{"12x", std::nullopt}, Case{"4294967296", std::nullopt},
        Case{"4294967295", 4294967295u}, Case{"-1", std::nullopt}, Case{"", std::nullopt}, Case{"+", std::nullopt}}) {
    EXPECT_EQ(start::read_spawn_switches(c.raw, nullptr, nullptr, nullptr).leave_at_frame, c.frame) << c.raw;
  }
  const auto timers = start::read_spawn_switches(nullptr, "\t30\n", "18446744073709551615", nullptr);
  EXPECT_FALSE(timers.leave_at_frame);
  EXPECT_EQ(timers.leave_after_seconds, 30u);
  // The resign timer is 64 bits wide, unlike the frame number, so this largest value still fits.
  EXPECT_EQ(timers.resign_after_seconds, std::numeric_limits<std::uint64_t>::max());
  // The window switch is compared as it stands: unlike the numbers above, " 1" with a blank does
  // not count.
  for (const char* hidden : {"true", "1 ", " 1", "0"}) {
    EXPECT_FALSE(start::read_spawn_switches(nullptr, nullptr, nullptr, hidden).hidden_window) << hidden;
  }
  EXPECT_TRUE(start::read_spawn_switches(nullptr, nullptr, nullptr, "1").hidden_window);

  const auto headless = app::state::platform_window::PlatformWindow::headless({1, 1});
  // Both flags are needed; the next two lines clear one at a time.
  EXPECT_TRUE(start::invisible_spawn_window(headless, true, true));
  EXPECT_FALSE(start::invisible_spawn_window(headless, false, true));
  EXPECT_FALSE(start::invisible_spawn_window(headless, true, false));
}

// Stands in for the real loader: it returns whatever `answer` the test has set and keeps each
// request for inspection.
class RecordingLoading final : public loading::MatchLoading {
 public:
  loading::StartupClassification classify(const sim::session::SkirmishLaunchSession&) override { return answer; }
  void begin_loading(loading::LoadingRequest request) override { requests.push_back(std::move(request)); }
  loading::StartupClassification answer = loading::Verified{};
  std::vector<loading::LoadingRequest> requests;
};

sim::session::SkirmishLaunchSession on_map(std::string map) {
  sim::session::SkirmishLaunchSession session;
  session.selected_map_file = std::move(map);
  return session;
}

TEST(SessionStart, ASkirmishStartKeepsAMatchingRandomMapAndItsStagedStarts) {
  std::uint64_t counter = 1;
  std::optional<loading::AcceptedRandomMap> accepted;
  std::optional<std::uint8_t> page;
  RecordingLoading loader;
  // The state refers to these locals. The effects of a start are read back from them, and the test
  // prepares the next start by assigning to `accepted` and `counter`.
  const start::SkirmishStartState state{counter, accepted, page, loader};
  const loading::MatchSeed seed{MatchSeedSource::Controlled, 3};

  accepted = loading::AcceptedRandomMap{
      "RandMap.Sed", {std::nullopt, loading::StartCell{4, 5}, std::nullopt, loading::StartCell{6, 7}}};
  ASSERT_TRUE(start::start_skirmish_session(state, on_map("randmap.SED"), seed));
  ASSERT_EQ(loader.requests.size(), 1u);
  const auto& first = loader.requests[0];
  EXPECT_TRUE(first.accepted_random_map) << "a name differing only in case keeps the accepted map";
  ASSERT_TRUE(first.start_waypoints);
  // Only the defined starts are kept, and they are numbered afresh: slots 1 and 3 become waypoints
  // 0 and 1.
  EXPECT_EQ(*first.start_waypoints, (std::vector<loading::StartWaypoint>{{0, {4, 5}}, {1, {6, 7}}}));
  EXPECT_EQ(first.correlation, 1u);
  EXPECT_EQ(counter, 2u);
  EXPECT_EQ(page, start::kSkirmishPage);
  EXPECT_FALSE(accepted) << "a start always removes the accepted map";

  // No defined start: the request keeps the map's own waypoints.
  accepted = loading::AcceptedRandomMap{"RandMap.Sed", {std::nullopt}};
  ASSERT_TRUE(start::start_skirmish_session(state, on_map("RandMap.Sed"), seed));
  EXPECT_FALSE(loader.requests[1].start_waypoints);

  // Another map drops the accepted one; an unverified start spends no
  // correlation.
  accepted = loading::AcceptedRandomMap{"RandMap.Sed", {loading::StartCell{1, 1}}};
  loader.answer = loading::UnverifiedStartupReason{loading::UnverifiedStartupReason::Kind::RandomAiColor, 2};
  // An unverified startup is still a successful start. Its request carries the reason in place of
  // a correlation.
  ASSERT_TRUE(start::start_skirmish_session(state, on_map("Other.map"), seed));
  EXPECT_FALSE(loader.requests[2].accepted_random_map);
  EXPECT_FALSE(loader.requests[2].correlation);
  EXPECT_EQ(loader.requests[2].unverified->name(), "RandomAiColor(2)");
  // Two verified starts took it from 1 to 3; the unverified one left it there.
  EXPECT_EQ(counter, 3u);

  // A correlation that cannot be taken starts nothing.
  loader.answer = loading::Verified{};
  counter = std::numeric_limits<std::uint64_t>::max();
  auto failed = start::start_skirmish_session(state, on_map("Other.map"), seed);
  ASSERT_FALSE(failed);
  // Still three: the failure comes before the loader is asked to begin.
  EXPECT_EQ(loader.requests.size(), 3u);
}

TEST(SessionStart, AFailedExternalLaunchKeepsItsFirstReason) {
  start::ExternalLaunchProgress progress;
  start::fail_external_launch(progress, "room closed");
  start::fail_external_launch(progress, "later");
  // The second call changes nothing, and the stored text gets its prefix once.
  EXPECT_EQ(progress.failure, "NetHub launch failed: room closed");
}

}  // namespace
