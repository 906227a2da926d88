#pragma once

// A facing that turns over time: the facing turned toward (`current`), the
// one turned from (`prev`) and the turn's countdown.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sim::movement::facing_class {

struct FacingClass {
  std::optional<std::uint32_t> start_frame;
  std::uint16_t current = 0;
  std::uint16_t prev = 0;
  std::uint16_t duration_frames = 0;
  // Read as signed: 0 or less means the facing does not turn over time.
  std::uint16_t rot_per_frame = 0;

  // Starts a timed turn toward `value` from the facing reached at `frame`
  // (at once when rot_per_frame is 0 or less); answers whether the value
  // changed.
  bool set(std::uint16_t value, std::int32_t frame);
  // The facing the timed turn has reached at `frame`: `current` less the
  // part of the turn still to come.
  std::uint16_t reached(std::int32_t frame) const;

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

}  // namespace sim::movement::facing_class
