/*
 * Checks how network timing is installed on a session and then changed by incoming records. A
 * timing record from the known host updates the rates, the max-ahead and the caller's window,
 * while a processing-time record stores one source's measurement. Installation has to come first,
 * because a session without timing refuses records. A refused timing record must leave the
 * session's timing, its max-ahead and the window as they were.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "sim/session/network_timing.h"
#include "sim/session/scenario_session.h"

namespace {

using sim::scenario_session::ScenarioGameMode;
using sim::scenario_session::ScenarioSession;
using sim::session::apply_network_timing_record;
using sim::session::install_network_command_timing;
using sim::session::NetworkTimingRecord;
using sim::session::NetworkTimingRecordKind;
using Window = std::pair<std::int32_t, std::int32_t>;

ScenarioSession lockstep(std::uint32_t max_ahead, std::uint8_t rate, bool fog) {
  ScenarioSession session{.game_mode = ScenarioGameMode::Lan};
  // Must be set before the install call, which copies it into the timing's own maximum.
  session.network_max_ahead_frames = max_ahead;
  session.game_options.fog_of_war = fog;
  const std::vector<std::int8_t> sources = {0, 1};
  install_network_command_timing(session, 0, rate, sources);
  return session;
}

TEST(NetworkTimingRecord, InstallTakesTheAdmittedMaxAheadWithoutWrapping) {
  ScenarioSession session = lockstep(70000, 2, false);
  ASSERT_TRUE(session.network_command_timing);
  // Capped at the 16-bit limit; plain truncation would have turned 70000 into 4464.
  EXPECT_EQ(session.network_command_timing->max_max_ahead, 65535);
  EXPECT_EQ(session.network_command_timing->frames_per_second, 30);
  const std::map<std::int8_t, std::optional<std::uint16_t>> none = {{0, std::nullopt}, {1, std::nullopt}};
  EXPECT_EQ(session.network_command_timing->processing_millis, none);
}

TEST(NetworkTimingRecord, TimingRecordsFromTheHostRetimeTheWindow) {
  struct Case {
    std::uint32_t admitted;
    bool fog;
    NetworkTimingRecord record;
    bool host_known;
    bool taken;
    Window window;
    std::uint32_t max_ahead_after;
  };
  constexpr auto kTiming = NetworkTimingRecordKind::Timing;
  // Close enough to the limit that adding the record's max-ahead of 9 overflows a signed 32-bit
  // frame.
  constexpr std::int32_t kLate = std::numeric_limits<std::int32_t>::max() - 3;
  // After the kind, a record holds source, frame, frames per second, max-ahead and send rate. The
  // installed send rate is 4, so the first row's 8 is growth: 100 + 5 = 105 rounds up to 112. With
  // nothing growing, the window becomes {0, 0}. Under fog, 15 - 10 leaves 5.
  const Case cases[] = {
      // A faster host rate: the first multiple of 8 at or after 105.
      {5, false, {kTiming, 0, 100, 60, 5, 8}, true, true, {100, 112}, 5},
      // Neither rate nor max-ahead grows.
      {5, false, {kTiming, 0, 100, 60, 5, 4}, true, true, {0, 0}, 5},
      // Fog of war takes 10 from the record's max-ahead.
      {5, true, {kTiming, 0, 100, 60, 15, 4}, true, true, {0, 0}, 5},
      // ... and stops at 0 rather than wrapping to 65531.
      {5, true, {kTiming, 0, 100, 60, 5, 4}, true, true, {0, 0}, 0},
      // A window past the signed 32-bit range refuses the record.
      {5, false, {kTiming, 0, kLate, 60, 9, 8}, true, false, {-7, -7}, 5},
      // Another source, an unknown host, a zero rate: not taken.
      {5, false, {kTiming, 1, 100, 60, 5, 8}, true, false, {-7, -7}, 5},
      {5, false, {kTiming, 0, 100, 60, 5, 8}, false, false, {-7, -7}, 5},
      {5, false, {kTiming, 0, 100, 60, 5, 0}, true, false, {-7, -7}, 5},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ScenarioSession session = lockstep(c.admitted, 4, c.fog);
    const auto before = *session.network_command_timing;
    // A value that no taken record in the table writes, so an untouched window differs from one
    // reset to {0, 0}.
    Window window{-7, -7};
    EXPECT_EQ(apply_network_timing_record(session, c.record, window, c.host_known, 0), c.taken) << i;
    EXPECT_EQ(window, c.window) << i;
    EXPECT_EQ(session.network_max_ahead_frames, c.max_ahead_after) << i;
    if (c.taken) {
      EXPECT_EQ(session.network_command_timing->frame_send_rate, c.record.frame_send_rate) << i;
      EXPECT_EQ(session.network_command_timing->frames_per_second, 60) << i;
      // This maximum only rises: when fog brings the current max-ahead down to 0, it stays at the
      // admitted 5.
      EXPECT_EQ(session.network_command_timing->max_max_ahead, std::max<std::uint32_t>(c.admitted, c.max_ahead_after))
          << i;
    } else {
      EXPECT_EQ(*session.network_command_timing, before) << i;
    }
  }
}

TEST(NetworkTimingRecord, ProcessingTimesLandOnKnownSourcesOnly) {
  ScenarioSession session = lockstep(5, 4, false);
  Window window{1, 2};
  // For this kind the fourth value is the measurement, 250. It is taken although the host is
  // unknown and the sender isn't the host; being on the roster is enough.
  EXPECT_TRUE(apply_network_timing_record(session, {NetworkTimingRecordKind::ProcessingTime, 1, 0, 250, 0, 0}, window,
                                          false, 0));
  // Source 2 is not among the installed sources 0 and 1, so no entry is created for it.
  EXPECT_FALSE(apply_network_timing_record(session, {NetworkTimingRecordKind::ProcessingTime, 2, 0, 250, 0, 0}, window,
                                           false, 0));
  EXPECT_EQ(session.network_command_timing->processing_millis.at(1), std::optional<std::uint16_t>(250));
  EXPECT_EQ(window, Window(1, 2));
  // Nothing was installed here, so even a record from source 0 with a known host is refused.
  ScenarioSession untimed{.game_mode = ScenarioGameMode::Lan};
  EXPECT_FALSE(
      apply_network_timing_record(untimed, {NetworkTimingRecordKind::ProcessingTime, 0, 0, 1, 0, 0}, window, true, 0));
}

}  // namespace
