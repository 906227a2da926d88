/*
 * Feeds the redraw gate made-up presents and probes and checks its deadlines, verdicts and audit
 * log. Times are computed from one fixed instant, so no test sleeps or reads a clock. A recorded
 * present is the reference for what follows: it supplies the picture that later probes are
 * compared with, sets the next deadline and clears a held request. The order of calls inside a
 * test therefore matters, because the gate carries its state from one expectation to the next.
 */
#include "app/match_runtime/redraw_gate.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support/capture_log.h"

namespace {

using namespace app::match_runtime::redraw_gate;
using namespace std::chrono_literals;

const Instant t0 = Instant{} + 1000s;

StillFrame battlefield(std::uint64_t revision) {
  BattlefieldStill still;
  still.revision = revision;
  return still;
}

DrawLimits limits(Duration interval, std::optional<Duration> hold = std::nullopt) {
  return {.hold = hold, .interval = interval};
}

TEST(RedrawGate, BeforeAnyPresentNothingWaitsAndEveryProbeDraws) {
  RedrawGate gate = RedrawGate::with_audit(false);
  EXPECT_FALSE(gate.deadline());
  EXPECT_FALSE(gate.hold_requested_draw(t0));
  EXPECT_FALSE(gate.next_pass(t0));
  EXPECT_EQ(gate.probe_verdict(battlefield(1), t0, false), Verdict::Draw);
}

TEST(RedrawGate, AnEqualStillFrameIsSkippedUnlessMotionOrAHeldRequestSaySo) {
  RedrawGate gate = RedrawGate::with_audit(false);
  // Puts the deadline at t0 + 16 ms. The probes below use t0 + 5 ms as a time before it and t0 +
  // 20 ms as a time after it.
  gate.record_presented(battlefield(5), t0, limits(16ms));
  EXPECT_TRUE(gate.next_pass(t0 + 1ms)) << "a still picture is probed by the loop";
  EXPECT_EQ(gate.probe_verdict(battlefield(5), t0 + 20ms, false), Verdict::SkipSame);
  EXPECT_EQ(gate.probe_verdict(battlefield(5), t0 + 20ms, true), Verdict::DrawMotion);
  // The deadline outranks motion: the same probe that draws at 20 ms is too early at 5 ms.
  EXPECT_EQ(gate.probe_verdict(battlefield(5), t0 + 5ms, true), Verdict::SkipEarly);
  EXPECT_EQ(gate.probe_verdict(battlefield(6), t0 + 20ms, false), Verdict::Draw);
  EXPECT_EQ(gate.probe_verdict(battlefield(6), t0 + 5ms, false), Verdict::SkipEarly);
  // A probe without a still picture has no identity to compare, so it can't be skipped as equal.
  EXPECT_EQ(gate.probe_verdict(std::nullopt, t0 + 20ms, false), Verdict::Draw);
  EXPECT_EQ(gate.probe_verdict(StillFrame(MenuStill{}), t0 + 20ms, false), Verdict::Draw) << "another variant";

  // A request before the deadline waits, and then the identity no longer
  // counts.
  EXPECT_TRUE(gate.hold_requested_draw(t0 + 5ms));
  EXPECT_TRUE(gate.request_held());
  // The deadline itself is no longer early, so the request may draw at exactly 16 ms. Passing it
  // does not clear the hold: the equal picture probed at 20 ms below still draws.
  EXPECT_FALSE(gate.hold_requested_draw(t0 + 16ms));
  EXPECT_EQ(gate.probe_verdict(battlefield(5), t0 + 5ms, false), Verdict::SkipEarly);
  EXPECT_EQ(gate.probe_verdict(battlefield(5), t0 + 20ms, false), Verdict::Draw);
  EXPECT_TRUE(gate.next_pass(t0 + 5ms)) << "the deadline is pending";
  EXPECT_FALSE(gate.next_pass(t0 + 20ms)) << "a held request: the platform's redraw draws";
  // The next present clears it.
  gate.record_presented(battlefield(5), t0 + 20ms, limits(16ms));
  EXPECT_FALSE(gate.request_held());
}

TEST(RedrawGate, TheDeadlineKeepsItsPhaseWithinHalfAnIntervalAndAWholeOne) {
  RedrawGate gate = RedrawGate::with_audit(false);
  const Duration hz60 = 16'666'666ns;
  gate.record_presented(std::nullopt, t0, limits(hz60));
  EXPECT_EQ(*gate.deadline(), t0 + hz60);
  // Presented 5 ms late: the next deadline stays on the grid.
  gate.record_presented(std::nullopt, t0 + hz60 + 5ms, limits(hz60));
  // Counted from the last deadline, not from the late present, which would give t0 + 2 * hz60 + 5
  // ms. The remaining gap of about 11.7 ms lies between half an interval (8.3 ms) and a whole one
  // (16.7 ms).
  EXPECT_EQ(*gate.deadline(), t0 + 2 * hz60);
  // Too late for the grid: clamped to half an interval after the present.
  gate.record_presented(std::nullopt, t0 + 3 * hz60 + 12ms, limits(hz60));
  // The grid point t0 + 3 * hz60 passed 12 ms before this present, so the lower bound of 8,333,333
  // ns after the present applies.
  EXPECT_EQ(*gate.deadline(), t0 + 3 * hz60 + 12ms + hz60 / 2);
  // Another interval starts a new phase; a zero interval never waits.
  gate.record_presented(std::nullopt, t0 + 100ms, limits(66ms));
  EXPECT_EQ(*gate.deadline(), t0 + 166ms);
  gate.record_presented(std::nullopt, t0 + 200ms, limits(0ms));
  EXPECT_FALSE(gate.hold_requested_draw(t0 + 200ms));
}

TEST(RedrawGate, TheProbeWakeTakesTheEarliestOfServiceDeadlineAndProbe) {
  RedrawGate gate = RedrawGate::with_audit(false);
  EXPECT_EQ(gate.probe_wake_with_service(t0, std::nullopt, 50ms), t0 + 50ms);
  // The service at 20 ms comes before the probe, which would be due at 51 ms.
  EXPECT_EQ(gate.probe_wake_with_service(t0 + 1ms, t0 + 20ms, 50ms), t0 + 20ms);
  // A service due in the past does not move it.
  EXPECT_EQ(gate.probe_wake_with_service(t0 + 2ms, t0, 50ms), t0 + 20ms);
  gate.record_presented(std::nullopt, t0 + 2ms, limits(8ms));
  // The present at 2 ms with an 8 ms interval sets a deadline at 10 ms, earlier than the
  // remembered 20 ms.
  EXPECT_EQ(gate.probe_wake_with_service(t0 + 3ms, std::nullopt, 50ms), t0 + 10ms);
}

TEST(RedrawGate, TheAuditIsOnOnlyForOne) {
  for (const char* value : {"true", "01", "", "2"}) {
    ::setenv(kAuditVariable, value, 1);
    EXPECT_FALSE(RedrawGate::from_environment().audit_on()) << value;
  }
  ::setenv(kAuditVariable, "1", 1);
  EXPECT_TRUE(RedrawGate::from_environment().audit_on());
  ::unsetenv(kAuditVariable);
  EXPECT_FALSE(RedrawGate::from_environment().audit_on());
}

TEST(RedrawGate, TheAuditCountsDifferingPassesAndSummarisesOnPowersOfTwo) {
  auto& log = test_log::capture();
  RedrawGate gate = RedrawGate::with_audit(true);
  gate.record_presented(battlefield(9), t0, limits(16ms));
  // Gives the audit its reference picture. The false marks a pass that was not a skipped one, so
  // it is left out of the audited count.
  gate.audit_presented({1, 2, 3}, false);
  log.take();
  gate.audit_presented({1, 2, 3}, true);
  // Differs from {1, 2, 3} at the second and third pixels. The extra fourth pixel is not counted,
  // hence the 2 in the log line. This picture then becomes the reference, so the identical pass
  // after it does not differ.
  gate.audit_presented({1, 5, 6, 7}, true);
  gate.audit_presented({1, 5, 6, 7}, true);
  EXPECT_EQ(gate.audited(), 3u);
  EXPECT_EQ(gate.differed(), 1u);
  std::vector<std::string> lines;
  for (const auto& line : log.take()) {
    if (line.target == "tilmark::app::match_runtime::redraw_gate") lines.push_back(line.message);
  }
  // No summary after the third: 3 is no power of two.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "redraw gate audit: 1 skipped passes drawn, 0 differed");
  EXPECT_TRUE(
      lines[1].starts_with("redraw gate audit: a skipped pass drew 2 changed pixels over Some(Battlefield { "
                           "revision: Some(9), "))
      << lines[1];
  EXPECT_EQ(lines[2], "redraw gate audit: 2 skipped passes drawn, 1 differed");
}

}  // namespace
