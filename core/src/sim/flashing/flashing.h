#pragma once

// The flash count of an object drawn lit while it runs.

#include <cstdint>
#include <string_view>

namespace sim::flashing {

struct Flashing {
  // The remaining flash frames.
  std::int32_t frames_ = 0;

  constexpr std::int32_t frames() const { return frames_; }
  // Lit on two frames out of every four while the count runs.
  constexpr bool flashed() const { return (frames_ & 2) != 0; }
  friend constexpr bool operator==(const Flashing&, const Flashing&) = default;

  static constexpr std::string_view kSavedName = "Flashing";
  template <class V>
  void fields(V& v) {
    v.field("frames_", frames_);
  }
};

}  // namespace sim::flashing
