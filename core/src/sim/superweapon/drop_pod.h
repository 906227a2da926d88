#pragma once

// A drop pod's flight.

#include <array>
#include <cstdint>
#include <optional>

namespace sim::superweapon::drop_pod {

struct DropPodFlight {
  std::optional<std::array<std::int32_t, 3>> destination;
  bool out_of_map = false;
  friend bool operator==(const DropPodFlight&, const DropPodFlight&) = default;
};

}  // namespace sim::superweapon::drop_pod
