/*
 * Connects projectile flight to the world's collision code. colliding copies a stored projectile
 * into the form the collision view expects, and Facts answers the view's questions about cells,
 * entities, occupancy and lines of fire from the simulation. Each public probe builds a query of
 * its own kind, hands it to the view with the copied projectile, and translates the answer back.
 * Reads of objects can be recorded in a list the caller supplies, so it learns which ids a result
 * rested on.
 */
#include "sim/projectile/world_collision.h"

#include <variant>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/foundation.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/line_of_fire.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/air_movement.h"
#include "sim/projectile/terrain_view.h"
#include "sim/strikes/projectile_collision.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"

namespace sim::projectile {

namespace {

namespace pc = world::projectile_collision;
using map::entities::EntityCategory;
using map::resolved_terrain::native_cell::NativeCellQuery;

constexpr std::uint32_t kBridgeFlag = 0x100;

// Flattens the target variant into a code and one 64-bit id. Kinds without a branch of their own
// become None with id 0.
pc::ProjectileTarget target_of(const ProjectileTarget& target) {
  return std::visit(
      [](const auto& t) -> pc::ProjectileTarget {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, EntityTarget>) {
          return {pc::TargetCode::Entity, t.id};
        } else if constexpr (std::is_same_v<T, CellTarget>) {
          // The cell's coordinates, packed as the collision reads them back.
          const auto x = static_cast<std::uint16_t>(t.rx);
          // Going through an unsigned 16-bit value stops a negative coordinate from spreading its
          // sign bits over the other half. Cell (3, 5) packs as 5 * 65536 + 3 = 327683, and
          // cell_coordinate unpacks it to 3 and 5.
          const auto y = static_cast<std::uint16_t>(t.ry);
          return {pc::TargetCode::Cell, (std::uint64_t{y} << 16) | x};
        } else if constexpr (std::is_same_v<T, DummyCellTarget>) {
          return {pc::TargetCode::DummyCell, 0};
        } else if constexpr (std::is_same_v<T, TerrainTarget>) {
          return {pc::TargetCode::Terrain, t.id};
        } else {
          return {pc::TargetCode::None, 0};
        }
      },
      target);
}

}  // namespace

pc::CollidingProjectile colliding(const Projectile& p) {
  pc::CollidingProjectile c;
  // A source of 0 means none, so the optional stays empty and no entity with id 0 is named as the
  // firer.
  if (p.source_id != 0) c.source_id = p.source_id;
  // The collision form has no empty type, so a projectile without one gets the default id.
  c.projectile_type = p.payload.projectile_type.value_or(InternedId{});
  c.warhead = p.payload.warhead;
  c.target = target_of(p.target);
  if (std::holds_alternative<BallisticTrajectory>(p.trajectory)) {
    c.trajectory = pc::ProjectileTrajectory::Ballistic;
  } else if (std::holds_alternative<VerticalTrajectory>(p.trajectory)) {
    c.trajectory = pc::ProjectileTrajectory::Vertical;
  } else {
    // Straight is also the answer for a trajectory that is neither ballistic nor vertical.
    c.trajectory = pc::ProjectileTrajectory::Straight;
  }
  const ProjectileCollisionPolicy& policy = p.collision;
  c.collision.elasticity_bits = NativeF64Bits::from_bits(policy.elasticity_bits);
  c.collision.level = policy.level;
  c.collision.subject_to_walls = policy.subject_to_walls;
  c.collision.subject_to_cliffs = policy.subject_to_cliffs;
  c.collision.flak_scatter = policy.flak_scatter;
  c.collision.anti_air = policy.anti_air;
  c.collision.inaccurate = policy.inaccurate;
  c.collision.subject_to_solid = policy.subject_to_solid;
  c.position = p.position;
  c.launch_origin = p.launch_origin;
  c.launch_target = p.launch_target;
  // The sign is lost only in form: line_of_fire_blocked reads these 16 bits back as signed values.
  c.previous_cell = {static_cast<std::uint16_t>(p.previous_cell.x), static_cast<std::uint16_t>(p.previous_cell.y)};
  c.on_bridge = p.on_bridge;
  return c;
}

