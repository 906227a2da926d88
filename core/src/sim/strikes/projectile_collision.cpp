/*
 * Answers the four questions a projectile in flight can ask of the world, each turned into a
 * CollisionAnswer. collide picks the path by query kind: a whole motion step, a single point, a
 * firestorm wall, or the target's state at detonation. World facts come through host_, and no
 * answer is remembered between calls, so a caller must act on the returned point, velocity and
 * flags itself. Heights are summed in 64 bits and compared with the exact x87 double, while cells
 * and distances use the truncated lepton point. Within a path the tests run in a fixed order and
 * an early return wins over later ones.
 */
#include "sim/strikes/projectile_collision.h"

#include <compare>

#include "map/playfield.h"
#include "util/lepton.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace sim::world::projectile_collision {

namespace {

using util::native_x87::X87Chop53;

using util::lepton::kLevelHeight;
inline constexpr std::int32_t kDeckRise = 416;
// The band over the ground in which buildings and walls stop a projectile.
inline constexpr std::int32_t kObstacleBand = 150;
inline constexpr std::int32_t kDeckUnderside = 20;
inline constexpr std::int32_t kBuriedDepth = 100;
inline constexpr std::int32_t kReachHeight = 208;
inline constexpr std::int32_t kObjectReach = 127;
inline constexpr std::int32_t kAntiAirReach = 128;
inline constexpr std::int32_t kSlowSurfaceHeight = 10;
inline constexpr std::int32_t kSlowSpeed = 10;
// The retail overlays that stop projectiles without Onyx rules.
inline constexpr std::uint16_t kRetailBlockingOverlays[] = {2, 26, 243};

// The order of an exact double against an integer; none for a value that
// is not finite, which is neither below nor above anything.
std::optional<std::strong_ordering> compare(NativeF64Bits value, std::int64_t than) {
  const auto loaded = X87Chop53::load_f64(value.bits());
  if (!loaded) return std::nullopt;
  // Two exact halves: sums of heights may leave the i32 range.
  const auto half = X87Chop53::load_i32(static_cast<std::int32_t>(than / 2));
  // The remainder goes into the second half, so odd and negative sums lose nothing: 2147483797
  // splits into 1073741898 and 1073741899, and -5 into -2 and -3.
  const auto rest = X87Chop53::load_i32(static_cast<std::int32_t>(than - than / 2));
  return X87Chop53::compare(*loaded, X87Chop53::add(half, rest));
}
// A value without an order gives false here and in above, so neither may be read as the negation
// of the other.
bool below(NativeF64Bits value, std::int64_t than) {
  const auto order = compare(value, than);
  return order && *order == std::strong_ordering::less;
}
bool above(NativeF64Bits value, std::int64_t than) {
  const auto order = compare(value, than);
  return order && *order == std::strong_ordering::greater;
}

// A double holds any i32 without rounding, so heights put back into the motion stay exact.
NativeF64Bits exact(std::int32_t value) {
  return NativeF64Bits::from_bits(*X87Chop53::store_f64(X87Chop53::load_i32(value)));
}

// The fraction is dropped, so 127.9 becomes 127. A value that does not load, such as a NaN,
// becomes 0.
std::int32_t truncated(NativeF64Bits value) {
  const auto loaded = X87Chop53::load_f64(value.bits());
  return loaded ? X87Chop53::ftol_i32_low_masked(*loaded) : 0;
}

bool same_cell(const CellFacts& a, const CellFacts& b) { return a.cell == b.cell; }

}  // namespace

Point ProjectileCollisionMotion::quantized() const { return {truncated(end.x), truncated(end.y), truncated(end.z)}; }

bool ProjectileCollisionWorld::high_flying(TargetCode kind, std::uint64_t id) const {
  if (kind == TargetCode::Terrain) {
    const auto terrain = host_.terrain_object(id);
    return terrain && terrain->in_air;
  }
  if (kind == TargetCode::Entity) {
    const auto entity = host_.entity(id);
    return entity && entity->high_flying;
  }
  return false;
}

