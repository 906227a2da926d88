/*
 * Decides whether a weapon can reach an entity or a cell, measuring in leptons at 256 to the cell.
 * weapon_in_range resolves the weapon and the target, then compute_range_target works out the
 * reach, the target point and the firing point, and tests either an arcing trajectory or a
 * straight distance. Heights come from the resolved terrain; without a grid simpler heights are
 * used and the terrain-based tests drop out. A RangeMemo holds the weapon range and target point,
 * which are read back without checking what they were taken for, so one memo must serve a single
 * attacker, weapon and target.
 */
#include "sim/combat/in_range.h"

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/foundation.h"
#include "rules/object_type.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/weapon_type.h"
#include "sim/combat/fire_error_world.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/subsystem_records/passenger.h"
#include "sim/world/simulation.h"
#include "util/native_ballistics.h"
#include "util/native_x87.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::combat::in_range {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using rules::object_type::ObjectType;
using rules::ruleset::RuleSet;

// Four levels of 104 leptons, taken off an object on a bridge when no terrain surface is
// available.
constexpr std::int32_t kBridgeDeck = 416;
// A different bit from kBridgeFlag: this one only affects the level used for the elevation bonus,
// the other the aim height and the bridge tests of compute_range_target.
constexpr std::uint32_t kHighBridgeFlag = 0x80;
constexpr std::uint32_t kBridgeFlag = 0x100;
// Arcing shots climb at most this far onto a bridge-flagged cell.
constexpr std::int32_t kMostCliffClimb = 311;
using map::resolved_terrain::native_cell::NativeCellQuery;
using util::native_x87::X87Chop53;

