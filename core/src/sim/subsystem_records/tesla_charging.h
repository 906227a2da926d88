#pragma once

// Tesla charging: the charger on a unit and the charge of a building.

#include <cstdint>
#include <string_view>
#include <vector>

namespace sim::tesla_charging {

struct TeslaCharger {
  bool active = false;
  friend bool operator==(const TeslaCharger&, const TeslaCharger&) = default;

  static constexpr std::string_view kSavedName = "TeslaCharger";
  template <class V>
  void fields(V& v) {
    v.field("active", active);
  }
};

struct BuildingCharge {
  // The units charging the building; one that charges again moves to the
  // end.
  std::vector<std::uint64_t> chargers;
  bool overpowered = false;
  friend bool operator==(const BuildingCharge&, const BuildingCharge&) = default;

  static constexpr std::string_view kSavedName = "BuildingCharge";
  template <class V>
  void fields(V& v) {
    v.field("chargers", chargers);
    v.field("overpowered", overpowered);
  }
};

}  // namespace sim::tesla_charging
