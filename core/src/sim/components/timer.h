#pragma once

// The retail engine's countdown timer: a start frame and a duration, from
// which the frames left at any frame follow. Arithmetic wraps at 32 bits.

#include <cstdint>
#include <string>
#include <string_view>
#include "util/wrapping.h"

namespace sim::timer {

class CdTimer {
 public:
  static constexpr std::int32_t kStopped = -1;

  // -1 means stopped.
  std::int32_t start_frame = kStopped;
  std::int32_t duration = 0;

  // A timer started at `frame` for `frames` frames.
  static constexpr CdTimer started(std::int32_t frame, std::int32_t frames) { return CdTimer{frame, frames}; }

  // The whole duration while stopped; otherwise duration - (frame - start),
  // or 0 once that is no longer above 0. A start after `frame` leaves more
  // than the duration.
  constexpr std::int32_t time_left(std::int32_t frame) const {
    if (start_frame == kStopped) return duration;
    const std::int32_t elapsed = util::wrapping::sub(frame, start_frame);
    const std::int32_t left = util::wrapping::sub(duration, elapsed);
    return left > 0 ? left : 0;
  }
  constexpr bool has_run_out(std::int32_t frame) const { return time_left(frame) == 0; }

  // "CdTimer { start_frame: 100, duration: 15 }"
  std::string debug() const;

  friend constexpr bool operator==(const CdTimer&, const CdTimer&) = default;

  static constexpr std::string_view kSavedName = "CdTimer";
  static constexpr bool kJsonSkipUnknownKeys = true;
  template <class V>
  void fields(V& v) {
    v.field("start_frame", start_frame);
    v.field("duration", duration);
  }

 private:
};

}  // namespace sim::timer
