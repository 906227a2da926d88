#pragma once

// The combat, turret, ammunition and immunity keys of an object type.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "rules/object_type/ownership.h"
#include "util/native_x87.h"

namespace rules::object_type {

// VHPScan= (one byte).
enum class VhpScan : std::uint8_t { None, Normal, Strong };

using Coord3 = std::array<std::int32_t, 3>;

// The most spawns and slaves a type commands.
inline constexpr std::int32_t kMaxSpawnsOrSlaves = 128;

struct ObjectCombatKeys {
  // BurstDelay0 to BurstDelay3 (vehicles only).
  std::array<std::int32_t, 4> burst_delay{-1, -1, -1, -1};
  std::int32_t sight = 0;

  // Turret and fire.
  bool manual_reload = false;
  bool turret_spins = false;
  bool tilt_crash_jumpjet = false;
  bool turret = false;
  std::int32_t rot = 0;
  std::optional<std::string> turret_anim;          // upper case
  std::optional<std::string> turret_anim_damaged;  // upper case; TurretAnim when absent
  bool turret_anim_is_voxel = false;
  std::int32_t turret_anim_x = 0;
  std::int32_t turret_anim_y = 0;
  std::int32_t turret_anim_z_adjust = 0;
  std::int32_t turret_anim_y_sort = 0;
  bool barrel_anim_is_voxel = false;
  Coord3 voxel_barrel_offset_to_pitch_pivot_point{};
  Coord3 voxel_barrel_offset_to_rotate_pivot_point{};
  Coord3 voxel_barrel_offset_to_building_pivot_point{};
  // In 1/256 leptons; present exactly when the section has the key.
  std::optional<std::int32_t> guard_range;
  std::optional<std::int32_t> air_range_bonus;
  bool opportunity_fire = false;
  bool can_retaliate = true;
  bool no_manual_fire = false;
  bool immune_to_abduction = false;
  bool ignores_firestorm = false;
  bool passengers_by_size = true;
  bool saboteur = false;
  std::optional<bool> keep_alive;
  bool can_approach_target = true;
  bool can_recalc_approach_target = true;
  bool can_passive_aquire = true;
  bool spray_attack = false;
  bool distributed_fire = false;
  VhpScan vhp_scan = VhpScan::None;
  bool explodes = false;
  bool self_healing = false;
  util::native_x87::NativeF32Bits death_weapon_damage_modifier = kSingleOne;

  // Ammunition, spawns, slaves and harvesting.
  std::int32_t ammo = -1;  // -1: unlimited
  std::int32_t initial_ammo = -1;
  std::int32_t reload = 0;
  std::int32_t empty_reload = -1;
  std::int32_t reload_increment = 0;
  bool damage_reduces_readiness = false;
  util::native_x87::NativeF32Bits readiness_reduction_multiplier = util::native_x87::NativeF32Bits::from_bits(0);
  std::int32_t spawns_number = 0;  // at most 128
  std::int32_t spawn_regen_rate = 0;
  std::int32_t spawn_reload_rate = 0;
  bool missile_spawn = false;
  // The type id followed by "WO" when NoSpawnAlt is set.
  std::optional<std::string> no_spawn_alt;
  std::int32_t slaves_number = 0;  // at most 128
  std::int32_t slave_regen_rate = 0;
  std::int32_t slave_reload_rate = 0;
  bool slaved = false;
  bool fearless = false;
  bool fraidycat = false;
  std::int32_t harvest_rate = 1;
  bool resource_gatherer = false;
  bool resource_destination = false;
  bool ore_purifier = false;

  // Immunities.
  bool immune_to_radiation = false;
  bool damage_self = false;
  bool immune = false;
  bool type_immune = false;
  bool immune_to_psionics = false;
  bool warpable = true;
  bool bombable = true;
  std::int32_t bomb_sight = 0;
  std::int32_t mind_control_ring_offset = 140;
  bool immune_to_psionic_weapons = false;
  bool immune_to_poison = false;
  bool powered_unit = false;
  // A direction in 256 steps: DeployFacing clamped to 0 to 7, times 32.
  std::uint8_t deploy_facing = 128;
  bool ivan = false;  // infantry only
};

}  // namespace rules::object_type
