#pragma once

// Whether a building is online.

#include <cstdint>

namespace sim::building_power {

// 0 offline; 1 online; 2 offline since placement.
enum class OnlineLatch : std::uint8_t { Offline = 0, Online = 1, OfflineSincePlacement = 2 };

struct BuildingOnline {
  OnlineLatch online = OnlineLatch::Online;
  bool toggle_power_has_power = true;
  friend bool operator==(const BuildingOnline&, const BuildingOnline&) = default;
};

}  // namespace sim::building_power
