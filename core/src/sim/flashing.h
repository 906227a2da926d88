#pragma once

// The flash count of an object drawn lit while it runs.

#include <cstdint>

namespace sim::flashing {

struct Flashing {
  // The remaining flash frames.
  std::int32_t frames_ = 0;

  constexpr std::int32_t frames() const { return frames_; }
  // Lit on two frames out of every four while the count runs.
  constexpr bool flashed() const { return (frames_ & 2) != 0; }
  friend constexpr bool operator==(const Flashing&, const Flashing&) = default;
};

}  // namespace sim::flashing
