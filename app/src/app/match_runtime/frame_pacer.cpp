/*
 * Decides when a logic frame is due and which start time it is given. Both questions turn the
 * inputs into a schedule and measure lateness from the last start, so the caller must anchor each
 * admitted start for the next answer to hold. Separately, the turn set by begin_pass and the
 * recorded frame costs limit how many frames run in one go.
 */
#include "app/match_runtime/frame_pacer.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "util/panic.h"

namespace app::match_runtime::frame_pacer {
namespace {

// One schedule: the interval and the lateness in the same unit (ms or
// buckets), and how far past due an admitted start still snaps.
enum class Unit : std::uint8_t { Unpaced, Millis, Grid, Buckets };

struct Schedule {
  Unit unit = Unit::Unpaced;
  std::int32_t interval = 0;
};

// A fixed rate overrides the game speed. Rate 60 gives 16 ms by whole division, and rate 0 gets 33
// ms instead of a division by zero.
Schedule schedule_for(const LocalPacingInputs& inputs, std::uint32_t last_start_ms) {
  if (inputs.fixed_rate) {
    const std::uint32_t rate = *inputs.fixed_rate;
    if (rate == kGridRate) return {Unit::Grid, static_cast<std::int32_t>(grid_interval_ms(last_start_ms))};
    if (rate == 0) return {Unit::Millis, 33};
    return {Unit::Millis, static_cast<std::int32_t>(1000 / rate)};
  }
  if (inputs.game_speed == 0) return {Unit::Unpaced, 0};
  if (inputs.game_speed == kGridSpeed) {
    return {Unit::Grid, static_cast<std::int32_t>(grid_interval_ms(last_start_ms))};
  }
  // Speed 7 is cut to 6 buckets, or 96 ms; speed 8 has already taken the grid.
  return {Unit::Buckets, std::min(inputs.game_speed, kMostBuckets)};
}

// Computed in 32 bits, read signed.
std::int32_t lateness(Unit unit, std::uint64_t now_ms, std::uint32_t last_start_ms) {
  const auto now = static_cast<std::uint32_t>(now_ms);
  // Counts bucket boundaries crossed rather than time passed: from 15 ms to 16 ms is already one
  // bucket.
  if (unit == Unit::Buckets) return static_cast<std::int32_t>((now >> 4) - (last_start_ms >> 4));
  // Stays right when the 32-bit millisecond count wraps: from 0xFFFFFFF0 to 0x10 is 32.
  return static_cast<std::int32_t>(now - last_start_ms);
}

}  // namespace

// Monotonic, so setting the system's time does not disturb pacing; readings mean something only
// relative to each other.
std::uint64_t wall_clock_ms() {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
    util::invariant_failed(fmt::format("the monotonic clock reads: {}", std::strerror(errno)));
  }
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;
}

std::uint32_t wall_clock_bucket() { return static_cast<std::uint32_t>(wall_clock_ms() >> 4); }

std::uint32_t grid_interval_ms(std::uint32_t last_start_ms) {
  // The phase is the position within the grid step in 1/1000ths, multiplied in 64 bits to avoid
  // overflow. From 0 the interval is 1088 / 90 = 12 ms; from 12 the phase is 80 and the interval
  // 11, giving starts at 0, 12, 23.
  const std::uint64_t phase = (90ull * last_start_ms) % 1000;
  return static_cast<std::uint32_t>((1088 - phase) / 90);
}

bool LocalFramePacer::should_admit(std::uint64_t now_ms, const LocalPacingInputs& inputs, bool hold) const {
  if (hold) return false;
  if (!started_) return true;
  const Schedule s = schedule_for(inputs, last_start_ms_);
  if (s.unit == Unit::Unpaced) return true;
  return lateness(s.unit, now_ms, last_start_ms_) >= s.interval;
}

std::uint32_t LocalFramePacer::admitted_frame_start_ms(std::uint64_t now_ms, const LocalPacingInputs& inputs) const {
  const auto now = static_cast<std::uint32_t>(now_ms);
  const Schedule s = schedule_for(inputs, last_start_ms_);
  if (s.unit == Unit::Unpaced || !started_) return now;
  const std::int32_t excess = lateness(s.unit, now_ms, last_start_ms_) - s.interval;
  std::int32_t limit = 0;
  switch (s.unit) {
    case Unit::Millis:
      limit = std::max(s.interval, 32);
      break;
    case Unit::Grid:
      limit = 32;
      break;
    case Unit::Buckets:
      limit = std::max(s.interval, 2);
      break;
    case Unit::Unpaced:
      break;
  }
  // A slightly late frame is recorded at its due time so that delays do not add up; one too late
  // starts afresh from now, dropping the missed time. At speed 3 after a start at 100, a frame at
  // 165 is recorded as 144, but one at 200 stays 200.
  if (excess < 0 || excess >= limit) return now;
  if (s.unit == Unit::Buckets) {
    return (last_start_ms_ + kBucketMs * static_cast<std::uint32_t>(s.interval)) & ~(kBucketMs - 1);
  }
  return last_start_ms_ + static_cast<std::uint32_t>(s.interval);
}

bool LocalFramePacer::catch_up_continues(Instant now) const {
  if (!turn_) return false;
  // Adding the next frame's expected cost stops the turn before an overrun: 6 ms spent and 3 ms
  // expected exceed the 8 ms budget.
  const Duration spent = (now - turn_->start) + expected_frame_cost();
  if (turn_->catching_up) return spent < kCatchUpBudget;
  return turn_->pass + 1 < kMostPasses && spent < kTurnBudget;
}

bool LocalFramePacer::another_pass_follows(Instant now, std::uint64_t now_ms, const LocalPacingInputs& inputs) const {
  // Passes no hold, so a caller with a held match must check that itself.
  return catch_up_continues(now) && should_admit(now_ms, inputs, false);
}

Duration LocalFramePacer::expected_frame_cost() const {
  if (main_cost_ && worker_cost_) return std::min(*main_cost_, *worker_cost_);
  if (main_cost_) return *main_cost_;
  if (worker_cost_) return *worker_cost_;
  return Duration{};
}

}  // namespace app::match_runtime::frame_pacer
