#pragma once

// The read-only view of the world that answers a flying projectile's
// collision questions: has it hit the ground, a bridge deck, a building or
// wall, its target or another object, a firestorm wall, or left the
// playfield; and what its target looks like to the warhead when it
// detonates. The view only reads, so one view serves many projectiles on
// the worker pool at once.
//
// The world facts (cells, heights, objects, houses, rules switches) and the
// flight's vector arithmetic are reached through CollisionWorldHost, whose
// functions are const and may be called from several threads at once. The
// flight asks its probes through sim::projectile::ProjectileCollisionWorld,
// which the world answers with this view (sim::projectile::WorldCollision).

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/combat/receiver_run.h"
#include "sim/game_entity/combat/projectile.h"
#include "sim/intern/intern.h"
#include "sim/occupancy/cell_reference.h"
#include "util/native_x87.h"

namespace sim::world::projectile_collision {

using combat::receiver_run::CellRef;
using intern::InternedId;
using util::native_x87::NativeF64Bits;

// A place in leptons, and three x87-exact doubles: the projectile record's
// own coordinate and velocity.
using Point = projectile::ProjectileCoord;
using Vec3 = projectile::ProjectileVelocity;

// One motion step of a flight: where it ends and its velocity.
struct ProjectileCollisionMotion {
  Vec3 end;
  Vec3 velocity;
  // The end point in whole leptons, each axis truncated by the retail
  // float-to-integer routine.
  Point quantized() const;
};

enum class ProjectileTrajectory : std::uint8_t { Ballistic, Straight, Vertical };

enum class TargetCode : std::uint16_t { Entity = 0, Cell = 1, None = 2, DummyCell = 3, Terrain = 4 };

// A 16-bit kind and an id; what a cell's id holds is the host's.
struct ProjectileTarget {
  TargetCode kind = TargetCode::None;
  std::uint64_t id = 0;
  friend bool operator==(const ProjectileTarget&, const ProjectileTarget&) = default;
};

struct ProjectileCollisionPolicy {
  NativeF64Bits elasticity_bits;
  bool level = false;
  bool subject_to_walls = false;
  bool subject_to_cliffs = false;
  bool flak_scatter = false;
  bool anti_air = false;
  bool inaccurate = false;
  bool subject_to_solid = false;
};

// The fields of a projectile that the collision reads.
struct CollidingProjectile {
  std::optional<std::uint64_t> source_id;
  InternedId projectile_type;
  InternedId warhead;
  ProjectileTarget target;
  ProjectileTrajectory trajectory = ProjectileTrajectory::Straight;
  ProjectileCollisionPolicy collision;
  // Where the projectile is at the start of the step.
  Point position;
  Point launch_origin;
  Point launch_target;
  CellRef previous_cell;
  bool on_bridge = false;
};

// What a cell shows a projectile. A lepton place off the map or without a
// terrain grid is the shared dummy cell, which is not real.
struct CellFacts {
  CellRef cell;
  bool real = false;
  // The bridge bit (0x100) of the cell's flags.
  bool bridge_bit = false;
  // The corrected high bridge deck level of a real cell.
  std::optional<std::int16_t> deck_level;
  // The first building on the ground layer, in the cell's occupant order.
  std::optional<std::uint64_t> first_ground_building;
  // None when the cell has no overlay (or there is no overlay grid).
  std::optional<std::uint16_t> overlay;
  // The tile is in the water set; the dummy cell counts as tile 0xFFFF.
  bool water = false;
  // The slope the reflection reads.
  std::uint8_t slope = 0;
};

// An entity still in the store, as the collision sees it.
struct EntityFacts {
  InternedId owner;
  bool building = false;
  // Its position at its height; a building's is the centre of its
  // foundation (object_get_coords).
  Point coords;
  // object_location and object_target_coords.
  Point location;
  Point aim;
  // A building's foundation in cells.
  std::int32_t foundation_width = 1;
  std::int32_t foundation_height = 1;
  bool high_flying = false;
  // Its display layer is the ground layer (2).
  bool ground_display_layer = false;
  // A building whose type resolves: its type's target coordinate offset.
  std::optional<Point> target_coord_offset;
  // A one-cell building with an undeploy type that the rules know.
  bool one_cell_with_known_undeploy = false;
};

struct TerrainFacts {
  CellRef cell;
  std::int32_t height = 0;
  bool in_air = false;
  Point coord;
};

class CollisionWorldHost {
 public:
  virtual ~CollisionWorldHost() = default;
  virtual CellFacts cell_at(std::int32_t x, std::int32_t y) const = 0;
  // projectile_ground_z and projectile_surface_z under a place.
  virtual std::int32_t ground_z(const Point& at) const = 0;
  virtual std::int32_t surface_z(const Point& at, bool on_bridge) const = 0;
  // The cliff-and-wall line-of-fire test of the point's cell, with the
  // line's source, target and previous cells.
  virtual bool line_of_fire_blocked(const Point& at, CellRef origin, CellRef target, CellRef previous,
                                    const CollidingProjectile& projectile) const = 0;
  virtual bool has_terrain_grid() const = 0;
  // The map's size in cells, when the view has one.
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> map_size() const = 0;
  virtual std::optional<EntityFacts> entity(std::uint64_t id) const = 0;
  virtual std::optional<TerrainFacts> terrain_object(std::uint64_t id) const = 0;
  // The ground-layer occupants of the cell that are still in the store, in
  // the cell's order, with their places inside the cell.
  virtual std::vector<occupancy::SpotCandidate> ground_candidates(CellRef cell) const = 0;
  // Two different houses: the ally matrix when it is built for the current
  // houses (a house without a row is never allied), else the alliances by
  // name.
  virtual bool houses_allied(InternedId a, InternedId b) const = 0;
  // A cell or dummy-cell target's aim (cell_ref_target_coord) or ground
  // (cell_ground_coord) coordinate.
  virtual std::optional<Point> cell_coordinate(const ProjectileTarget& target, bool aim) const = 0;
  // Rules.
  virtual bool onyx_rules() const = 0;
  virtual bool wall_switch() const = 0;
  virtual bool is_wall_overlay(std::uint16_t overlay) const = 0;
  // The Onyx blocking flag of the overlay's type.
  virtual bool overlay_blocks(std::uint16_t overlay) const = 0;
  virtual bool ignores_firestorm(InternedId projectile_type) const = 0;
  // The warhead's flag that the detonation query answers.
  virtual bool warhead_flag(InternedId warhead) const = 0;
  // Onyx firestorm walls.
  virtual bool firestorm_houses_empty() const = 0;
  virtual bool active_firestorm_wall(std::uint64_t building, std::optional<InternedId> source_owner) const = 0;
  // The flight's arithmetic: the x87-exact length of a vector, and the
  // reflection of a velocity off a slope (none: no reflection).
  virtual NativeF64Bits magnitude(const Vec3& v) const = 0;
  virtual std::optional<Vec3> slope_reflect(const Vec3& v, std::uint8_t slope, NativeF64Bits elasticity) const = 0;
};

// Answer codes.
inline constexpr std::uint8_t kNoCollision = 255;
inline constexpr std::uint8_t kNoAnswer = 254;
inline constexpr std::uint8_t kCollidedAtPoint = 2;
inline constexpr std::uint8_t kMotionAnswer = 3;
inline constexpr std::uint8_t kFirestormWall = 5;

enum class QueryKind : std::uint8_t { Motion = 0, Position = 1, Detonation = 2, Firestorm = 3 };

struct CollisionQuery {
  QueryKind kind = QueryKind::Position;
  // Motion: the velocity the flight carries and the step.
  Vec3 carried;
  ProjectileCollisionMotion motion;
  // The other kinds: the point asked about.
  Point point;
};

// The target as the warhead sees it at the detonation.
struct DetonationDetails {
  Point place;
  Point measured_to;
  Point aim;
  std::int32_t distance = 0;
  bool flies_high = false;
  bool on_ground = false;
  bool building_aim_offset = false;
  friend bool operator==(const DetonationDetails&, const DetonationDetails&) = default;
};

struct CollisionAnswer {
  std::uint8_t code = kNoCollision;
  Vec3 velocity;
  Point point;
  bool collided = false;
  bool reached_target = false;
  bool left_playfield = false;
  std::optional<DetonationDetails> detonation;
};

class ProjectileCollisionWorld {
 public:
  explicit ProjectileCollisionWorld(const CollisionWorldHost& host) : host_(host) {}

  // A terrain object in the air or an entity flying high; anything else, or
  // a missing object, false.
  bool high_flying(TargetCode kind, std::uint64_t id) const;
  // From a place to the object (a building measured to its edge); none for
  // other kinds and missing objects.
  std::optional<std::int32_t> target_distance(const Point& from, TargetCode kind, std::uint64_t id) const;
  std::optional<Point> target_coordinate(const ProjectileTarget& target, bool with_offset) const;
  bool allied(std::optional<std::uint64_t> a, std::uint64_t b) const;
  CollisionAnswer collide(const CollidingProjectile& projectile, const CollisionQuery& query) const;

 private:
  CollisionAnswer check_position(const CollidingProjectile& projectile, const Point& point) const;
  CollisionAnswer motion_step(const CollidingProjectile& projectile, const CollisionQuery& query) const;
  CollisionAnswer firestorm(const CollidingProjectile& projectile, const Point& point) const;
  CollisionAnswer detonation(const CollidingProjectile& projectile, const Point& point) const;
  bool source_exists(const CollidingProjectile& projectile) const;

  const CollisionWorldHost& host_;
};

}  // namespace sim::world::projectile_collision
