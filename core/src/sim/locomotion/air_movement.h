#pragma once

// What every airborne object shares: whether it flies low or high, its
// height above the surface, the flight level of its type, and the fly
// locomotor's per-frame height step on the entity.

#include <cstdint>

#include "rules/saved_real.h"
#include "sim/aircraft/landing_base.h"
#include "sim/locomotion/fly_height.h"

namespace map::resolved_terrain::native_cell {
class NativeCellQuery;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::intern {
class StringInterner;
}

namespace sim::locomotion::air_movement {

using fly_height::FlyHeightStep;
using game_entity::GameEntity;
using intern::StringInterner;
using map::resolved_terrain::native_cell::NativeCellQuery;
using rules::ruleset::RuleSet;

// Two height levels: from here up an object flies high.
inline constexpr std::int32_t kHighFlightLeptons = 208;

enum class MissileOverride : std::uint8_t { Low = 0, High = 1, None = 2 };

// The flight memo of one caller: state 2 empty, 1 height stored, 0 recompute
// every time.
struct FlightMemo {
  std::uint8_t state = 2;
  bool in_world = false;
  std::int32_t height = 0;
  friend bool operator==(const FlightMemo&, const FlightMemo&) = default;
};

// Heights above the surface. Without an exact Z: 0. With a query, the exact
// Z less the surface under the object; without one, or when the surface
// lookup fails, the exact Z less 416 on a bridge.
std::int32_t current_fly_height(const GameEntity& entity, const NativeCellQuery* query);
// The same; the query is already canonical.
std::int32_t queried_flight_height(const GameEntity& entity, const NativeCellQuery* query);
std::int32_t object_height_in_query(const components::DriveCoord& coord, bool on_bridge, const NativeCellQuery* query);

// A v3 or dmisl aircraft (by name, ASCII case-insensitively) flies high
// only in the rocket's flight states 3 to 5; no other object has an
// override.
MissileOverride missile_flight_override(const GameEntity& entity, const RuleSet* rules, const StringInterner& interner);
// An object that is not marked in the cells is neither low nor high.
bool query_flight_predicate(const GameEntity& entity, const NativeCellQuery* query, const RuleSet* rules,
                            const StringInterner& interner, bool high);
bool is_low_flying(const GameEntity& entity, const NativeCellQuery* query, const RuleSet* rules,
                   const StringInterner& interner);
bool is_high_flying(const GameEntity& entity, const NativeCellQuery* query, const RuleSet* rules,
                    const StringInterner& interner);
bool is_high_flying_in_query(const GameEntity& entity, const NativeCellQuery* query, const RuleSet* rules,
                             const StringInterner& interner);
// The memoised predicate of the combat range memo. The query is the
// memo's own (the caller made it canonical); the caller's in-world flag is
// `memo.in_world` once `memo.state` is 1.
bool flight_predicate_with(const GameEntity& entity, const NativeCellQuery* query, const RuleSet* rules,
                           const StringInterner& interner, bool high, FlightMemo& memo);

// 500 without rules; the type's FlightLevel when set, else the general one.
std::int32_t type_flight_level(const GameEntity& entity, const RuleSet* rules, const StringInterner& interner);
// trunc(speed x current fraction).
std::int32_t current_fly_speed(std::int32_t speed, rules::saved_real::Real64 current_speed_bits);

// What the speed facts need of the combat and aircraft code.
class FlySpeedHost {
 public:
  virtual ~FlySpeedHost() = default;
  // The entity's aircraft state is present and carries the overfly flag.
  virtual bool overflying(const GameEntity& entity) const = 0;
  // Whether the aircraft strafes at the veterancy step (0, 100 or 200).
  virtual bool aircraft_strafes(const GameEntity& entity, std::int32_t veterancy_step) const = 0;
};

// The facts of this frame's target speed; the height as current_fly_height
// gives it, the slowdown distance 500 without a type.
fly_height::FlySpeedFacts fly_speed_facts(const GameEntity& entity, std::int32_t distance, const NativeCellQuery* query,
                                          const RuleSet* rules, const StringInterner& interner,
                                          const FlySpeedHost& host);

// One frame's climb or descent of a fly locomotor: writes the entity's
// exact Z and on_bridge. An entity without a fly runtime stops the program.
FlyHeightStep update_fly_height(GameEntity& entity, const NativeCellQuery& query, const RuleSet* rules,
                                const StringInterner& interner);

// The height of the surface the aircraft comes down on
// (landing_base::landing_base).
std::int32_t aircraft_landing_base(const entity_store::EntityStore& store,
                                   const aircraft::landing_base::TypeOf& type_of, std::uint64_t aircraft);

}  // namespace sim::locomotion::air_movement