// The world's facts as the collision view reads them. The world holds no
// overlay grid, terrain objects or firestorm walls yet: cells show no
// overlay, terrain targets are gone and no firestorm stops a projectile.
struct WorldCollision::Facts final : pc::CollisionWorldHost {
  // Members are set in order of declaration, so view receives this host while objects_read has no
  // value yet. The view may bind to the host here, but must not ask it for anything that reaches
  // saw.
  Facts(const world::Simulation& w, const rules::ruleset::RuleSet& r, std::vector<std::uint64_t>* read)
      : world(w), rules(r), terrain(w.resolved_terrain_grid()), view(*this), objects_read(read) {}

  const world::Simulation& world;
  const rules::ruleset::RuleSet& rules;
  TerrainView terrain;
  pc::ProjectileCollisionWorld view;
  std::vector<std::uint64_t>* objects_read;

  // Ids are added in the order they are read and may repeat. A null list turns recording off.
  void saw(std::uint64_t id) const {
    if (objects_read != nullptr) objects_read->push_back(id);
  }

  const map::resolved_terrain::grid::ResolvedTerrainGrid* grid() const { return world.resolved_terrain_grid(); }

  pc::CellFacts cell_at(std::int32_t x, std::int32_t y) const override {
    pc::CellFacts facts;
    const auto* g = grid();
    if (g == nullptr) {
      // Without a grid the cell comes from plain division: 900 falls in cell 3. Division rounds
      // toward zero, so -100 falls in cell 0. The other facts keep their defaults.
      facts.cell = {static_cast<std::uint16_t>(x / 256), static_cast<std::uint16_t>(y / 256)};
      return facts;
    }
    const NativeCellQuery query = NativeCellQuery::canonical(*g);
    const auto id = query.lookup_world(x, y);
    // The coordinates are read back from the cell that was found, not worked out from x and y, so
    // a point off the map reports the cell the query chose for it.
    const auto [cx, cy] = query.coord(id);
    facts.cell = {static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy)};
    facts.bridge_bit = (query.flags(id) & kBridgeFlag) != 0;
    facts.water = g->native_cell_is_water_set_tile(id);
    facts.slope = g->native_cell_ground_fields(id);
    // Deck level and occupancy belong to real cells only; for others both facts stay unset.
    if (const auto index = id.real_index()) {
      facts.real = true;
      facts.deck_level = g->corrected_high_bridge_deck_at(static_cast<std::size_t>(*index));
      facts.first_ground_building = world.substrate.occupancy.first_building_on_layer(facts.cell.x, facts.cell.y,
                                                                                      occupancy::MovementLayer::Ground);
      // The building is recorded because the cell's answer depends on it.
      if (facts.first_ground_building) saw(*facts.first_ground_building);
    }
    return facts;
  }
  std::int32_t ground_z(const pc::Point& at) const override { return terrain.ground_z(at); }
  std::int32_t surface_z(const pc::Point& at, bool on_bridge) const override {
    return terrain.surface_z(at, on_bridge);
  }
  bool line_of_fire_blocked(const pc::Point& at, pc::CellRef origin, pc::CellRef target, pc::CellRef previous,
                            const pc::CollidingProjectile& projectile) const override {
    combat::line_of_fire::WorldLineCells cells(world, rules);
    namespace lof = combat::line_of_fire;
    const lof::Switches switches{projectile.collision.subject_to_cliffs, projectile.collision.subject_to_walls, false};
    lof::LineFacts line;
    line.firer = projectile.source_id;
    // Only an entity target is named to the line check, since the id of a cell target holds packed
    // coordinates.
    if (projectile.target.kind == pc::TargetCode::Entity) line.target = projectile.target.id;
    // Undoes the unsigned storage of cell coordinates: 65535 becomes -1 again, where plain
    // widening would name a cell far off the map.
    const auto signed_cell = [](std::uint16_t c) { return static_cast<std::int32_t>(static_cast<std::int16_t>(c)); };
    const lof::CellFacts source = cells.cell(signed_cell(origin.x), signed_cell(origin.y));
    const lof::CellFacts aimed = cells.cell(signed_cell(target.x), signed_cell(target.y));
    const lof::CellFacts before = cells.cell(signed_cell(previous.x), signed_cell(previous.y));
    // Only whether something blocks is passed on; what blocks is dropped.
    return lof::cell_blocks_line_of_fire({at.x, at.y, at.z}, source, aimed, before, switches, line, cells).has_value();
  }
  bool has_terrain_grid() const override { return grid() != nullptr; }
  std::optional<std::pair<std::int32_t, std::int32_t>> map_size() const override {
    // Both halves of the size must be known, or the view is told there is none.
    if (!world.playfield_bounds || !world.playfield_size_height) return std::nullopt;
    return std::pair{world.playfield_bounds->base, *world.playfield_size_height};
  }
  std::optional<pc::EntityFacts> entity(std::uint64_t id) const override {
    // Only a live object counts: one that is dying is gone for a flight.
    saw(id);
    const game_entity::GameEntity* e = world.substrate.store.get(id);
    // The id was recorded before this lookup, so an answer of no entity is also traceable to the
    // object it asked about.
    if (e == nullptr || !e->is_object_alive()) return std::nullopt;
    pc::EntityFacts facts;
    facts.owner = e->owner;
    facts.building = e->category == EntityCategory::Structure;
    movement::ground_pose::PoseFacts pose = movement::entity_pose::pose_facts(*e);
    if (facts.building) {
      // A building takes its footprint from its type. When the type is not found, the pose keeps
      // the size pose_facts gave it.
      if (const auto* type = world::world_reads::object_type_of(world, rules, *e)) {
        const auto [width, height] = rules::foundation::dimensions(type->projected.foundation);
        pose.foundation_width = static_cast<std::uint8_t>(width);
        pose.foundation_height = static_cast<std::uint8_t>(height);
        // The type must name what it undeploys into and the rules must know that object; a name
        // alone is not enough.
        facts.one_cell_with_known_undeploy =
            type->is_1x1_with_undeploy() && type->undeploys_into && rules.object(*type->undeploys_into) != nullptr;
      }
    }
    facts.foundation_width = pose.foundation_width;
    facts.foundation_height = pose.foundation_height;
    // Both points are worked out from the pose, so the footprint has to be in place first. Moved
    // above that block, these lines would use the size from pose_facts for every building.
    const auto coords = movement::ground_pose::object_get_coords(pose, grid());
    const auto location = movement::ground_pose::object_location(pose, grid());
    facts.coords = {coords.x, coords.y, coords.z};
    facts.location = {location.x, location.y, location.z};
    // The aim starts out equal to the object's coordinates.
    facts.aim = facts.coords;
    std::optional<NativeCellQuery> query;
    if (const auto* g = grid()) query = NativeCellQuery::canonical(*g);
    // Points into the local optional, so query has to outlive both flying checks. Without a grid
    // they receive null.
    const NativeCellQuery* q = query ? &*query : nullptr;
    facts.high_flying = locomotion::air_movement::is_high_flying(*e, q, &rules, world.interner);
    // An object counts for the ground layer only when it flies neither high nor low.
    facts.ground_display_layer =
        !facts.high_flying && !locomotion::air_movement::is_low_flying(*e, q, &rules, world.interner);
    return facts;
  }
  std::optional<pc::TerrainFacts> terrain_object(std::uint64_t) const override { return std::nullopt; }
  std::vector<occupancy::SpotCandidate> ground_candidates(pc::CellRef cell) const override {
    std::vector<occupancy::SpotCandidate> out;
    const auto* occupants = world.substrate.occupancy.get(cell.x, cell.y);
    // A cell with no occupancy entry gives an empty list, not an error.
    if (occupants == nullptr) return out;
    for (const auto* occupant : occupants->iter_layer(occupancy::MovementLayer::Ground)) {
      // Recorded before the lookup, so occupants that turn out to be missing from the store are
      // listed too.
      saw(occupant->entity_id);
      const game_entity::GameEntity* e = world.substrate.store.get(occupant->entity_id);
      // Occupancy may name an object the store does not hold; it is skipped. Unlike entity, this
      // walk does not ask whether the object is alive.
      if (e == nullptr) continue;
      const auto xy = movement::ground_pose::position_world_xy(e->position);
      occupancy::SpotCandidate candidate{e->stable_id, xy.x, xy.y, std::nullopt};
      if (e->category == EntityCategory::Structure) {
        // Only a structure of a known type carries a size; other candidates are given by their
        // point alone.
        if (const auto* type = world::world_reads::object_type_of(world, rules, *e)) {
          candidate.structure_size = rules::foundation::dimensions(type->projected.foundation);
        }
      }
      out.push_back(candidate);
    }
    return out;
  }
  bool houses_allied(InternedId a, InternedId b) const override {
    return world.house_alliances.is_allied(world.interner, a, b);
  }
  std::optional<pc::Point> cell_coordinate(const pc::ProjectileTarget& target, bool aim) const override {
    // The dummy cell is handled first because its id of 0 would otherwise unpack as cell (0, 0).
    if (target.kind == pc::TargetCode::DummyCell) {
      return aim ? terrain.dummy_cell_target_coord() : terrain.dummy_cell_ground_coord();
    }
    if (target.kind != pc::TargetCode::Cell) return std::nullopt;
    // The low 16 bits hold x and the next 16 hold y, matching target_of. The casts restore
    // negative coordinates.
    const auto rx = static_cast<std::int16_t>(target.id & 0xFFFF);
    const auto ry = static_cast<std::int16_t>((target.id >> 16) & 0xFFFF);
    // The aim form lands on a bridge deck where there is one, the other form on the ground beneath
    // it.
    return aim ? terrain.cell_target_coord(rx, ry) : terrain.cell_ground_coord(rx, ry);
  }
  bool onyx_rules() const override { return rules.onyx_plays; }
  // No overlay reaches the view (cells show none), so the wall rules are
  // never asked; they answer as walls that stop projectiles.
  bool wall_switch() const override { return true; }
  bool is_wall_overlay(std::uint16_t overlay) const override { return rules.building_types.is_wall_overlay(overlay); }
  bool overlay_blocks(std::uint16_t) const override { return false; }
  bool ignores_firestorm(InternedId) const override { return false; }
  // The detonation keeps its point for no warhead: which warhead key sets
  // the flag is not settled, so every detonation resolves its point.
  bool warhead_flag(InternedId) const override { return false; }
  bool firestorm_houses_empty() const override { return true; }
  bool active_firestorm_wall(std::uint64_t, std::optional<InternedId>) const override { return false; }
  NativeF64Bits magnitude(const pc::Vec3& v) const override { return projectile_velocity_magnitude_double(v); }
  std::optional<pc::Vec3> slope_reflect(const pc::Vec3&, std::uint8_t, NativeF64Bits) const override {
    // The slope reflection of bouncing projectiles is the spark kernel's,
    // which the world does not run yet: the velocity is kept.
    return std::nullopt;
  }
};

