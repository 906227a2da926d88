#pragma once

// A building's animations and art state.

#include <string_view>

namespace sim::building_art {

struct BuildingArt {
  friend bool operator==(const BuildingArt&, const BuildingArt&) = default;

  static constexpr std::string_view kSavedName = "BuildingArt";
  template <class V>
  void fields(V&) {}
};

}  // namespace sim::building_art
