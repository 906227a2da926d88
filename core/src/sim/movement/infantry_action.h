#pragma once

// An infantry's sub-cell spot.

#include <cstdint>

namespace sim::movement::infantry_action {

struct InfantrySpot {
  bool held = false;
  std::uint8_t spot = 2;
  friend bool operator==(const InfantrySpot&, const InfantrySpot&) = default;
};

}  // namespace sim::movement::infantry_action
