#pragma once

// Latches of entering buildings.

namespace sim::building_entry {

struct BuildingEntryLatches {
  friend bool operator==(const BuildingEntryLatches&, const BuildingEntryLatches&) = default;
};

}  // namespace sim::building_entry