// The world, the rules and the optional list are kept by reference or pointer, so they must
// outlive this object.
WorldCollision::WorldCollision(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                               std::vector<std::uint64_t>* objects_read)
    : facts_(std::make_unique<Facts>(world, rules, objects_read)) {}
// Defined here because unique_ptr needs the complete Facts type to destroy it, and Facts is
// defined in this file.
WorldCollision::~WorldCollision() = default;

std::optional<ProjectileCoord> WorldCollision::target_coordinate(const ProjectileTarget& target, int mode) const {
  const pc::ProjectileTarget seen = target_of(target);
  // Cells are answered by the host directly, and any mode but 0 asks for the aim point. Other
  // targets go through the view, where only mode 2 sets the flag, so mode 1 means the aim form for
  // a cell but not for an entity.
  if (seen.kind == pc::TargetCode::Cell || seen.kind == pc::TargetCode::DummyCell) {
    return facts_->cell_coordinate(seen, mode != 0);
  }
  return facts_->view.target_coordinate(seen, mode == 2);
}

std::optional<MotionAdjustment> WorldCollision::motion_probe(const Projectile& projectile, const ProjectileCoord&,
                                                             const ProjectileCollisionMotion& motion) const {
  pc::CollisionQuery query;
  query.kind = pc::QueryKind::Motion;
  // The view gets the velocity before the step apart from the proposed move, which pairs the
  // candidate position with the velocity after it.
  query.carried = motion.velocity_before;
  query.motion = {motion.candidate, motion.velocity_after};
  const pc::CollisionAnswer answer = facts_->view.collide(colliding(projectile), query);
  MotionAdjustment adjusted;
  // Velocity and position are copied whatever the outcome, so the caller continues from the view's
  // values even when none of the three flags is set.
  adjusted.velocity = answer.velocity;
  adjusted.position = answer.point;
  adjusted.detonate = answer.collided;
  adjusted.snap = answer.reached_target;
  adjusted.remove = answer.left_playfield;
  return adjusted;
}

