/*
 * Holds an optional animation name and the delay between spawns, 3 unless set, and lists both to a
 * visitor for the saved form.
 */
#pragma once

// An aircraft's trailer animation.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rules::aircraft_trailer {

struct AircraftTrailer {
  std::optional<std::string> animation;
  std::int32_t spawn_delay = 3;

  // The view points into the animation string, so it is valid until that member changes or goes
  // away.
  std::optional<std::string_view> animation_name() const {
    return animation ? std::optional<std::string_view>(*animation) : std::nullopt;
  }
  std::int32_t spawn_delay_frames() const { return spawn_delay; }

  static constexpr std::string_view kSavedName = "AircraftTrailer";
  template <class V>
  void fields(V& v) {
    v.field("animation", animation);
    v.field("spawn_delay", spawn_delay);
  }
  friend bool operator==(const AircraftTrailer&, const AircraftTrailer&) = default;
};

}  // namespace rules::aircraft_trailer
