#pragma once

// Radar jamming of an object.

#include <string_view>

namespace sim::radar_jammer {

struct RadarJamState {
  friend bool operator==(const RadarJamState&, const RadarJamState&) = default;

  static constexpr std::string_view kSavedName = "RadarJamState";
  template <class V>
  void fields(V&) {}
};

}  // namespace sim::radar_jammer
