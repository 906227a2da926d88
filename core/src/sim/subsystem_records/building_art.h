/*
 * Remembers the tint inputs last sampled for a building, so that a later sample can be compared
 * with them as a whole. Equality and the save walk both go down through the nested sample.
 */
#pragma once

// A building's animations and art state.

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/superweapon/airstrike_tint.h"
#include "sim/superweapon/invulnerability.h"

namespace sim::building_art {

// The tint state the presentation last sampled for a building.
struct BuildingTintSample {
  std::uint32_t frame = 0;
  bool flashed = false;
  std::optional<superweapon::invulnerability::InvulnerabilityState> invulnerability;
  // Holds a value even while airstrike_active is false, and equality still compares it then.
  superweapon::airstrike_tint::AirstrikeTintState airstrike;
  bool airstrike_active = false;
  friend bool operator==(const BuildingTintSample&, const BuildingTintSample&) = default;

  static constexpr std::string_view kSavedName = "BuildingTintSample";
  template <class V>
  void fields(V& v) {
    v.field("frame", frame);
    v.field("flashed", flashed);
    v.field("invulnerability", invulnerability);
    v.field("airstrike", airstrike);
    v.field("airstrike_active", airstrike_active);
  }
};

struct BuildingArt {
  // Empty differs from a default sample: a building never sampled is unequal to one sampled at
  // frame 0 with nothing active.
  std::optional<BuildingTintSample> tint_sample;
  friend bool operator==(const BuildingArt&, const BuildingArt&) = default;

  static constexpr std::string_view kSavedName = "BuildingArt";
  template <class V>
  void fields(V& v) {
    v.field("tint_sample", tint_sample);
  }
};

}  // namespace sim::building_art
