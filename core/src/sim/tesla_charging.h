#pragma once

// Tesla charging: the charger on a unit and the charge of a building.

namespace sim::tesla_charging {

struct TeslaCharger {
  bool active = false;
  friend bool operator==(const TeslaCharger&, const TeslaCharger&) = default;
};

struct BuildingCharge {
  friend bool operator==(const BuildingCharge&, const BuildingCharge&) = default;
};

}  // namespace sim::tesla_charging
