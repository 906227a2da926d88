#pragma once

// The records that art installation derives for the object types of a rule
// set, and the answers of its lookups into the installed art. The
// installation and the lookups are operations of the rule set.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/pal_file.h"
#include "rules/object_type/hidden_occupancy.h"

namespace rules::ruleset::assets {

// An offset in X, Y and Z.
using DockPad = std::array<std::int32_t, 3>;

// The most dock pads a building gets.
inline constexpr std::int32_t kMaxDockPads = 256;

// What installation stores for one object type.
struct ObjectArtFacts {
  bool silo_damage = false;
  bool can_be_hidden = true;
  // Buildings only.
  std::optional<object_type::BuildingHiddenOccupancyProfile> hidden_occupancy;
  std::vector<DockPad> dock_pads;
  bool base_reservation_eligible = false;
  std::optional<std::int32_t> ai_base_spacing;
  friend bool operator==(const ObjectArtFacts&, const ObjectArtFacts&) = default;
};

// Leptons per unit of an art entry's `Height`, and the answers without art.
inline constexpr std::int32_t kLeptonsPerArtHeight = 104;
inline constexpr std::int32_t kDefaultArtHeightLeptons = 208;
inline constexpr std::int32_t kDefaultLaunchHeight = 2;

// A building's foundation in cells and its art height in leptons.
struct BuildingDimensions {
  std::uint16_t width = 1;
  std::uint16_t height = 1;
  std::int32_t height_leptons = kDefaultArtHeightLeptons;
  friend bool operator==(const BuildingDimensions&, const BuildingDimensions&) = default;
};

struct LoadedPalette {
  std::string name;
  ::assets::pal_file::Palette palette;
  friend bool operator==(const LoadedPalette&, const LoadedPalette&) = default;
};

// The first `docks` pads (clamped to 0 to 256): the art's offsets in order,
// then zero pads until there are enough.
std::vector<DockPad> dock_pads_of(const std::vector<DockPad>& offsets, std::int32_t docks);

}  // namespace rules::ruleset::assets
