#pragma once

// A facing that turns over time: the facing turned toward (`current`), the
// one turned from (`prev`) and the turn's countdown. Nothing advances it; each
// reading names its frame.

#include <cstdint>
#include <optional>
#include <string_view>

#include "util/state_hasher.h"

namespace sim::movement::facing_class {

// Direction codes of rotation_direction_at.
inline constexpr std::uint8_t kTurningUp = 0;
inline constexpr std::uint8_t kTurningDown = 1;
inline constexpr std::uint8_t kNotTurning = 2;

// The countdown's stopped marker: the whole duration is left at every frame.
inline constexpr std::uint32_t kStoppedStart = 0xFFFFFFFFu;

struct FacingClass {
  std::optional<std::uint32_t> start_frame;
  std::uint16_t current = 0;
  std::uint16_t prev = 0;
  std::uint16_t duration_frames = 0;
  // Read as signed: 0 or less means the facing does not turn over time.
  std::uint16_t rot_per_frame = 0;

  // Starts a timed turn toward `value` from the facing reached at `frame`
  // (at once when rot_per_frame is 0 or less); answers whether the value
  // differed from the target `current`.
  bool set(std::uint16_t value, std::int32_t frame);
  // Puts the facing at `value` at once and ends any running turn; answers
  // whether the facing read at `frame` differed from it.
  bool snap(std::uint16_t value, std::int32_t frame);
  // The facing the timed turn has reached at `frame`: `current` less the
  // part of the turn still to come, in whole steps.
  std::uint16_t reached(std::int32_t frame) const;
  // kTurningUp, kTurningDown or kNotTurning at `frame`; a half turn runs
  // toward smaller values.
  std::uint8_t rotation_direction_at(std::int32_t frame) const;
  // Frames left of the running turn at `frame` (wrapping in 32 bits).
  std::uint32_t time_left(std::int32_t frame) const;
  // Whether every reading at `frame` gives `current`.
  bool resting_at(std::int32_t frame) const;

  // current, prev, a 64-bit 1 or 0 for the start frame's presence and the
  // start frame when present, duration_frames, rot_per_frame.
  void fold_hash(util::state_hasher::StateHasher& h) const;

  friend bool operator==(const FacingClass&, const FacingClass&) = default;

  static constexpr std::string_view kSavedName = "FacingClass";
  template <class V>
  void fields(V& v) {
    v.field("current", current);
    v.field("prev", prev);
    v.field("start_frame", start_frame);
    v.field("duration_frames", duration_frames);
    v.field("rot_per_frame", rot_per_frame);
  }
};

// A byte 0 when absent, else a byte 1 and the facing.
void fold_optional(util::state_hasher::StateHasher& h, const std::optional<FacingClass>& facing);

}  // namespace sim::movement::facing_class
