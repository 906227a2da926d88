/*
 * Reads the scalar combat damage settings from one INI section into a fresh set of defaults. Every
 * read passes the member's current value as its fallback, so a missing key leaves the default in
 * place. Some keys go through the extension switch, which governs how they are read. The name
 * members and the ammo crate and tiberium explosion damages are not touched here and keep their
 * initial values.
 */
#include "rules/combat_damage.h"

#include <algorithm>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"

namespace rules::combat_damage {

CombatDamageDefaults CombatDamageDefaults::from_ini_section(const ini_parser::IniSection& section) {
  CombatDamageDefaults d;
  d.max_damage = section.read_int("MaxDamage", d.max_damage);
  d.collapse_chance = section.read_int("CollapseChance", d.collapse_chance);
  d.terrain_deformation = section.read_bool("TerrainDeformation", d.terrain_deformation);
  // Clamped to the range of a signed byte, so 200 becomes 127 and -300 becomes -128.
  d.deform_lowest_level = std::clamp(section.read_int("DeformLowestLevel", d.deform_lowest_level), -128, 127);
  // Wraps a plain boolean read in the Helios switch, so the four AutoDeath keys below are all read
  // under the same rule.
  auto helios_bool = [&](std::string_view key, bool fallback) {
    return onyx_switch::helios_read([&] { return section.read_bool(key, fallback); });
  };
  // The only AutoDeath setting of the four that starts out true.
  d.auto_death_allow_limboed = helios_bool("AutoDeath.AllowLimboed", d.auto_death_allow_limboed);
  d.auto_death_technos_exist_allow_limboed =
      helios_bool("AutoDeath.TechnosExist.AllowLimboed", d.auto_death_technos_exist_allow_limboed);
  d.auto_death_technos_dont_exist_allow_limboed =
      helios_bool("AutoDeath.TechnosDontExist.AllowLimboed", d.auto_death_technos_dont_exist_allow_limboed);
  d.auto_death_on_owner_change_ignore_revert_on_exit =
      helios_bool("AutoDeath.OnOwnerChange.IgnoreRevertOnExit", d.auto_death_on_owner_change_ignore_revert_on_exit);
  d.railgun_damage_radius = section.read_int("RailgunDamageRadius", d.railgun_damage_radius);
  d.ballistic_scatter = section.read_range("BallisticScatter", d.ballistic_scatter);
  d.crush = section.read_range("Crush", d.crush);
  d.fire_supress = section.read_range("FireSupress", d.fire_supress);
  d.incoming = section.read_speed("Incoming", d.incoming);
  d.open_topped_warp_distance = section.read_int("OpenToppedWarpDistance", d.open_topped_warp_distance);
  // The default is held as raw float bits, 0x3F800000, which is 1.0.
  d.falling_damage_multiplier = section.read_double_to_float("FallingDamageMultiplier", d.falling_damage_multiplier);
  d.current_strength_damage = section.read_bool("CurrentStrengthDamage", d.current_strength_damage);
  // An Onyx key: read only the Onyx way, false otherwise.
  if (onyx_switch::onyx_way()) {
    // Outside the Onyx way the key isn't looked at, even when the section has it.
    d.tiberium_explosive =
        onyx_switch::onyx_read([&] { return section.read_bool("TiberiumExplosive", d.tiberium_explosive); });
  }
  d.ivan_damage = section.read_int("IvanDamage", d.ivan_damage);
  d.ivan_timed_delay = section.read_int("IvanTimedDelay", d.ivan_timed_delay);
  d.ivan_icon_flicker_rate = section.read_int("IvanIconFlickerRate", d.ivan_icon_flicker_rate);
  d.can_detonate_time_bomb = section.read_bool("CanDetonateTimeBomb", d.can_detonate_time_bomb);
  d.can_detonate_death_bomb = section.read_bool("CanDetonateDeathBomb", d.can_detonate_death_bomb);
  return d;
}

}  // namespace rules::combat_damage