// A type that does not resolve counts as 1 by 1, which leaves entity_center on the entity's own
// position, since 1 * 128 - 128 is 0.
std::pair<std::int32_t, std::int32_t> foundation_of(const RuleSet& rules, const world::Simulation& world,
                                                    const GameEntity& entity) {
  const ObjectType* type = fire_error_world::type_of(world, rules, entity);
  if (type == nullptr) return {1, 1};
  const auto [width, height] = rules::foundation::dimensions(type->projected.foundation);
  return {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

// A structure's foundation is written into the pose before its height is computed. The sizes are
// narrowed to 8 bits, so they must stay below 256.
std::int32_t world_z(const world::Simulation& world, const RuleSet& rules, const GameEntity& entity) {
  auto pose = movement::entity_pose::pose_facts(entity);
  if (entity.category == EntityCategory::Structure) {
    const auto [width, height] = foundation_of(rules, world, entity);
    pose.foundation_width = static_cast<std::uint8_t>(width);
    pose.foundation_height = static_cast<std::uint8_t>(height);
  }
  return movement::ground_pose::object_world_z_leptons(pose, world.resolved_terrain_grid());
}

// The level of a place for the elevation bonus: its cell's level, or the
// high bridge deck's over a bridge cell (its level plus 4 without a deck).
std::int32_t place_level(const NativeCellQuery& query, Coord at) {
  // Only x and y are read here, so callers may pass any z.
  const auto cell = query.lookup_world(at.x, at.y);
  const bool bridge = (query.flags(cell) & kHighBridgeFlag) != 0;
  return movement::ground_pose::query_object_cell_height(query, {at.x, at.y}, bridge);
}

// The Sqrt_Approx root of b² + (104 H)², the sum formed in 32 bits.
std::int32_t elevation_extra(const Elevation& e) {
  // Unsigned arithmetic lets an overflowing square or sum wrap instead of being undefined. A bonus
  // of 256 with 4 levels gives 65536 + 173056 = 238592, a root of about 488.
  const auto b = static_cast<std::uint32_t>(e.bonus);
  const auto h = static_cast<std::uint32_t>(104 * e.levels);
  const auto sum = static_cast<std::int32_t>(b * b + h * h);
  const auto root = util::native_x87::sqrt_approx_f32(X87Chop53::load_i32(sum));
  if (!root) util::invariant_failed("a finite int32 has a finite root");
  const auto loaded = X87Chop53::load_f32(*root);
  if (!loaded) util::invariant_failed("Sqrt_Approx returns a finite value");
  return X87Chop53::ftol_i32_low_masked(*loaded);
}

}  // namespace

bool is_airborne(const GameEntity& entity, const NativeCellQuery* query) {
  if (!entity.lifecycle.cell_marked) return false;
  return height_above_surface(entity, query) >= kAirborneHeight;
}

// Not the negation of is_airborne: an entity whose cell is not marked is neither, so a false
// answer from one says nothing about the other.
bool is_grounded(const GameEntity& entity, const NativeCellQuery* query) {
  if (!entity.lifecycle.cell_marked) return false;
  return height_above_surface(entity, query) < kAirborneHeight;
}

// Without a query the height is z itself, less the deck for an object on a bridge: z 500 on a
// bridge gives 84. That rough value also stands when the surface query fails.
std::int32_t height_above_surface(const GameEntity& entity, const NativeCellQuery* query) {
  const auto at = movement::ground_pose::position_world_coord(entity.position);
  std::int32_t z = at.z;
  if (entity.on_bridge.value) z = util::wrapping::sub(z, kBridgeDeck);
  if (query != nullptr) {
    if (const auto surface = movement::ground_pose::query_surface_z(*query, {at.x, at.y}, entity.on_bridge.value)) {
      // Starts again from at.z, because the surface was queried with the bridge flag; subtracting
      // from z would take the deck off twice.
      z = util::wrapping::sub(at.z, *surface);
    }
  }
  return z;
}

RangeTarget range_target_from(const world::Simulation& world, const attack_target::TargetKind& target) {
  if (const auto* cell = std::get_if<attack_target::CellTarget>(&target)) return CellTarget{cell->x, cell->y};
  const auto& entity = std::get<attack_target::EntityTarget>(target);
  // The target holds a pointer into the entity store, so it must not outlive the entity's place
  // there. An id the store no longer knows becomes Missing.
  if (const GameEntity* found = world.substrate.store.get(entity.id)) return EntityTarget{found};
  return Missing{};
}

// A structure's position is moved from its first cell to the middle of its foundation: 3 cells
// wide shifts x by 3 * 128 - 128 = 256, one whole cell. The height is left as it is.
Coord entity_center(const world::Simulation& world, const RuleSet& rules, const GameEntity& entity) {
  const auto at = movement::ground_pose::position_world_coord(entity.position);
  Coord c{at.x, at.y, at.z};
  if (entity.category == EntityCategory::Structure) {
    const auto [width, height] = foundation_of(rules, world, entity);
    c.x = util::wrapping::add(c.x, width * 128 - 128);
    c.y = util::wrapping::add(c.y, height * 128 - 128);
  }
  return c;
}

std::optional<Coord> range_target_coords_3d(const world::Simulation& world, const RuleSet& rules,
                                            const RangeTarget& target, RangeMemo& memo) {
  // A kept point is returned whatever target is passed.
  if (memo.target) return *memo.target;
  const auto* grid = world.resolved_terrain_grid();
  if (grid == nullptr) {
    std::optional<Coord> at;
    if (const auto* entity = std::get_if<EntityTarget>(&target)) {
      at = entity_center(world, rules, *entity->entity);
    } else if (const auto* cell = std::get_if<CellTarget>(&target)) {
      // With no terrain to ask, a cell is taken to lie at height 0, while an entity keeps its own
      // z.
      at = Coord{cell->rx * 256 + 128, cell->ry * 256 + 128, 0};
    }
    memo.target = at;
    return at;
  }
  const auto query = NativeCellQuery::isolated(*grid);
  bool real = true;
  std::optional<Coord> at;
  if (const auto* entity = std::get_if<EntityTarget>(&target)) {
    const GameEntity& e = *entity->entity;
    Coord c = entity_center(world, rules, e);
    // Entities on the ground are aimed at the height of the terrain or bridge at their centre. The
    // rest, including those without a marked cell, use their own world height.
    if (is_grounded(e, &query)) {
      const auto ground = ground_target_z(query, c.x, c.y);
      if (ground) {
        c.z = ground->z;
        real = ground->real;
        at = c;
      }
    } else {
      c.z = world_z(world, rules, e);
      at = c;
    }
  } else if (const auto* cell = std::get_if<CellTarget>(&target)) {
    at = native_cell_range_coords(query, cell->rx, cell->ry);
    real = query.lookup(static_cast<std::int16_t>(cell->rx), static_cast<std::int16_t>(cell->ry)).is_real();
  }
  // A point whose cell is not real is still returned but not kept, so the next call computes it
  // again.
  if (real) memo.target = at;
  return at;
}

// Over a bridge-flagged cell the surface is asked for as if standing on the bridge, whether or not
// the target does; elsewhere the plain ground height is used.
std::optional<GroundZ> ground_target_z(const NativeCellQuery& query, std::int32_t x, std::int32_t y) {
  const auto cell = query.lookup_world(x, y);
  const bool real = cell.is_real();
  const bool bridge = (query.flags(cell) & kBridgeFlag) != 0;
  const auto z = bridge ? movement::ground_pose::query_surface_z(query, {x, y}, true)
                        : movement::ground_pose::query_ground_height(query, {x, y});
  if (!z) return std::nullopt;
  return GroundZ{*z, real};
}

std::optional<Coord> native_cell_range_coords(const NativeCellQuery& query, std::uint16_t rx, std::uint16_t ry) {
  const std::int32_t x = rx * 256 + 128;
  const std::int32_t y = ry * 256 + 128;
  const auto ground = movement::ground_pose::query_ground_height(query, {x, y});
  if (!ground) return std::nullopt;
  const auto cell = query.lookup(static_cast<std::int16_t>(rx), static_cast<std::int16_t>(ry));
  // Water tiles return before the bridge flag is considered, so a water cell under a bridge is
  // aimed at on its ground height rather than the deck.
  if (query.terrain().native_cell_is_water_set_tile(cell)) return Coord{x, y, *ground};
  const auto aimed = ground_target_z(query, x, y);
  if (!aimed) return std::nullopt;
  return Coord{x, y, aimed->z};
}

// Gives the point the shot is measured from, or none when a needed terrain height is unavailable
// or an airborne attacker has a Missing target.
std::optional<Coord> fire_source_for_target(const world::Simulation& world, const RuleSet& rules,
                                            const GameEntity& attacker, const RangeTarget& target,
                                            const rules::weapon_type::WeaponType& weapon,
                                            const NativeCellQuery* query) {
  Coord source = entity_center(world, rules, attacker);
  if (weapon.cell_rangefinding && query != nullptr) {
    // Snaps to the middle of the cell: x 2700 gives 2700 / 256 = 10, then 10 * 256 + 128 = 2688.
    // The height must be asked for again because the point has moved.
    source.x = (source.x / 256) * 256 + 128;
    source.y = (source.y / 256) * 256 + 128;
    const auto z = movement::ground_pose::query_surface_z(*query, {source.x, source.y}, attacker.on_bridge.value);
    if (!z) return std::nullopt;
    source.z = *z;
  } else {
    source.z = world_z(world, rules, attacker);
  }
  // An airborne attacker fires from the target's height, replacing the height set above, so its
  // own altitude does not enter the later distance and height tests.
  if (is_airborne(attacker, query)) {
    if (const auto* entity = std::get_if<EntityTarget>(&target)) {
      source.z = world_z(world, rules, *entity->entity);
    } else if (const auto* cell = std::get_if<CellTarget>(&target)) {
      if (query == nullptr) {
        source.z = 0;
      } else {
        const auto ground =
            movement::ground_pose::query_ground_height(*query, {cell->rx * 256 + 128, cell->ry * 256 + 128});
        if (!ground) return std::nullopt;
        source.z = *ground;
      }
    } else {
      return std::nullopt;
    }
  }
  return source;
}

// None means no elevation term at all: either side is off the ground, the target cell is water, or
// the rules give no usable increment, step or cap. An attacker level with or below its target
// still gets a result, with both members 0.
std::optional<Elevation> elevation_bonus(const world::Simulation& world, const RuleSet& rules,
                                         const GameEntity& attacker, const RangeTarget& target,
                                         const NativeCellQuery& query) {
  if (!is_grounded(attacker, &query)) return std::nullopt;
  const Coord from = entity_center(world, rules, attacker);
  Coord to;
  if (const auto* entity = std::get_if<EntityTarget>(&target)) {
    if (!is_grounded(*entity->entity, &query)) return std::nullopt;
    to = entity_center(world, rules, *entity->entity);
  } else if (const auto* cell = std::get_if<CellTarget>(&target)) {
    const auto identity = query.lookup(static_cast<std::int16_t>(cell->rx), static_cast<std::int16_t>(cell->ry));
    if (query.terrain().native_cell_is_water_set_tile(identity)) return std::nullopt;
    // The zero height is harmless, as place_level reads only x and y.
    to = Coord{cell->rx * 256 + 128, cell->ry * 256 + 128, 0};
  } else {
    return std::nullopt;
  }
  const std::int32_t increment = rules.elevation.increment;
  // Must precede the division by the increment below.
  if (increment == 0) return std::nullopt;
  const auto step = X87Chop53::load_f64(rules.elevation.increment_bonus.bits());
  const auto cap = X87Chop53::load_f64(rules.elevation.bonus_cap.bits());
  if (!step || !cap) return std::nullopt;
  const std::int32_t above = std::max(0, place_level(query, from) - place_level(query, to));
  // Whole increments only. Standing 5 levels above with an increment of 2 gives 2 steps; at a step
  // bonus of 1.5 that is 3 cells, or 768 leptons unless the cap is lower.
  const std::int32_t steps = above / increment;
  auto v = X87Chop53::mul(X87Chop53::load_i32(steps), *step);
  if (X87Chop53::compare(v, *cap) != std::strong_ordering::less) v = *cap;
  // The fraction is dropped before scaling to leptons, so the bonus is a whole number of cells:
  // 1.5 becomes 256, not 384.
  return Elevation{static_cast<std::int32_t>(static_cast<std::uint32_t>(X87Chop53::ftol_i32_low_masked(v)) * 256u),
                   above};
}

// The air bonus is added to the range unscaled, so it is already in leptons, unlike the
// open-topped bonus of the other overload.
std::int32_t reach_leptons(const ObjectType& attacker_type, bool target_airborne, std::int32_t range) {
  std::int32_t reach = range;
  if (target_airborne && attacker_type.combat.air_range_bonus) {
    reach = util::wrapping::add(reach, *attacker_type.combat.air_range_bonus);
  }
  return reach;
}

std::int32_t reach_leptons(const RuleSet& rules, const GameEntity& attacker, const ObjectType& attacker_type,
                           bool target_airborne, std::int32_t range) {
  std::int32_t reach = reach_leptons(attacker_type, target_airborne, range);
  // Riding in an open-topped transport. Garrison occupants and bunker links
  // are not kept by the world yet.
  if (attacker.passenger_role.is_present()) {
    if (const auto* inside = std::get_if<passenger::Inside>(&attacker.passenger_role->role);
        inside != nullptr && inside->open_topped) {
      // The rule counts cells: a bonus of 2 lengthens a range of 1280 to 1792.
      reach = util::wrapping::add(reach, rules.garrison.open_topped_range_bonus * 256);
    }
  }
  return reach;
}

bool compute_range_target(const world::Simulation& world, const RuleSet& rules, const GameEntity& attacker,
                          const ObjectType& attacker_type, std::int32_t weapon_index,
                          const rules::weapon_type::WeaponType& weapon, const RangeTarget& target, RangeMemo& memo) {
  if (!memo.range) memo.range = fire_error_world::weapon_range(rules, attacker, attacker_type, weapon_index);
  const std::int32_t range = *memo.range;
  // Unlimited range answers before the target point, the minimum range or any terrain is looked
  // at.
  if (range == kUnlimitedRange) return true;
  const auto* grid = world.resolved_terrain_grid();
  std::optional<NativeCellQuery> query;
  if (grid != nullptr) query.emplace(NativeCellQuery::isolated(*grid));
  const NativeCellQuery* q = query ? &*query : nullptr;

  const auto* entity = std::get_if<EntityTarget>(&target);
  const bool airborne = entity != nullptr && is_airborne(*entity->entity, q);
  const std::int32_t reach = reach_leptons(rules, attacker, attacker_type, airborne, range);

  const auto* projectile = combat_weapon::projectile_of(rules, weapon);
  std::optional<Elevation> elevation;
  if (projectile != nullptr && projectile->subject_to_elevation && q != nullptr) {
    elevation = elevation_bonus(world, rules, attacker, target, *q);
  }
  // Both points must exist before any distance is tested; a Missing target ends here, as out of
  // range.
  const auto to = range_target_coords_3d(world, rules, target, memo);
  if (!to) return false;
  const auto from = fire_source_for_target(world, rules, attacker, target, weapon, q);
  if (!from) return false;
  if (minimum_range_blocks(weapon.minimum_range, *from, *to)) return false;

  if (projectile != nullptr && projectile->arcing) {
    // Arcing shots gain only the flat bonus, not the combined root that direct shots get from
    // elevation_extra.
    const std::int32_t reach2 = util::wrapping::add(reach, elevation ? elevation->bonus : 0);
    // Horizontal distance only; the height difference is left to the ballistic test below.
    const std::array<std::int32_t, 2> d2{util::wrapping::sub(to->x, from->x), util::wrapping::sub(to->y, from->y)};
    const std::int32_t distance = util::native_x87::sqrt_approx_length(d2);
    if (reach2 < distance) return false;
    const auto gravity = util::native_ballistics::GravitySetting::integer(rules.general.gravity);
    // The launch speed follows from the full reach, not from the actual distance, and the next
    // test asks whether a shot at that speed can cover this distance and climb.
    const std::int32_t speed = util::native_ballistics::ballistic_launch_speed(reach2, gravity, projectile->floater);
    if (!util::native_ballistics::ballistic_can_reach(speed, distance, util::wrapping::sub(to->z, from->z), gravity,
                                                      projectile->floater)) {
      return false;
    }
    // A climb of 311 onto a bridge-flagged cell passes and 312 fails, except that under
    // npatch_plays only projectiles subject to cliffs are held to it.
    if (q != nullptr && (q->flags(q->lookup_world(to->x, to->y)) & kBridgeFlag) != 0 &&
        util::wrapping::sub(to->z, from->z) > kMostCliffClimb &&
        (!rules.npatch_plays || projectile->subject_to_cliffs)) {
      return false;
    }
    return true;
  }
  std::int32_t extra = 0;
  // Direct shots gain from height even when it is too small for a bonus: 3 levels with an
  // increment of 4 give a bonus of 0 but about 312 leptons here.
  if (elevation) extra = elevation_extra(*elevation);
  // Distance runs to a structure's centre, so its size extends the reach: a 3 by 2 foundation adds
  // 5 * 64 = 320. The type check keeps the 1 by 1 fallback from adding 128 to an unresolved one.
  if (entity != nullptr && entity->entity->category == EntityCategory::Structure &&
      fire_error_world::type_of(world, rules, *entity->entity) != nullptr) {
    const auto [width, height] = foundation_of(rules, world, *entity->entity);
    extra = util::wrapping::add(extra, (width + height) * 64);
  }
  const bool planar = attacker.category == EntityCategory::Aircraft && rules.onyx_form();
  if (!direct_reaches(*from, *to, util::wrapping::add(reach, extra), planar)) return false;
  if (q != nullptr) {
    const auto source_cell = q->lookup_world(from->x, from->y);
    // From a bridge-flagged cell, a shot starting below the deck cannot reach a point at or above
    // it. Shots that stay below, or start on the deck, pass, and the test is skipped when the
    // ground height is unknown.
    if ((q->flags(source_cell) & kBridgeFlag) != 0) {
      if (const auto ground = movement::ground_pose::query_ground_height(*q, {from->x, from->y})) {
        const std::int32_t deck = movement::ground_pose::deck_surface_z(*q, source_cell, *ground);
        if (from->z < deck && to->z >= deck) return false;
      }
    }
  }
  return true;
}

bool weapon_in_range(const world::Simulation& world, const RuleSet& rules, const GameEntity& attacker,
                     const ObjectType& attacker_type, std::int32_t weapon_index,
                     const attack_target::TargetKind& target) {
  // The attacker's rank takes part in picking the weapon, so the same index can name another
  // weapon after a promotion. An index that resolves to none is out of range.
  const auto record = combat_weapon::weapon_for_index(
      attacker_type, combat_weapon::rank_of(attacker.veterancy.raw.bits()), weapon_index);
  const auto* weapon = record ? combat_weapon::resolve(rules, *record) : nullptr;
  if (weapon == nullptr) return false;
  // A fresh memo for each call, so no range or target point carries over from another query.
  RangeMemo memo;
  return compute_range_target(world, rules, attacker, attacker_type, weapon_index, *weapon,
                              range_target_from(world, target), memo);
}

}  // namespace sim::combat::in_range