std::optional<std::int32_t> ProjectileCollisionWorld::target_distance(const Point& from, TargetCode kind,
                                                                      std::uint64_t id) const {
  const util::native_x87::LeptonPoint a{from.x, from.y, from.z};
  if (kind == TargetCode::Terrain) {
    const auto terrain = host_.terrain_object(id);
    if (!terrain) return std::nullopt;
    // The centre of the cell in leptons, 256 to a cell: x of cell 3 gives 3 * 256 + 128 = 896.
    const util::native_x87::LeptonPoint b{terrain->cell.x * 256 + 128, terrain->cell.y * 256 + 128, terrain->height};
    return util::native_x87::object_distance(a, b, std::nullopt);
  }
  if (kind == TargetCode::Entity) {
    const auto entity = host_.entity(id);
    if (!entity) return std::nullopt;
    const util::native_x87::LeptonPoint b{entity->coords.x, entity->coords.y, entity->coords.z};
    std::optional<util::native_x87::Footprint> footprint;
    // Only a building passes its foundation; other entities are measured to their coordinate
    // alone.
    if (entity->building) footprint = util::native_x87::Footprint{entity->foundation_width, entity->foundation_height};
    return util::native_x87::object_distance(a, b, footprint);
  }
  return std::nullopt;
}

// The offset flag means different things by kind: a building adds its type's offset, a cell
// switches from its ground to its aim coordinate, and a terrain object ignores it. A target that
// has vanished gives none, which callers must handle.
std::optional<Point> ProjectileCollisionWorld::target_coordinate(const ProjectileTarget& target,
                                                                 bool with_offset) const {
  switch (target.kind) {
    case TargetCode::Entity: {
      const auto entity = host_.entity(target.id);
      if (!entity) return std::nullopt;
      Point at = entity->coords;
      if (with_offset && entity->building && entity->target_coord_offset) {
        at.x += entity->target_coord_offset->x;
        at.y += entity->target_coord_offset->y;
        at.z += entity->target_coord_offset->z;
      }
      return at;
    }
    case TargetCode::Cell:
    case TargetCode::DummyCell:
      return host_.cell_coordinate(target, with_offset);
    case TargetCode::Terrain: {
      const auto terrain = host_.terrain_object(target.id);
      if (!terrain) return std::nullopt;
      return terrain->coord;
    }
    case TargetCode::None:
      break;
  }
  return std::nullopt;
}

// An absent shooter or a missing entity counts as not allied, so a projectile without a source can
// hit an object of any house. Equal owners are settled here because houses_allied is meant for two
// different houses.
bool ProjectileCollisionWorld::allied(std::optional<std::uint64_t> a, std::uint64_t b) const {
  if (!a) return false;
  const auto first = host_.entity(*a);
  const auto second = host_.entity(b);
  if (!first || !second) return false;
  if (first->owner == second->owner) return true;
  return host_.houses_allied(first->owner, second->owner);
}

// An id alone is not enough: the shooter may have left the store while its projectile is still
// flying.
bool ProjectileCollisionWorld::source_exists(const CollidingProjectile& projectile) const {
  return projectile.source_id && host_.entity(*projectile.source_id).has_value();
}

CollisionAnswer ProjectileCollisionWorld::collide(const CollidingProjectile& projectile,
                                                  const CollisionQuery& query) const {
  switch (query.kind) {
    case QueryKind::Motion:
      return motion_step(projectile, query);
    case QueryKind::Position:
      return check_position(projectile, query.point);
    case QueryKind::Detonation:
      return detonation(projectile, query.point);
    case QueryKind::Firestorm:
      return firestorm(projectile, query.point);
  }
  // Reached only when kind holds a value outside the enum, since each named case returns.
  util::invariant_failed("a collision query has one of four kinds");
}

