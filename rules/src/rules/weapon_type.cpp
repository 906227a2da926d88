/*
 * Builds a weapon record in two stages and answers small questions about it. The first stage reads
 * the weapon's own section into a fresh record, passing each field's current value as the
 * fallback, so the member initialisers in the header act as the defaults. The second stage lays
 * processed values such as damage, range, speed and type names over that record, and until it runs
 * those fields hold only their initial values. The queries at the end read the stored fields and
 * change nothing.
 */
#include "rules/weapon_type.h"

#include "rules/onyx_switch.h"

namespace rules::weapon_type {

namespace {

// An unset `read` leaves the field alone, so a name the record already holds survives an overlay
// that has nothing for it.
void copy_name(std::optional<std::string>& field, const std::optional<std::string>& read) {
  if (read) field = read;
}

}  // namespace

// `LaserDuration` passes through an unsigned byte and then a signed one, so 300 is stored as 44
// and 200 as -56.
WeaponType WeaponType::from_ini_section(std::string_view name, const ini_parser::IniSection& section) {
  WeaponType w;
  w.name = std::string(name);
  if (auto rad = onyx_switch::helios_read([&] { return section.read_name("RadType", 128); })) {
    w.rad_type = std::string(*rad);
  }
  w.rof = section.read_int("ROF", w.rof);
  // A section without the list leaves `report` empty. The views are copied into strings, so the
  // record owns its sound names.
  if (auto sounds = section.read_list("Report", 128)) {
    for (std::string_view sound : *sounds) w.report.emplace_back(sound);
  }
  w.burst = section.read_int("Burst", w.burst);
  const bool onyx = onyx_switch::onyx_way();
  // When this is skipped `ammo` stays 1, which is then what `ammo_cost` returns.
  if (onyx) w.ammo = section.read_onyx_int("Ammo", w.ammo);
  // The extension's beam settings take this first read; the record keeps the
  // plain read further down.
  const bool onyx_mag_beam = section.read_onyx_bool("IsMagBeam", false);
  // These three records are read without testing `onyx`, unlike `Ammo` and `ApplyDamage`.
  w.onyx_visuals = onyx_weapon::OnyxWeaponVisuals::read(section, onyx_mag_beam);
  w.onyx_ivan_bomb = onyx_weapon::OnyxIvanBomb::read(section);
  w.onyx_abductor = onyx_weapon::OnyxAbductor::read(section);
  // The fallback is the unset optional, so a missing key stays distinct from an explicit no;
  // `fire_damage_zeroed` depends on that difference.
  if (onyx) w.apply_damage = section.read_onyx_nullable_bool("ApplyDamage", w.apply_damage);
  w.projectile_range = section.read_onyx_leptons("ProjectileRange", w.projectile_range);
  w.reveal_on_fire = section.read_bool("RevealOnFire", w.reveal_on_fire);
  w.terrain_fire = section.read_bool("TerrainFire", w.terrain_fire);
  w.disguise_fire_only = section.read_bool("DisguiseFireOnly", w.disguise_fire_only);
  w.sabotage_cursor = section.read_bool("SabotageCursor", w.sabotage_cursor);
  w.mig_attack_cursor = section.read_bool("MigAttackCursor", w.mig_attack_cursor);
  w.ambient_damage = section.read_int("AmbientDamage", w.ambient_damage);
  w.disguise_fake_blink_time = section.read_int("DisguiseFakeBlinkTime", w.disguise_fake_blink_time);
  w.minimum_range = section.read_range("MinimumRange", w.minimum_range);
  // The retail record keeps one signed byte.
  w.laser_duration = static_cast<std::int8_t>(
      static_cast<std::uint8_t>(static_cast<std::uint32_t>(section.read_int("LaserDuration", w.laser_duration))));
  w.rad_level = section.read_int("RadLevel", w.rad_level);
  w.laser_inner_color = section.read_color_rgb("LaserInnerColor", w.laser_inner_color);
  w.laser_outer_color = section.read_color_rgb("LaserOuterColor", w.laser_outer_color);
  w.laser_outer_spread = section.read_color_rgb("LaserOuterSpread", w.laser_outer_spread);
  // Takes the field by reference and uses its present value as the fallback, so a missing
  // `DecloakToFire` stays true while a missing `Lobber` stays false.
  const auto flag = [&](std::string_view key, bool& field) { field = section.read_bool(key, field); };
  flag("UseFireParticles", w.use_fire_particles);
  flag("UseSparkParticles", w.use_spark_particles);
  flag("OmniFire", w.omni_fire);
  flag("DistributedWeaponFire", w.distributed_weapon_fire);
  flag("IsRailgun", w.is_railgun);
  flag("Lobber", w.lobber);
  flag("Bright", w.bright);
  flag("IsSonic", w.is_sonic);
  flag("Spawner", w.spawner);
  flag("LimboLaunch", w.limbo_launch);
  flag("DecloakToFire", w.decloak_to_fire);
  flag("CellRangefinding", w.cell_rangefinding);
  flag("FireOnce", w.fire_once);
  flag("NeverUse", w.never_use);
  flag("InfiniteMindControl", w.infinite_mind_control);
  flag("FireWhileMoving", w.fire_while_moving);
  flag("DrainWeapon", w.drain_weapon);
  flag("FireInTransport", w.fire_in_transport);
  flag("Suicide", w.suicide);
  flag("TurboBoost", w.turbo_boost);
  flag("Supress", w.supress);
  flag("Camera", w.camera);
  flag("Charges", w.charges);
  flag("IsLaser", w.is_laser);
  flag("DiskLaser", w.disk_laser);
  flag("IsLine", w.is_line);
  flag("IsBigLaser", w.is_big_laser);
  flag("IsHouseColor", w.is_house_color);
  flag("IonSensitive", w.ion_sensitive);
  flag("AreaFire", w.area_fire);
  flag("IsElectricBolt", w.is_electric_bolt);
  flag("DrawBoltAsLaser", w.draw_bolt_as_laser);
  flag("IsAlternateColor", w.is_alternate_color);
  flag("IsRadBeam", w.is_rad_beam);
  flag("IsRadEruption", w.is_rad_eruption);
  flag("IsMagBeam", w.is_mag_beam);
  // The callback returns nothing and writes straight into `w`, so one Zavido read covers both
  // keys.
  onyx_switch::zavido_read([&] {
    w.no_money_no_talk = section.read_int("NoMoneyNoTalk", w.no_money_no_talk);
    w.dont_need_money = section.read_bool("DontNeedMoney", w.dont_need_money);
  });
  return w;
}

void WeaponType::overlay(const native_processing::processed_type::WeaponReadState& read,
                         const std::optional<std::string>& projectile_name,
                         const std::optional<std::string>& warhead_name, bool onyx) {
  copy_name(projectile, projectile_name);
  copy_name(warhead, warhead_name);
  // Assigned outright rather than through `copy_name`: an empty list in the read state clears the
  // list held here.
  anim = read.anim;
  copy_name(assault_anim, read.assault_anim);
  copy_name(occupant_anim, read.occupant_anim);
  copy_name(open_topped_anim, read.open_topped_anim);
  copy_name(attached_particle_system, read.attached_particle_system);
  damage = read.damage;
  range_leptons = read.range_leptons;
  speed = read.speed;
  // The caller passes the Onyx choice in; it is not asked of the switch again. The references
  // inside the Onyx records are replaced with whatever the read state holds.
  if (onyx) {
    onyx_cursors = read.onyx_cursors;
    onyx_visuals.bolt_particle_system = read.onyx_bolt_particle_system;
    onyx_ivan_bomb.warhead = read.onyx_ivan_bomb_warhead;
    onyx_abductor.anim = read.onyx_abductor_anim;
  }
}

// The returned view points into `report`, so it must not outlive the record or a change to that
// list.
std::optional<std::string_view> WeaponType::report_item(std::size_t index) const {
  if (index >= report.size()) return std::nullopt;
  return report[index];
}

// An explicit `ApplyDamage` wins over the flags: a sonic weapon with yes gives false, and a plain
// weapon with no gives true. Spark particles do not count here.
bool WeaponType::fire_damage_zeroed() const {
  if (apply_damage) return !*apply_damage;
  return use_fire_particles || is_sonic;
}

}  // namespace rules::weapon_type
