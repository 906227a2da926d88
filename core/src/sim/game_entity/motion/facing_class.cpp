// The timed facing: readings, turns, snaps and its hash fold.

#include "sim/game_entity/motion/facing_class.h"

#include <cstdlib>

namespace sim::movement::facing_class {
namespace {

// The signed reading makes 0x8000 and above negative, thus instant. Callers test this first, which
// keeps a zero rate out of the divisions below.
bool instant(std::uint16_t rot) { return static_cast<std::int16_t>(rot) < 1; }

// Wraps to the short way round: from 65000 to 100 gives 636, not −64900. A half turn gives −32768.
std::int16_t signed_diff(std::uint16_t to, std::uint16_t from) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(to - from));
}

}  // namespace

std::uint32_t FacingClass::time_left(std::int32_t frame) const {
  if (!start_frame) return 0;
  if (*start_frame == kStoppedStart) return duration_frames;
  // Subtracting unsigned lets the frame counter wrap. A frame before the start gives a negative
  // elapsed time, hence more than the duration left.
  const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(frame) - *start_frame);
  if (static_cast<std::int32_t>(duration_frames) <= elapsed) return 0;
  return static_cast<std::uint32_t>(duration_frames) - static_cast<std::uint32_t>(elapsed);
}

bool FacingClass::resting_at(std::int32_t frame) const { return instant(rot_per_frame) || time_left(frame) == 0; }

std::uint16_t FacingClass::reached(std::int32_t frame) const {
  if (resting_at(frame)) return current;
  const std::uint32_t left = time_left(frame);
  const std::int16_t diff = signed_diff(current, prev);
  const auto magnitude = static_cast<std::uint32_t>(std::abs(static_cast<std::int32_t>(diff)));
  // Without this a turn shorter than one frame's rate would make `steps` 0 and divide by zero.
  if (rot_per_frame > magnitude) return current;
  const auto steps = static_cast<std::int32_t>(magnitude / rot_per_frame);
  // From 0 to 1000 at rate 300: 3 steps of 333, so with 1 frame left the facing is 667.
  const std::int32_t step = diff / steps;
  return static_cast<std::uint16_t>(current - static_cast<std::uint32_t>(step) * left);
}

bool FacingClass::set(std::uint16_t value, std::int32_t frame) {
  if (value == current) return false;
  if (instant(rot_per_frame)) {
    prev = current;
    current = value;
    return true;
  }
  // Read before `prev` and `current` change, so a turn begun mid-turn starts where the facing
  // stands.
  const std::uint16_t from = reached(frame);
  prev = from;
  current = value;
  const std::int16_t turn = signed_diff(value, from);
  // Rounds down: a turn smaller than the rate lasts 0 frames and rests at once.
  duration_frames =
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(std::abs(static_cast<std::int32_t>(turn))) / rot_per_frame);
  start_frame = static_cast<std::uint32_t>(frame);
  return true;
}

bool FacingClass::snap(std::uint16_t value, std::int32_t frame) {
  const std::uint16_t now = reached(frame);
  const bool differed = now != value;
  if (differed) {
    current = value;
    prev = value;
  }
  start_frame = static_cast<std::uint32_t>(frame);
  duration_frames = 0;
  return differed;
}

std::uint8_t FacingClass::rotation_direction_at(std::int32_t frame) const {
  if (resting_at(frame)) return kNotTurning;
  // Measured from `prev`, not the facing reached, so the direction holds for the whole turn.
  const std::int16_t diff = signed_diff(current, prev);
  if (diff > 0) return kTurningUp;
  return diff == 0 ? kNotTurning : kTurningDown;
}

void FacingClass::fold_hash(util::state_hasher::StateHasher& h) const {
  h.write_u16(current);
  h.write_u16(prev);
  h.write_u64(start_frame ? 1 : 0);
  if (start_frame) h.write_u32(*start_frame);
  h.write_u16(duration_frames);
  h.write_u16(rot_per_frame);
}

void fold_optional(util::state_hasher::StateHasher& h, const std::optional<FacingClass>& facing) {
  if (!facing) {
    h.write_u8(0);
    return;
  }
  h.write_u8(1);
  facing->fold_hash(h);
}

}  // namespace sim::movement::facing_class
