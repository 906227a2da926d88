#pragma once

// Tesla charging: the charger on a unit and the charge of a building.

#include <string_view>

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
  friend bool operator==(const BuildingCharge&, const BuildingCharge&) = default;

  static constexpr std::string_view kSavedName = "BuildingCharge";
  template <class V>
  void fields(V&) {}
};

}  // namespace sim::tesla_charging
