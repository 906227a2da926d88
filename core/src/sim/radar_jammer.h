#pragma once

// Radar jamming of an object.

namespace sim::radar_jammer {

struct RadarJamState {
  friend bool operator==(const RadarJamState&, const RadarJamState&) = default;
};

}  // namespace sim::radar_jammer
