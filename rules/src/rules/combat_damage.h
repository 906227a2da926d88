#pragma once

// The scalar values of [CombatDamage] and the names of its warheads,
// weapon, animations and particle systems, which are filled in when the
// rule set is projected.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/native_x87.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::combat_damage {

struct CombatDamageDefaults {
  // Names, left empty by the reader.
  std::vector<std::string> splash_list;
  std::optional<std::string> death_weapon;
  std::optional<std::string> flame_damage_warhead;
  std::optional<std::string> flame_damage2_warhead;
  std::optional<std::string> drain_animation_type;
  std::optional<std::string> ivan_warhead;
  std::optional<std::string> default_large_grey_smoke_system;
  std::optional<std::string> default_small_grey_smoke_system;
  std::optional<std::string> default_spark_system;
  std::optional<std::string> default_large_red_smoke_system;
  std::optional<std::string> default_small_red_smoke_system;
  std::optional<std::string> default_debris_smoke_system;
  std::optional<std::string> default_fire_stream_system;
  std::optional<std::string> default_test_particle_system;
  std::optional<std::string> default_repair_particle_system;

  // Replaced by the projected "AmmoCrateDamage" and "TiberiumExplosionDamage".
  std::int32_t ammo_crate_damage = 100;
  std::int32_t tiberium_explosion_damage = 100;

  std::int32_t max_damage = 1000;
  std::int32_t collapse_chance = 100;
  std::int32_t deform_lowest_level = -4;  // -128 to 127
  std::int32_t railgun_damage_radius = 128;
  // Leptons.
  std::int32_t ballistic_scatter = 256;
  std::int32_t crush = 384;
  std::int32_t fire_supress = 256;
  std::int32_t incoming = 0;
  std::int32_t open_topped_warp_distance = 5;
  util::native_x87::NativeF32Bits falling_damage_multiplier = util::native_x87::NativeF32Bits::from_bits(0x3F800000u);
  std::int32_t ivan_damage = 100;
  std::int32_t ivan_timed_delay = 450;
  std::int32_t ivan_icon_flicker_rate = 8;
  bool terrain_deformation = false;
  bool auto_death_allow_limboed = true;
  bool auto_death_technos_exist_allow_limboed = false;
  bool auto_death_technos_dont_exist_allow_limboed = false;
  bool auto_death_on_owner_change_ignore_revert_on_exit = false;
  bool current_strength_damage = true;
  bool tiberium_explosive = false;
  bool can_detonate_time_bomb = false;
  bool can_detonate_death_bomb = false;

  // Reads the scalar keys of [CombatDamage] over the defaults above; an
  // empty section gives the defaults.
  static CombatDamageDefaults from_ini_section(const ini_parser::IniSection& section);

  // The two fire warheads, none until the type references fill them.
  const std::optional<std::string>& flame_damage() const { return flame_damage_warhead; }
  const std::optional<std::string>& flame_damage2() const { return flame_damage2_warhead; }

  friend bool operator==(const CombatDamageDefaults&, const CombatDamageDefaults&) = default;
};

}  // namespace rules::combat_damage
