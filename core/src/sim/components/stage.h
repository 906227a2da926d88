#pragma once

// A stage counter: a value that steps by a fixed increment each time its own
// countdown runs out, at a rate that may change.

#include <cstdint>
#include <string_view>

#include "sim/components/timer.h"

namespace sim::stage {

class StageClass {
 public:
  std::int32_t value_ = 0;
  // 1 when the last advance stepped the value.
  std::uint8_t changed = 0;
  // Starts at frame 0 (not stopped) with nothing left.
  timer::CdTimer timer{0, 0};
  // The duration of each step; 0 never steps.
  std::int32_t rate_ = 0;
  std::int32_t increment = 1;

  // Value 0, the timer started at `frame` with duration 0, rate 0.
  static constexpr StageClass constructed(std::int32_t frame) {
    StageClass stage;
    stage.timer = timer::CdTimer::started(frame, 0);
    return stage;
  }

  // Sets the value and the rate and starts the timer for `rate` frames;
  // the increment and the changed mark stay.
  constexpr void restart(std::int32_t value, std::int32_t frame, std::int32_t rate) {
    value_ = value;
    timer = timer::CdTimer::started(frame, rate);
    rate_ = rate;
  }

  // Steps at most once: when the timer has run out at `frame` and the rate
  // is not 0, adds the increment and restarts the timer at `frame`.
  constexpr bool advance(std::int32_t frame) {
    if (timer.time_left(frame) != 0) {
      changed = 0;
      return false;
    }
    changed = rate_ != 0 ? 1 : 0;
    if (rate_ == 0) return false;
    timer = timer::CdTimer::started(frame, rate_);
    value_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(value_) + static_cast<std::uint32_t>(increment));
    return true;
  }

  constexpr std::int32_t value() const { return value_; }
  constexpr std::int32_t rate() const { return rate_; }

  friend constexpr bool operator==(const StageClass&, const StageClass&) = default;

  static constexpr std::string_view kSavedName = "StageClass";
  template <class V>
  void fields(V& v) {
    v.field("value", value_);
    v.field("changed", changed);
    v.field("timer", timer);
    v.field("rate", rate_);
    v.field("increment", increment);
  }
};

}  // namespace sim::stage