CellProbeAnswer WorldCollision::cell_probe(const Projectile& projectile, const ProjectileCoord& at) const {
  pc::CollisionQuery query;
  query.kind = pc::QueryKind::Position;
  query.point = at;
  const pc::CollisionAnswer answer = facts_->view.collide(colliding(projectile), query);
  // Only this code counts as an impact. For any other the result is Clear and hands back the point
  // that was asked about.
  if (answer.code != pc::kCollidedAtPoint) return {CellProbeKind::Clear, at};
  return {CellProbeKind::CellImpact, answer.point};
}

std::optional<ImpactProbeAnswer> WorldCollision::impact_probe(const Projectile& projectile,
                                                              const ProjectileCoord& at) const {
  pc::CollisionQuery query;
  query.kind = pc::QueryKind::Detonation;
  query.point = at;
  const pc::CollisionAnswer answer = facts_->view.collide(colliding(projectile), query);
  // The view gives details only when it resolved a detonation; without them there is no impact to
  // report.
  if (!answer.detonation) return std::nullopt;
  const pc::DetonationDetails& d = *answer.detonation;
  ImpactProbeAnswer hit;
  hit.anchor = d.place;
  hit.body = d.measured_to;
  hit.aim = d.aim;
  hit.distance = d.distance;
  hit.high_flying = d.flies_high;
  // The details' order: a target flying high and not standing on the
  // ground takes the wider reach.
  hit.in_air = d.on_ground;
  hit.offset_aim = d.building_aim_offset;
  // Code 1 tells the caller to leave the detonation where it is instead of moving it to the
  // anchor.
  hit.keep_point = answer.code == 1;
  return hit;
}

bool WorldCollision::settle_probe(const Projectile& projectile, const ProjectileCoord& at) const {
  pc::CollisionQuery query;
  query.kind = pc::QueryKind::Firestorm;
  query.point = at;
  // Compares the code alone; the point and velocity in the answer are ignored.
  return facts_->view.collide(colliding(projectile), query).code == pc::kFirestormWall;
}

}  // namespace sim::projectile
