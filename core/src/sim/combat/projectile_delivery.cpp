/*
 * Turns a fired shot into a projectile in the world, in two stages. FiredBullet::launched resolves
 * the aim point and settles the starting velocity and speed, giving nothing when the target has no
 * point. admit_bullet then copies the bullet into a spawn, has apply_type add the flight,
 * collision, guidance and fuse settings of the projectile type, and admits it. launched does not
 * fill in source_id, which admission reads.
 */
#include "sim/combat/projectile_delivery.h"

#include <bit>
#include <variant>

#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/in_range.h"
#include "sim/game_entity/game_entity.h"
#include "sim/projectile/geometry.h"
#include "sim/projectile/launch.h"
#include "sim/projectile/launch_record.h"
#include "sim/projectile/shot_admission.h"
#include "sim/projectile/store.h"
#include "sim/projectile/terrain_view.h"
#include "sim/projectile/world_flight.h"
#include "sim/world/simulation.h"

namespace sim::combat::projectile_delivery {

namespace {

using projectile::ProjectileCoord;
using util::native_x87::NativeF64Bits;

// Carries the double over bit for bit with no numeric conversion: 1.0 becomes 0x3FF0000000000000.
NativeF64Bits double_bits(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }

// Projectiles fired at aircraft are armed from their first frame.
std::int32_t arm_delay(const world::Simulation& world, const rules::projectile_type::ProjectileType& type,
                       const projectile::ProjectileTarget& target) {
  // Only a live Aircraft entity gets a delay of 0. With an arm value of 5, a shot at a vehicle, at
  // a cell or at an entity already gone keeps 5.
  if (const auto* entity = std::get_if<projectile::EntityTarget>(&target)) {
    const game_entity::GameEntity* e = world.entities().get(entity->id);
    if (e != nullptr && e->category == map::entities::EntityCategory::Aircraft) return 0;
  }
  return type.arm;
}

const rules::projectile_type::ProjectileType* payload_type(const world::Simulation& world,
                                                           const rules::ruleset::RuleSet& rules,
                                                           const projectile::ProjectilePayload& payload) {
  // Null means no type was named, its reference was never issued, or the rules do not know it.
  // launched then leaves the velocity as given, and admit_bullet uses the fallback type.
  if (!payload.projectile_type || !world.interner.issued(*payload.projectile_type)) return nullptr;
  return rules.projectile(world.interner.name(*payload.projectile_type));
}

}  // namespace

std::optional<ProjectileCoord> target_coord(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                            const projectile::ProjectileTarget& target) {
  const projectile::TerrainView terrain(world.resolved_terrain_grid());
  if (const auto* entity = std::get_if<projectile::EntityTarget>(&target)) {
    const game_entity::GameEntity* e = world.entities().get(entity->id);
    // An entity that is gone has no aim point, and neither does a target kind not handled below.
    // Callers must take the empty result as no shot.
    if (e == nullptr) return std::nullopt;
    const in_range::Coord c = in_range::entity_center(world, rules, *e);
    return ProjectileCoord{c.x, c.y, c.z};
  }
  if (const auto* cell = std::get_if<projectile::CellTarget>(&target))
    return terrain.cell_target_coord(cell->rx, cell->ry);
  if (std::holds_alternative<projectile::DummyCellTarget>(target)) return terrain.dummy_cell_target_coord();
  return std::nullopt;
}

std::optional<FiredBullet> FiredBullet::launched(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                 const projectile::ProjectileTarget& target,
                                                 const projectile::ProjectilePayload& payload,
                                                 const ProjectileCoord& source_coord,
                                                 const projectile::ProjectileVelocity& velocity,
                                                 std::uint32_t native_unique_id, std::int32_t launch_speed) {
  // Resolved before anything is built, so a lost target ends the launch here. The namespace is
  // needed because the bullet's own target_coord field hides the function.
  const std::optional<ProjectileCoord> at = projectile_delivery::target_coord(world, rules, target);
  if (!at) return std::nullopt;
  FiredBullet bullet;
  bullet.payload = payload;
  bullet.target = target;
  bullet.velocity = velocity;
  // A homing type (turn rate above 0) keeps its direction but starts at speed 1. A shot launched
  // at 40 starts at about 1, while launch_speed keeps 40 and later becomes the guidance's maximum
  // speed.
  if (const auto* type = payload_type(world, rules, payload); type != nullptr && type->rot > 0) {
    namespace launch = projectile::launch;
    bullet.velocity =
        launch::stored_vector(launch::scale_to_speed(launch::loaded_vector(velocity), 1, launch::kHomingOrder));
  }
  bullet.native_unique_id = native_unique_id;
  bullet.target_coord = *at;
  bullet.launch_speed = launch_speed;
  bullet.source_coord = source_coord;
  // Measured after the homing rescale, so the speed matches the velocity stored in the bullet and
  // not the one passed in.
  bullet.speed = projectile::speed_of(bullet.velocity);
  if (const auto* entity = std::get_if<projectile::EntityTarget>(&target)) {
    // No null check is needed: target_coord gave a point for this entity only because the same
    // lookup found it.
    bullet.target_on_bridge = world.entities().get(entity->id)->on_bridge.value;
  }
  return bullet;
}

void apply_type(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                const rules::projectile_type::ProjectileType& t, bool fallback, std::int32_t max_speed,
                projectile::ProjectileSpawn& spawn) {
  using namespace projectile;
  const bool homing = t.rot > 0;
  // The order decides mixed types: vertical wins over everything, and homing flies straight only
  // when it is not arcing. A type with turn rate 5 that also arcs gets the ballistic path, yet
  // still receives guidance below.
  if (t.vertical) {
    spawn.trajectory = VerticalTrajectory{
        .detonation_altitude = t.detonation_altitude, .acceleration = t.acceleration, .max_speed = max_speed};
  } else if (homing && !t.arcing) {
    spawn.trajectory = StraightTrajectory{};
  } else {
    spawn.trajectory = BallisticTrajectory{};
  }
  ProjectileCollisionPolicy& c = spawn.collision;
  c.level = t.level;
  c.subject_to_walls = t.subject_to_walls;
  // Turned off by homing or vertical flight alone, whatever trajectory was chosen, so a homing
  // type that arcs does not get it either.
  c.native_cell_collision = !homing && !t.vertical;
  c.dropping = t.dropping;
  c.subject_to_cliffs = t.subject_to_cliffs;
  c.flak_scatter = t.flak_scatter;
  c.anti_air = t.aa;
  c.airburst = t.airburst;
  c.inaccurate = t.inaccurate;
  c.floater = t.floater;
  c.elasticity_bits = t.elasticity.bits();
  c.arcing = t.arcing;
  if (homing) {
    ProjectileGuidance g;
    g.rot = t.rot;
    // This variation comes from the general rules and is shared by all homing types; the turn rate
    // beside it is the type's own.
    g.missile_rot_var = double_bits(rules.general.missile_rot_var);
    g.course_lock_duration = t.course_lock_duration;
    g.max_speed = max_speed;
    g.acceleration = t.acceleration;
    g.very_high = t.very_high;
    spawn.guidance = g;
  }
  // Reads the spawn's target, so the caller must set that before calling apply_type.
  spawn.arm_frames = arm_delay(world, t, spawn.target);
  // A fallback type leaves the spawn's visual fields as they were. For a real type the values must
  // fit 0 to 255, since the casts keep only the low eight bits: 300 would become 44.
  if (!fallback) {
    spawn.visual.anim_low = static_cast<std::uint8_t>(t.anim_low);
    spawn.visual.anim_high = static_cast<std::uint8_t>(t.anim_high);
    spawn.visual.anim_rate = static_cast<std::uint8_t>(t.anim_rate);
    spawn.visual.runtime_countdown = static_cast<std::uint8_t>(t.anim_rate);
  }
  // Homing turns the fuse on by itself, while the type's ranged flag counts only for a type found
  // in the rules.
  spawn.ranged_fuse = homing || (!fallback && t.ranged);
}

std::uint64_t admit_bullet(world::Simulation& world, const rules::ruleset::RuleSet& rules, const FiredBullet& bullet) {
  const rules::projectile_type::ProjectileType* type = payload_type(world, rules, bullet.payload);
  const bool fallback = type == nullptr;
  const rules::projectile_type::ProjectileType& t =
      fallback ? rules::projectile_type::ProjectileType::fallback() : *type;
  projectile::ProjectileSpawn spawn;
  spawn.payload = bullet.payload;
  spawn.target = bullet.target;
  spawn.source_id = bullet.source_id;
  // Must follow the target assignment, because the arm delay depends on what is being shot at. The
  // launch speed goes in as the maximum speed, separate from the current speed set below.
  apply_type(world, rules, t, fallback, bullet.launch_speed, spawn);
  spawn.velocity = bullet.velocity;
  spawn.speed_leptons_per_frame = bullet.speed;
  spawn.native_unique_id = bullet.native_unique_id;
  spawn.launch_origin = bullet.source_coord;
  spawn.launch_target = bullet.target_coord;
  const std::uint64_t id =
      projectile::admit_projectile(world, projectile::next_projectile_id(world), spawn, spawn.launch_origin);
  // Every admitted bullet takes its firer's houses from the construction
  // scheme, before an instant one detonates.
  projectile::construct_bullet_scheme(world, rules, id);
  // Uses the aim point and bridge flag saved at launch, not a new lookup of the target. The id is
  // returned for these bullets too, so a caller should not assume that it still names a projectile
  // in flight.
  if (t.inviso) world.substrate.projectiles.fire_inviso(id, bullet.target_coord, bullet.target_on_bridge);
  return id;
}

}  // namespace sim::combat::projectile_delivery