// Tests one point, with the first matching rule giving the collided answer prepared at the top.
// When no rule matches, the default answer with kNoCollision goes back.
CollisionAnswer ProjectileCollisionWorld::check_position(const CollidingProjectile& projectile,
                                                         const Point& point) const {
  const ProjectileCollisionPolicy& policy = projectile.collision;
  CollisionAnswer collided;
  collided.code = kCollidedAtPoint;
  collided.point = point;
  collided.collided = true;

  // The solid flag counts only under Onyx rules; the cliff and wall flags count under either rule
  // set.
  const bool solid =
      policy.subject_to_cliffs || policy.subject_to_walls || (host_.onyx_rules() && policy.subject_to_solid);
  if (solid) {
    const CellRef origin = host_.cell_at(projectile.launch_origin.x, projectile.launch_origin.y).cell;
    const CellRef target = host_.cell_at(projectile.launch_target.x, projectile.launch_target.y).cell;
    if (host_.line_of_fire_blocked(point, origin, target, projectile.previous_cell, projectile)) return collided;
  }

  const std::int64_t ground = host_.ground_z(point);
  const CellFacts cell = host_.cell_at(point.x, point.y);
  // Over a real deck cell a bridge projectile collides once its height is at or below ground_z.
  // Elsewhere the margin is 416: off a bridge the point must be at least 416 under the ground,
  // while with on_bridge the deck rise cancels that, so a point level with the ground already
  // collides.
  if (projectile.on_bridge && cell.real && cell.deck_level) {
    if (point.z - ground < 1) return collided;
  } else if (point.z - ground - (projectile.on_bridge ? kDeckRise : 0) < -415) {
    return collided;
  }

  if (policy.flak_scatter) {
    const auto aim = target_coordinate(projectile.target, true);
    // Both conditions must hold: the point is lower than the aim and also under the surface. A
    // target without a coordinate skips the rule.
    if (aim && point.z < aim->z && point.z < host_.surface_z(point, projectile.on_bridge)) return collided;
  }
  if (policy.level && !cell.water) return collided;
  // Proximity is enough for a high-flying target: a distance of 127 collides, 128 does not.
  if (policy.anti_air && high_flying(projectile.target.kind, projectile.target.id)) {
    const auto distance = target_distance(point, projectile.target.kind, projectile.target.id);
    if (distance && *distance < kAntiAirReach) return collided;
  }
  return CollisionAnswer{};
}

