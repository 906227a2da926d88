#pragma once

// A building's animations and art state.

#include <cstdint>
#include <optional>

#include "sim/superweapon/airstrike_tint.h"
#include "sim/superweapon/invulnerability.h"

namespace sim::building_art {

// The tint state the presentation last sampled for a building.
struct BuildingTintSample {
  std::uint32_t frame = 0;
  bool flashed = false;
  std::optional<superweapon::invulnerability::InvulnerabilityState> invulnerability;
  superweapon::airstrike_tint::AirstrikeTintState airstrike;
  bool airstrike_active = false;
  friend bool operator==(const BuildingTintSample&, const BuildingTintSample&) = default;
};

struct BuildingArt {
  std::optional<BuildingTintSample> tint_sample;
  friend bool operator==(const BuildingArt&, const BuildingArt&) = default;
};

}  // namespace sim::building_art
