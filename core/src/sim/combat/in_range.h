#pragma once

// Range checks: whether an object's weapon reaches a target from where it
// stands, with the weapon's range widened by crates, the air-target bonus,
// the minimum range, the ballistic reach of arcing shots and the foundation
// of a building target. Read-only on the world; safe on worker threads.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

#include "sim/combat/attack_target.h"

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
namespace sim::world {
class Simulation;
}

namespace sim::combat::in_range {

// The range that answers every question in range.
inline constexpr std::int32_t kUnlimitedRange = -512;
// Height above the surface from which an object counts as airborne.
inline constexpr std::int32_t kAirborneHeight = 208;

// A lepton coordinate with height.
struct Coord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  friend bool operator==(Coord, Coord) = default;
};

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

// Airborne: lifecycle marked in a cell and height above the surface (less
// a bridge deck's 416) at least 208. Unmarked objects are neither airborne
// nor grounded.
bool is_airborne(const game_entity::GameEntity& entity);

// The object's centre (a structure's foundation centre) at its height.
Coord entity_center(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                    const game_entity::GameEntity& entity);
std::optional<Coord> range_target_coords_3d(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                            const RangeTarget& target, RangeMemo& memo);

// The Sqrt_Approx length of the three-dimensional difference.
std::int32_t length_3d(Coord a, Coord b);
// Whether a non-zero minimum range finds the target too near.
bool minimum_range_blocks(std::int32_t minimum, Coord source, Coord target);
// reach >= distance (two-dimensional when planar).
bool direct_reaches(Coord source, Coord target, std::int32_t reach, bool planar);
// The weapon's range with the air-target bonus when the target is airborne.
std::int32_t reach_leptons(const rules::object_type::ObjectType& attacker_type, bool target_airborne,
                           std::int32_t range);

// The decision for one weapon of the attacker against a resolved target,
// from the attacker's centre.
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