// Works in stages: deck, ground and obstacle hits first correct the height and perhaps the
// velocity, then come the target cell, the nearest object and the playfield edge. A hit from the
// first stage is only held in phase_a and reported at the end, so the later stages can still
// answer with their own point and flags. A vertical flight skips the first stage and the target
// cell test.
CollisionAnswer ProjectileCollisionWorld::motion_step(const CollidingProjectile& projectile,
                                                      const CollisionQuery& query) const {
  const bool vertical = projectile.trajectory == ProjectileTrajectory::Vertical;
  const bool source = source_exists(projectile);
  const Point p = query.motion.quantized();
  // The untruncated height is kept beside p because truncation hides small differences: -0.5 over
  // ground 0 is below it, yet p.z would be 0.
  NativeF64Bits z = query.motion.end.z;
  Vec3 velocity = query.motion.velocity;
  const std::int64_t start_z = projectile.position.z;
  const std::int64_t ground = host_.ground_z(p);
  const CellFacts end_cell = host_.cell_at(p.x, p.y);
  const CellFacts start_cell = host_.cell_at(projectile.position.x, projectile.position.y);

  bool phase_a = false;
  if (!vertical) {
    // Falls back to the starting cell so that a step leaving a bridge is still tested against the
    // deck it left.
    const CellFacts& deck_cell = end_cell.bridge_bit ? end_cell : start_cell;
    std::int64_t deck = ground + kDeckRise;
    bool deck_from_ground = true;
    if (deck_cell.real && deck_cell.deck_level) {
      const std::int64_t level = std::int64_t{*deck_cell.deck_level} * kLevelHeight;
      // When the step starts in the deck cell and the deck level agrees with the ground there plus
      // 416, the deck keeps following the ground under the end point. Otherwise the cell's own
      // level replaces it.
      const bool start_deck =
          same_cell(deck_cell, start_cell) && level == std::int64_t{host_.ground_z(projectile.position)} + kDeckRise;
      if (!start_deck) {
        deck = level;
        deck_from_ground = false;
      }
    }

    enum class Hit : std::uint8_t { None, DeckBelow, DeckAbove, Other };
    Hit hit = Hit::None;
    if (deck_cell.bridge_bit) {
      // The deck is crossed from either side within one step. With the deck at 416, 400 to 420
      // hits it from underneath and 420 to 410 from on top; starting exactly at 416 counts as on
      // top.
      if (start_z < deck && deck <= p.z) hit = Hit::DeckBelow;
      if (start_z >= deck && deck > p.z) hit = Hit::DeckAbove;
    }
    if (hit == Hit::None) {
      if (below(z, ground)) {
        hit = Hit::Other;
      } else if (below(z, ground + kObstacleBand)) {
        bool obstacle = false;
        // A building takes precedence, and the overlay is then not looked at. An id whose entity
        // is gone still blocks; only a found one-cell building with a known undeploy type lets the
        // projectile through.
        if (end_cell.real && end_cell.first_ground_building) {
          const auto building = host_.entity(*end_cell.first_ground_building);
          obstacle = !(building && building->one_cell_with_known_undeploy);
        } else if (end_cell.overlay) {
          const std::uint16_t overlay = *end_cell.overlay;
          // A wall overlay is decided by the wall switch alone and never reaches the Onyx flag or
          // the retail list.
          if (overlay < 256 && host_.is_wall_overlay(overlay)) {
            obstacle = host_.wall_switch();
          } else if (host_.onyx_rules()) {
            obstacle = host_.overlay_blocks(overlay);
          } else {
            for (const std::uint16_t blocking : kRetailBlockingOverlays) obstacle = obstacle || overlay == blocking;
          }
        }
        if (obstacle) hit = Hit::Other;
      }
    }

    const bool deck_hit = hit == Hit::DeckBelow || hit == Hit::DeckAbove;
    // A deck hit counts for any projectile, but a ground or obstacle hit only when the source no
    // longer exists.
    if (deck_hit || (hit == Hit::Other && !source)) {
      phase_a = true;
      if (deck_hit) {
        // Leaves the projectile on the side it came from: for a deck at 416, 396 when hit from
        // underneath and 416 from on top.
        z = exact(static_cast<std::int32_t>(hit == Hit::DeckBelow ? deck - kDeckUnderside : deck));
      } else if (above(z, ground - kBuriedDepth)) {
        z = exact(static_cast<std::int32_t>(ground));
      }
      if (!source) {
        // A deck at its own level is treated as flat; otherwise the slope of the end cell applies.
        // When the host reflects nothing, the velocity stays as it was.
        const std::uint8_t slope = deck_hit && !deck_from_ground ? 0 : end_cell.slope;
        if (auto reflected = host_.slope_reflect(velocity, slope, projectile.collision.elasticity_bits)) {
          velocity = *reflected;
        }
      }
    }
  }

  // Quantized again because the height may have been corrected; the remaining stages measure from
  // this point.
  ProjectileCollisionMotion moved = query.motion;
  moved.end.z = z;
  const Point q = moved.quantized();
  const CellFacts cell = host_.cell_at(q.x, q.y);

  CollisionAnswer answer;
  answer.code = kMotionAnswer;
  // The carried velocity is the default, so the early returns below do not hand back a reflected
  // one.
  answer.velocity = query.carried;
  answer.point = q;
  const std::int64_t start_surface = host_.surface_z(projectile.position, projectile.on_bridge);
  // Measured at the start of the step, not its end: a projectile that begins 208 or more over the
  // surface cannot reach its target cell in this step.
  const bool low_start = start_z - start_surface < kReachHeight;

  if (!vertical) {
    const CellFacts target_cell = host_.cell_at(projectile.launch_target.x, projectile.launch_target.y);
    // Lets any cell of the target building count. The presence check matters, since two cells
    // without a building would otherwise compare equal.
    const bool at_target_building = cell.real && target_cell.real && cell.first_ground_building &&
                                    cell.first_ground_building == target_cell.first_ground_building;
    if ((same_cell(cell, target_cell) || at_target_building) && low_start) {
      answer.collided = true;
      answer.reached_target = true;
      return answer;
    }
  }

  const auto candidates = host_.ground_candidates(cell.cell);
  if (const auto nearest = occupancy::nearest_eligible_in_order(0, 0, candidates)) {
    const std::optional<std::uint64_t> shooter = source ? projectile.source_id : std::nullopt;
    const auto object = host_.entity(*nearest);
    // Just one candidate is considered. If it is the shooter itself or an ally, the stage is
    // passed without trying the next occupant.
    if (object && (!shooter || *nearest != *shooter) && !allied(shooter, *nearest)) {
      const Point& l = object->location;
      const NativeF64Bits length = host_.magnitude(Vec3{exact(q.x - l.x), exact(q.z - l.z), exact(q.y - l.y)});
      // Compared after truncation, so a length of 127.9 still hits and 128 misses.
      if (truncated(length) <= kObjectReach) {
        answer.collided = true;
        // An accurate projectile lands on the object's own location, an inaccurate one where it
        // was.
        answer.point = projectile.collision.inaccurate ? q : l;
        return answer;
      }
    }
  }

  bool left = false;
  // The diamond test is used when a map size is known; with only a terrain grid, an unreal cell
  // means outside. With neither, nothing counts as leaving.
  if (const auto size = host_.map_size()) {
    left = !map::playfield::size_diamond_contains(
        size->first, size->second, {static_cast<std::int16_t>(cell.cell.x), static_cast<std::int16_t>(cell.cell.y)});
  } else if (host_.has_terrain_grid()) {
    left = !cell.real;
  }
  if (left) {
    answer.collided = true;
    answer.left_playfield = true;
    // The point returns to the start of the step rather than the place beyond the edge.
    answer.point = projectile.position;
    return answer;
  }

  answer.velocity = vertical ? query.carried : velocity;
  // Uses the velocity being answered, so a reflection that slows the projectile can end its flight
  // in the same step. Speed must be under 10 and the start less than 10 over the surface.
  const bool slow = below(host_.magnitude(answer.velocity), kSlowSpeed);
  answer.collided = (slow && start_z - start_surface < kSlowSurfaceHeight) || phase_a;
  return answer;
}

