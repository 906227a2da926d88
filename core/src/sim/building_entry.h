/*
 * An empty record: any two values compare equal, and fields hands its visitor nothing.
 */
#pragma once

// Latches of entering buildings.

#include <string_view>

namespace sim::building_entry {

struct BuildingEntryLatches {
  friend bool operator==(const BuildingEntryLatches&, const BuildingEntryLatches&) = default;

  static constexpr std::string_view kSavedName = "BuildingEntryLatches";
  template <class V>
  void fields(V&) {}
};

}  // namespace sim::building_entry
