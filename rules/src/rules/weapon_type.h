#pragma once

// One weapon's rules record: firing rate and count, report sounds, range
// limits, the special firing flags and the values the rules passes read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/native_processing/processed_type/read_states.h"
#include "rules/onyx_mouse_cursor.h"
#include "rules/onyx_weapon.h"
#include "rules/ruleset/handles.h"

namespace rules::weapon_type {

struct WeaponType {
  std::string name;

  // Read from the weapon's section, in read order; ranges in leptons.
  std::optional<std::string> rad_type;
  std::int32_t rof = 0;
  std::vector<std::string> report;  // never holds an empty name
  std::int32_t burst = 1;
  std::int32_t ammo = 1;
  std::optional<bool> apply_damage;
  std::int32_t projectile_range = 100000;
  bool reveal_on_fire = true;
  bool terrain_fire = false;
  bool disguise_fire_only = false;
  bool sabotage_cursor = false;
  bool mig_attack_cursor = false;
  std::int32_t ambient_damage = 0;
  std::int32_t disguise_fake_blink_time = 0;
  std::int32_t minimum_range = 0;
  std::int32_t laser_duration = 10;  // the low byte of the value read, sign-extended
  std::int32_t rad_level = 0;
  ini_value::Rgb laser_inner_color;
  ini_value::Rgb laser_outer_color;
  ini_value::Rgb laser_outer_spread;
  bool use_fire_particles = false;
  bool use_spark_particles = false;
  bool omni_fire = false;
  bool distributed_weapon_fire = false;
  bool is_railgun = false;
  bool lobber = false;
  bool bright = false;
  bool is_sonic = false;
  bool spawner = false;
  bool limbo_launch = false;
  bool decloak_to_fire = true;
  bool cell_rangefinding = false;
  bool fire_once = false;
  bool never_use = false;
  bool infinite_mind_control = false;
  bool fire_while_moving = true;
  bool drain_weapon = false;
  bool fire_in_transport = true;
  bool suicide = false;
  bool turbo_boost = false;
  bool supress = false;
  bool camera = false;
  bool charges = false;
  bool is_laser = false;
  bool disk_laser = false;
  bool is_line = false;
  bool is_big_laser = false;
  bool is_house_color = false;
  bool ion_sensitive = false;
  bool area_fire = false;
  bool is_electric_bolt = false;
  bool draw_bolt_as_laser = false;
  bool is_alternate_color = false;
  bool is_rad_beam = false;
  bool is_rad_eruption = false;
  bool is_mag_beam = false;
  std::int32_t no_money_no_talk = 0;
  bool dont_need_money = false;

  // Laid over from the weapon's processed read state.
  std::int32_t damage = 0;
  std::int32_t range_leptons = 0;
  std::int32_t speed = 0;
  std::optional<std::string> projectile;
  std::optional<std::string> warhead;
  std::vector<std::string> anim;
  std::optional<std::string> assault_anim;
  std::optional<std::string> occupant_anim;
  std::optional<std::string> open_topped_anim;
  std::optional<std::string> attached_particle_system;
  onyx_mouse_cursor::WeaponCursors onyx_cursors;  // attack 20, out of range 21

  // The Onyx records, read for every weapon; their type references are laid
  // over from the processed weapon the Onyx way.
  onyx_weapon::OnyxWeaponVisuals onyx_visuals;
  onyx_weapon::OnyxIvanBomb onyx_ivan_bomb;
  onyx_weapon::OnyxAbductor onyx_abductor;

  // The handles the rule set resolved from `warhead` and `projectile`,
  // stamped with its serial.
  ruleset::WeaponParts weapon_parts;

  friend bool operator==(const WeaponType&, const WeaponType&) = default;

  // The weapon's keys in the retail order with the retail defaults; nothing
  // fails. `Ammo` and `ApplyDamage` are read only the Onyx way.
  static WeaponType from_ini_section(std::string_view name, const ini_parser::IniSection& section);

  // Lays the processed read state over the record; `projectile` and
  // `warhead` are the names its indices stand for. Unset names keep the
  // record's; the cursors are taken only the Onyx way.
  void overlay(const native_processing::processed_type::WeaponReadState& read,
               const std::optional<std::string>& projectile_name, const std::optional<std::string>& warhead_name,
               bool onyx);

  std::uint32_t report_count() const { return static_cast<std::uint32_t>(report.size()); }
  // The report sound at `index`, or none past the end.
  std::optional<std::string_view> report_item(std::size_t index) const;
  std::int32_t ammo_cost() const { return ammo; }
  // Whether a shot applies no damage of its own: the opposite of a set
  // `ApplyDamage`, else whether the weapon fires particles or a sonic wave.
  bool fire_damage_zeroed() const;
};

}  // namespace rules::weapon_type
