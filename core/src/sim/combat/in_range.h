#pragma once

// Range checks: whether an object's weapon reaches a target from where it
// stands, with the weapon's range widened by crates, the air-target bonus,
// the minimum range, the ballistic reach of arcing shots and the foundation
// of a building target. Read-only on the world; safe on worker threads.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

#include "sim/game_entity/combat/attack_target.h"
#include "sim/game_entity/combat/range_geometry.h"

namespace rules::object_type {
struct ObjectType;
}
namespace rules::ruleset {
class RuleSet;
}
namespace rules::weapon_type {
struct WeaponType;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace map::resolved_terrain::native_cell {
class NativeCellQuery;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::in_range {

// The range that answers every question in range.
inline constexpr std::int32_t kUnlimitedRange = -512;
// Height above the surface from which an object counts as airborne.
inline constexpr std::int32_t kAirborneHeight = 208;

// What a target resolves to.
struct EntityTarget {
  const game_entity::GameEntity* entity = nullptr;
};
struct CellTarget {
  std::uint16_t rx = 0;
  std::uint16_t ry = 0;
};
struct Missing {};
using RangeTarget = std::variant<EntityTarget, CellTarget, Missing>;

RangeTarget range_target_from(const world::Simulation& world, const attack_target::TargetKind& target);

// One query's facts, each resolved once.
struct RangeMemo {
  std::optional<std::int32_t> range;
  std::optional<std::optional<Coord>> target;
};

using map::resolved_terrain::native_cell::NativeCellQuery;

// Height above the surface: z less a bridge deck's 416, and, with a cell
// query, less the surface under the object.
std::int32_t height_above_surface(const game_entity::GameEntity& entity, const NativeCellQuery* query);
// Airborne from 208 above the surface; objects not marked in a cell are
// neither airborne nor grounded.
bool is_airborne(const game_entity::GameEntity& entity, const NativeCellQuery* query = nullptr);
bool is_grounded(const game_entity::GameEntity& entity, const NativeCellQuery* query = nullptr);

struct GroundZ {
  std::int32_t z = 0;
  // Taken from a real cell, not the shared dummy.
  bool real = true;
};
// The height a ground target at (x, y) is aimed at: a bridge cell's deck.
std::optional<GroundZ> ground_target_z(const NativeCellQuery& query, std::int32_t x, std::int32_t y);
// A cell target's centre at its aimed height.
std::optional<Coord> native_cell_range_coords(const NativeCellQuery& query, std::uint16_t rx, std::uint16_t ry);

// The bonus in leptons and the levels the attacker stands above the target.
struct Elevation {
  std::int32_t bonus = 0;
  std::int32_t levels = 0;
  friend bool operator==(Elevation, Elevation) = default;
};
std::optional<Elevation> elevation_bonus(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                         const game_entity::GameEntity& attacker, const RangeTarget& target,
                                         const NativeCellQuery& query);

// The object's centre (a structure's foundation centre) at its height.
Coord entity_center(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                    const game_entity::GameEntity& entity);
std::optional<Coord> range_target_coords_3d(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                            const RangeTarget& target, RangeMemo& memo);

// Where the distance is measured from: the attacker's centre (its cell's
// centre with CellRangefinding), at the target's height when it flies.
std::optional<Coord> fire_source_for_target(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                            const game_entity::GameEntity& attacker, const RangeTarget& target,
                                            const rules::weapon_type::WeaponType& weapon, const NativeCellQuery* query);

// The weapon's range with the air-target bonus when the target is airborne.
std::int32_t reach_leptons(const rules::object_type::ObjectType& attacker_type, bool target_airborne,
                           std::int32_t range);
// With the attacker's own bonuses: open-topped transports add their bonus.
std::int32_t reach_leptons(const rules::ruleset::RuleSet& rules, const game_entity::GameEntity& attacker,
                           const rules::object_type::ObjectType& attacker_type, bool target_airborne,
                           std::int32_t range);

// The decision for one weapon of the attacker against a resolved target:
// minimum range, then the ballistic reach and cliff rule of arcing shots or
// the straight reach with the elevation and foundation extras and the
// bridge-deck shelter. The line of fire is not tested yet.
bool compute_range_target(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                          const game_entity::GameEntity& attacker, const rules::object_type::ObjectType& attacker_type,
                          std::int32_t weapon_index, const rules::weapon_type::WeaponType& weapon,
                          const RangeTarget& target, RangeMemo& memo);

// Whether the attacker's weapon at the index reaches the target; no for a
// missing weapon or target.
bool weapon_in_range(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                     const game_entity::GameEntity& attacker, const rules::object_type::ObjectType& attacker_type,
                     std::int32_t weapon_index, const attack_target::TargetKind& target);

}  // namespace sim::combat::in_range
