/*
 * Keeps three separate entry requests as saved flags, all clear at first. Setting one leaves the
 * others as they are, so several can be set together and code acting on them must choose an order.
 */
#pragma once

// Latches of entering buildings.

#include <string_view>

namespace sim::building_entry {

struct BuildingEntryLatches {
  bool should_enter_absorber = false;
  bool should_enter_occupiable = false;
  bool should_enter_nearest_occupiable = false;

  friend bool operator==(const BuildingEntryLatches&, const BuildingEntryLatches&) = default;

  static constexpr std::string_view kSavedName = "BuildingEntryLatches";
  template <class V>
  void fields(V& v) {
    v.field("should_enter_absorber", should_enter_absorber);
    v.field("should_enter_occupiable", should_enter_occupiable);
    v.field("should_enter_nearest_occupiable", should_enter_nearest_occupiable);
  }
};

}  // namespace sim::building_entry
