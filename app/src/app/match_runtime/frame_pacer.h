#pragma once

// Frame pacing: when the next logic frame is due on the local schedule (the
// game speed in 16-millisecond buckets, the 90 Hz grid, or a fixed frame
// rate), where an admitted frame's start snaps to, how long one service
// turn may go on running frames, and the cost of recent frames that decides
// whether a frame is worth lending to the simulation thread.

#include <chrono>
#include <cstdint>
#include <optional>

namespace app::match_runtime::frame_pacer {

using Duration = std::chrono::nanoseconds;
using Instant = std::chrono::steady_clock::time_point;

// The monotonic clock in milliseconds; a clock that cannot be read stops
// the program.
std::uint64_t wall_clock_ms();
// wall_clock_ms in 16-millisecond buckets.
std::uint32_t wall_clock_bucket();

inline constexpr std::int32_t kGridSpeed = 8;
inline constexpr std::uint32_t kGridRate = 90;
inline constexpr std::uint32_t kBucketMs = 16;
inline constexpr std::int32_t kMostBuckets = 6;
inline constexpr std::uint8_t kMostPasses = 8;
inline constexpr Duration kTurnBudget = std::chrono::milliseconds(8);
inline constexpr Duration kCatchUpBudget = std::chrono::milliseconds(50);

struct LocalPacingInputs {
  // As clamp_game_speed gives it.
  std::int32_t game_speed = 0;
  std::optional<std::uint32_t> fixed_rate{};
};

// Milliseconds from a start at `last_start_ms` to the next 1/90-second
// boundary, rounded up.
std::uint32_t grid_interval_ms(std::uint32_t last_start_ms);

struct Turn {
  Instant start;
  std::uint8_t pass = 0;
  bool catching_up = false;
};

class LocalFramePacer {
 public:
  // Whether a frame is due at `now_ms`; never when held.
  bool should_admit(std::uint64_t now_ms, const LocalPacingInputs& inputs, bool hold) const;
  // The start to record for a frame admitted at `now_ms`.
  std::uint32_t admitted_frame_start_ms(std::uint64_t now_ms, const LocalPacingInputs& inputs) const;
  // Records an admitted frame's start.
  void anchor(std::uint32_t start_ms) {
    started_ = true;
    last_start_ms_ = start_ms;
  }

  void begin_pass(Turn turn) { turn_ = turn; }
  void end_turn() { turn_.reset(); }
  // Whether the turn in progress may run another pass by its budget.
  bool catch_up_continues(Instant now) const;
  bool another_pass_follows(Instant now, std::uint64_t now_ms, const LocalPacingInputs& inputs) const;

  // The smaller of the two recorded costs, the one recorded, or zero.
  Duration expected_frame_cost() const;
  void record_main_cost(Duration cost) {
    main_cost_ = cost;
    ++main_costs_;
  }
  void record_worker_cost(Duration cost) {
    worker_cost_ = cost;
    ++worker_costs_;
  }

  bool started() const { return started_; }
  std::uint32_t last_start_ms() const { return last_start_ms_; }
  std::uint8_t frames_per_turn() const { return frames_per_turn_; }
  void set_frames_per_turn(std::uint8_t frames) { frames_per_turn_ = frames; }

 private:
  bool started_ = false;
  std::uint32_t last_start_ms_ = 0;
  std::optional<Turn> turn_;
  std::optional<Duration> main_cost_;
  std::optional<Duration> worker_cost_;
  std::uint64_t main_costs_ = 0;
  std::uint64_t worker_costs_ = 0;
  std::uint8_t frames_per_turn_ = 1;
};

}  // namespace app::match_runtime::frame_pacer
