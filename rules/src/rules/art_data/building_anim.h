#pragma once

// A building's animations as its art section lays them out: the power-up,
// active, production, special, super-weapon, idle and low-power slots with
// their damaged and garrisoned variants, the power flags of each slot, and
// the turret animation.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/building_upgrade.h"
#include "util/state_hasher.h"

namespace rules::ini_parser {
class IniFile;
class IniSection;
}  // namespace rules::ini_parser

namespace rules::art_data {

inline constexpr std::size_t kBuildingAnimSlots = 21;
inline constexpr std::uint8_t kTurretAnimSlot = 9;

enum class BuildingAnimRole : std::uint8_t { Active = 0, Idle = 1, Super = 2, Other = 3, Production = 4 };

// One animation image with its loop; `rate` in milliseconds per frame.
struct BuildingAnimVariantConfig {
  std::string image;
  std::uint16_t loop_start = 0;
  std::uint16_t loop_end = 0;
  std::int32_t loop_count = 0;
  std::uint16_t rate = 67;
  std::uint16_t start = 0;
  bool ping_pong = false;
  friend bool operator==(const BuildingAnimVariantConfig&, const BuildingAnimVariantConfig&) = default;
};

struct BuildingAnimConfig {
  std::uint8_t slot = 0;
  std::string image;
  std::optional<BuildingAnimVariantConfig> damaged;
  std::optional<BuildingAnimVariantConfig> garrisoned;
  BuildingAnimRole role = BuildingAnimRole::Other;
  bool primary = false;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z_adjust = 0;
  std::int32_t y_sort = 0;
  std::uint16_t loop_start = 0;
  std::uint16_t loop_end = 0;
  std::int32_t loop_count = 0;
  std::uint16_t rate = 67;
  std::uint16_t start = 0;
  bool ping_pong = false;
  friend bool operator==(const BuildingAnimConfig&, const BuildingAnimConfig&) = default;
};

struct BuildingAnimPowerFlags {
  bool powered = true;
  bool powered_light = false;
  bool powered_effect = false;
  bool powered_special = false;
  friend bool operator==(const BuildingAnimPowerFlags&, const BuildingAnimPowerFlags&) = default;
};
using BuildingAnimPowerTable = std::array<BuildingAnimPowerFlags, kBuildingAnimSlots>;

// The three power-up slots first, then every named animation in slot-table
// order.
std::vector<BuildingAnimConfig> read_building_anims(const ini_parser::IniSection& section,
                                                    const ini_parser::IniFile& art);
// The power keys of the active, special, super, idle and low-power slots.
void read_building_anim_power(const ini_parser::IniSection& section, BuildingAnimPowerTable& flags);
// The loop keys of the art section of that name (defaults without one).
BuildingAnimVariantConfig parse_building_anim_variant(std::string_view name, const ini_parser::IniFile& art);
// A power-up slot's configuration; its LocZZ gives `y_sort` and its YSort
// gives `z_adjust`, crosswise to the other slots.
BuildingAnimConfig power_up_config(std::uint8_t slot, const building_upgrade::BuildingPowerUpArt& power_up,
                                   const ini_parser::IniFile& art);

// The turret keys of a building type.
struct BuildingTurretAnimKeys {
  std::optional<std::string> turret_anim;
  std::optional<std::string> turret_anim_damaged;
  bool turret_anim_is_voxel = false;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z_adjust = 0;
  std::int32_t y_sort = 0;
};
// Slot 9 for a type with a `TurretAnim` (the loops take their defaults).
BuildingAnimConfig building_turret_anim_config(const BuildingTurretAnimKeys& keys);
// The same for a sprite turret; none for a voxel turret or without one.
std::optional<BuildingAnimConfig> shp_turret_anim_config(const BuildingTurretAnimKeys& keys);

// Folds the configurations in the given order.
void hash_slice(util::state_hasher::StateHasher& hasher, std::span<const BuildingAnimConfig> configs);

}  // namespace rules::art_data