CollisionAnswer ProjectileCollisionWorld::firestorm(const CollidingProjectile& projectile, const Point& point) const {
  if (host_.firestorm_houses_empty() || host_.ignores_firestorm(projectile.projectile_type)) return {};
  const CellFacts cell = host_.cell_at(point.x, point.y);
  if (!cell.first_ground_building) return {};
  std::optional<InternedId> owner;
  if (projectile.source_id) {
    // A missing source leaves the owner empty, and the host decides whether the wall is active
    // without one.
    if (const auto source = host_.entity(*projectile.source_id)) owner = source->owner;
  }
  if (!host_.active_firestorm_wall(*cell.first_ground_building, owner)) return {};
  CollisionAnswer answer;
  answer.code = kFirestormWall;
  answer.point = point;
  answer.collided = true;
  return answer;
}

CollisionAnswer ProjectileCollisionWorld::detonation(const CollidingProjectile& projectile, const Point& point) const {
  CollisionAnswer answer;
  // The code carries the warhead's flag here, not a collision, and collided stays false. Details
  // are filled only if the target can still be found.
  answer.code = host_.warhead_flag(projectile.warhead) ? 1 : 0;
  answer.point = point;
  const ProjectileTarget& target = projectile.target;
  auto distance_or_stop = [&](TargetCode kind) {
    const auto distance = target_distance(point, kind, target.id);
    // The callers have just found the same object, so a missing distance means a broken invariant
    // and not a vanished target.
    if (!distance) util::invariant_failed("represented impact target");
    return *distance;
  };
  switch (target.kind) {
    case TargetCode::Entity: {
      const auto entity = host_.entity(target.id);
      if (!entity) break;
      // A zero offset is reported as none.
      const bool offset = entity->building && entity->target_coord_offset && *entity->target_coord_offset != Point{};
      answer.detonation = DetonationDetails{entity->coords,
                                            entity->coords,
                                            entity->aim,
                                            distance_or_stop(TargetCode::Entity),
                                            entity->high_flying,
                                            entity->ground_display_layer,
                                            offset};
      break;
    }
    case TargetCode::Terrain: {
      const auto terrain = host_.terrain_object(target.id);
      if (!terrain) break;
      const Point centre{terrain->cell.x * 256 + 128, terrain->cell.y * 256 + 128, terrain->height};
      // An airborne object at height 0 is both flying high and on the ground in the details.
      const bool on_ground = !terrain->in_air || terrain->height == 0;
      answer.detonation = DetonationDetails{centre,          centre,    centre, distance_or_stop(TargetCode::Terrain),
                                            terrain->in_air, on_ground, false};
      break;
    }
    case TargetCode::Cell:
    case TargetCode::DummyCell: {
      const auto aim = target_coordinate(target, true);
      const auto ground = host_.cell_coordinate(target, false);
      if (!aim || !ground) break;
      const std::int32_t distance =
          util::native_x87::object_distance({point.x, point.y, point.z}, {aim->x, aim->y, aim->z}, std::nullopt);
      // The distance is measured to the aim coordinate, while place and aim both carry the ground
      // coordinate.
      answer.detonation = DetonationDetails{*ground, *aim, *ground, distance, false, true, false};
      break;
    }
    case TargetCode::None:
      break;
  }
  return answer;
}

}  // namespace sim::world::projectile_collision
