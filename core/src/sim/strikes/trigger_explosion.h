#pragma once

// A trigger's explosion of a weapon at a cell or a waypoint: the detonation
// animation now, the combat light and the area damage through the
// follow-ups after the current step.

#include <cstdint>
#include <optional>
#include <string>

#include "sim/strikes/ion_blast.h"
#include "sim/strikes/trigger_camera.h"

namespace sim::world::trigger_explosion {

using trigger_camera::Coord;
using trigger_camera::ResolvedTerrainGrid;

// The follow-up call kind that carries out an explosion's area damage, and
// its two flags.
inline constexpr std::uint8_t kAreaDamageCallKind = 9;

// A weapon of the rules, by its index in the rules' weapon list.
struct ExplosionWeapon {
  std::uint32_t index = 0;
  std::int32_t damage = 0;
};

class ExplosionHost {
 public:
  virtual ~ExplosionHost() = default;
  // The weapon at the rules' list index.
  virtual std::optional<ExplosionWeapon> weapon_by_array_index(std::int32_t index) const = 0;
  // The weapon's warhead name (by its cached handle when made for these
  // rules, else by name).
  virtual std::optional<std::string> warhead(const ExplosionWeapon& weapon) const = 0;
  // The detonation animation for the place and damage, if any.
  virtual std::optional<std::uint32_t> detonation_anim(const Coord& at, const std::string& warhead,
                                                       std::int32_t damage) const = 0;
  // Spawns the animation at the cell and sub-cell parts of the place, at the
  // height level given.
  virtual void spawn_explosion_anim(std::uint32_t anim, std::int16_t cell_x, std::int16_t cell_y, std::int32_t sub_x,
                                    std::int32_t sub_y, std::int8_t level) = 0;
  virtual void queue_combat_light(std::optional<std::uint64_t> source, std::int32_t damage, const std::string& warhead,
                                  const Coord& at) = 0;
  virtual void queue_area_damage(const Coord& at, std::int32_t damage, std::optional<std::uint64_t> source,
                                 const std::string& warhead) = 0;
};

// z / 104 rounded toward minus infinity, not below -128.
std::int8_t anim_height_level(std::int32_t z);

bool trigger_explosion_at_cell(const ResolvedTerrainGrid* terrain, ExplosionHost& host, const ExplosionWeapon& weapon,
                               std::int16_t x, std::int16_t y, std::optional<std::uint64_t> source);

// An undefined (but valid) waypoint explodes at cell (0, 0).
bool trigger_explosion_at_waypoint(const ResolvedTerrainGrid* terrain, const ion_blast::WaypointGroundHost& waypoints,
                                   ExplosionHost& host, std::int32_t weapon_index, std::int32_t waypoint);

}  // namespace sim::world::trigger_explosion
