/*
 * Sets off a weapon's explosion at a cell, or at a waypoint resolved to one. The place and the
 * warhead are settled first, then the animation is spawned and the light and damage are queued
 * through the host.
 */
#include "sim/strikes/trigger_explosion.h"

#include <algorithm>

#include "util/ascii.h"

namespace sim::world::trigger_explosion {

std::int8_t anim_height_level(std::int32_t z) {
  std::int32_t level = z / trigger_camera::kLevelLeptons;
  // Division truncates toward zero, so a negative height with a remainder needs one level less: -1
  // gives level -1, and exactly one level height below zero also gives -1.
  if (z % trigger_camera::kLevelLeptons != 0 && z < 0) --level;
  return static_cast<std::int8_t>(std::clamp(level, -128, 127));
}

bool trigger_explosion_at_cell(const ResolvedTerrainGrid* terrain, ExplosionHost& host, const ExplosionWeapon& weapon,
                               std::int16_t x, std::int16_t y, std::optional<std::uint64_t> source) {
  const auto at = trigger_camera::trigger_cell_coord(terrain, x, y);
  if (!at) return false;
  const auto warhead_name = host.warhead(weapon);
  // Both early returns lie before the first spawn or queue call, so a false result leaves no
  // partial explosion.
  if (!warhead_name) return false;
  if (const auto anim = host.detonation_anim(*at, *warhead_name, weapon.damage)) {
    // Positions are non-negative on the map; off it the parts follow the
    // arithmetic shift and mask of the cell split.
    host.spawn_explosion_anim(*anim, static_cast<std::int16_t>((*at)[0] >> 8), static_cast<std::int16_t>((*at)[1] >> 8),
                              (*at)[0] & 0xFF, (*at)[1] & 0xFF, anim_height_level((*at)[2]));
  }
  // The animation lookup takes the name as the host gave it; the two queued calls take it in upper
  // case. They run even when no animation was found.
  const std::string warhead = util::ascii::uppercase(*warhead_name);
  host.queue_combat_light(std::nullopt, weapon.damage, warhead, *at);
  host.queue_area_damage(*at, weapon.damage, source, warhead);
  return true;
}

bool trigger_explosion_at_waypoint(const ResolvedTerrainGrid* terrain, const ion_blast::WaypointGroundHost& waypoints,
                                   ExplosionHost& host, std::int32_t weapon_index, std::int32_t waypoint) {
  const auto slot = waypoints.waypoint_slot(waypoint);
  // Slot and weapon must both exist before a missing cell falls back to (0, 0).
  if (!slot) return false;
  const auto weapon = host.weapon_by_array_index(weapon_index);
  if (!weapon) return false;
  const auto cell = waypoints.waypoint_cell(*slot).value_or(std::pair<std::uint16_t, std::uint16_t>{0, 0});
  return trigger_explosion_at_cell(terrain, host, *weapon, static_cast<std::int16_t>(cell.first),
                                   static_cast<std::int16_t>(cell.second), std::nullopt);
}

}  // namespace sim::world::trigger_explosion
