// The timed facing's turn start.

#include "sim/movement/facing_class.h"

#include <cstdlib>

#include "sim/timer.h"

namespace sim::movement::facing_class {

// A turn of 16384 at 1000 per frame is 16 steps of 1024, so with 6 frames left the answer is 6144
// short of `current`.
std::uint16_t FacingClass::reached(std::int32_t frame) const {
  const auto rot = static_cast<std::int16_t>(rot_per_frame);
  if (rot <= 0 || !start_frame) return current;
  const std::int32_t remaining =
      timer::CdTimer::started(static_cast<std::int32_t>(*start_frame), duration_frames).time_left(frame);
  // The signed 16-bit difference takes the shorter way round: from 65000 to 500 it is +1036.
  const auto diff = static_cast<std::int16_t>(static_cast<std::uint16_t>(current - prev));
  const std::int32_t magnitude = std::abs(static_cast<std::int32_t>(diff));
  // A difference smaller than one frame's rotation would give zero steps and a division by zero
  // below.
  if (remaining == 0 || magnitude < rot) return current;
  const std::int32_t per_step = diff / (magnitude / rot);
  const auto back = static_cast<std::uint32_t>(per_step) * static_cast<std::uint32_t>(remaining);
  return static_cast<std::uint16_t>(current - back);
}

bool FacingClass::set(std::uint16_t value, std::int32_t frame) {
  if (value == current) return false;
  const auto rot = static_cast<std::int16_t>(rot_per_frame);
  if (rot <= 0) {
    prev = current;
    current = value;
    return true;
  }
  // Must run before `prev` and `current` change, so that a turn interrupted midway goes on from
  // the facing already reached.
  const std::uint16_t from = reached(frame);
  prev = from;
  current = value;
  const auto turn = static_cast<std::int16_t>(static_cast<std::uint16_t>(value - from));
  duration_frames = static_cast<std::uint16_t>(std::abs(static_cast<std::int32_t>(turn)) / rot);
  start_frame = static_cast<std::uint32_t>(frame);
  return true;
}

}  // namespace sim::movement::facing_class
