#pragma once

// The facts a house tracks about each of its objects.

#include <cstdint>
#include <optional>

namespace sim::house_tracking {

struct ForceValueFacts {
  friend bool operator==(const ForceValueFacts&, const ForceValueFacts&) = default;
};

struct FactorySlot {
  friend bool operator==(const FactorySlot&, const FactorySlot&) = default;
};

struct TrackingFacts {
  bool dont_score = false;
  bool insignificant = false;
  bool unit_like_building = false;
  bool naval_combatant = false;
  bool resource_gatherer = false;
  bool resource_destination = false;
  bool war_factory = false;
  std::optional<ForceValueFacts> force_value;
  std::optional<FactorySlot> factory;
  std::int32_t storage_capacity = 0;
  bool keep_alive = false;
  friend bool operator==(const TrackingFacts&, const TrackingFacts&) = default;
};

struct InfantryTrackingLatches {
  bool counted_infantry_total = false;
  bool skip_infantry_total_on_add = false;
  friend bool operator==(const InfantryTrackingLatches&, const InfantryTrackingLatches&) = default;
};

struct HeliosPlacement {
  bool placed = false;
  friend bool operator==(const HeliosPlacement&, const HeliosPlacement&) = default;
};

}  // namespace sim::house_tracking
