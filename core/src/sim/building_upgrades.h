#pragma once

// The upgrades installed on a building.

#include <array>
#include <cstdint>
#include <optional>

#include "sim/intern.h"

namespace sim::building_upgrades {

struct BuildingUpgrades {
  std::array<std::optional<intern::InternedId>, 3> types{};
  std::int8_t count = 0;
  friend bool operator==(const BuildingUpgrades&, const BuildingUpgrades&) = default;
};

}  // namespace sim::building_upgrades
