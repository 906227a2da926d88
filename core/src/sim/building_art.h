#pragma once

// A building's animations and art state.

namespace sim::building_art {

struct BuildingArt {
  friend bool operator==(const BuildingArt&, const BuildingArt&) = default;
};

}  // namespace sim::building_art
