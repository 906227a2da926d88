#pragma once

// Falling objects: parachutes and dropped bombs.

#include <cstdint>
#include <optional>

namespace sim::object_fall {

struct ObjectFallState {
  std::optional<std::uint64_t> parachute_animation;
  std::int32_t rate = 0;
  bool parachuted = false;
  bool falling = false;
  bool was_falling = false;
  bool dropped_as_bomb = false;

  // The stock fall-rate step.
  void advance_rate(std::int32_t a, std::int32_t b, std::int32_t e);

  friend bool operator==(const ObjectFallState&, const ObjectFallState&) = default;
};

}  // namespace sim::object_fall
