/*
 * Keeps the saved state of a falling object, whose signed rate advance_rate lowers on each call,
 * down to a limit chosen by the parachuted flag.
 */
#pragma once

// Falling objects: parachutes and dropped bombs.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sim::object_fall {

struct ObjectFallState {
  std::optional<std::uint64_t> parachute_animation;
  // Without a parachute or the extension, 5 - 1.4 truncates to 3 but 0 - 1.4 to -1, as truncation
  // goes toward zero.
  std::int32_t rate = 0;
  bool parachuted = false;
  bool falling = false;
  bool was_falling = false;
  bool dropped_as_bomb = false;

  // The stock fall-rate step.
  void advance_rate(std::int32_t a, std::int32_t b, std::int32_t e);

  friend bool operator==(const ObjectFallState&, const ObjectFallState&) = default;

  static constexpr std::string_view kSavedName = "ObjectFallState";
  template <class V>
  void fields(V& v) {
    v.field("rate", rate);
    v.field("parachuted", parachuted);
    v.field("parachute_animation", parachute_animation);
    v.field("falling", falling);
    v.field("was_falling", was_falling);
    v.field("dropped_as_bomb", dropped_as_bomb);
  }
};

}  // namespace sim::object_fall
