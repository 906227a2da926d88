/*
 * Turns one detonation into child projectiles. emit_projectile_shrapnel resolves the weapon and
 * child type, works out the count from the firer's distance, and goes on only if the cell at the
 * point has a fitting head. While the firer exists it walks the spread table and throws at the
 * heads it finds; what is left of the count goes to random cells near the point. Both paths end in
 * emit_child, which takes a native id, fills a spawn and admits it. Ids, interned names and random
 * draws come from the shared world, so the order of these steps is part of the result.
 */
#include "sim/combat/shrapnel.h"

#include <algorithm>
#include <array>
#include <bit>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/foundation.h"
#include "rules/object_type.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/combat_aoe.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/projectile_delivery.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/projectile/flight.h"
#include "sim/projectile/launch.h"
#include "sim/projectile/shot_admission.h"
#include "sim/projectile/store.h"
#include "sim/projectile/terrain_view.h"
#include "sim/projectile/world_flight.h"
#include "sim/terrain/terrain_object.h"
#include "sim/world/simulation.h"
#include "util/lepton.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace sim::combat::shrapnel {

namespace {

using map::resolved_terrain::native_cell::NativeCellQuery;
using projectile::ProjectileCoord;
using projectile::ProjectileTarget;

// The spread table's entries for a scan of n rings (n at most 11).
constexpr std::array<std::uint16_t, 12> kScanCells = combat_aoe::kRetailSpreadCounts;

// Non-owning pointers as the rule set gives them. resolve hands them out only with both set and
// the weapon's warhead present; emit_child dereferences all three without a test of its own.
struct Pieces {
  const rules::weapon_type::WeaponType* weapon = nullptr;
  const rules::projectile_type::ProjectileType* child = nullptr;
};

// Follows the chain from the payload's type name to its shrapnel weapon, then to that weapon's
// warhead and projectile. The first missing link gives none, before anything in the world has
// changed.
std::optional<Pieces> resolve(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                              const projectile::ProjectilePayload& payload) {
  const auto& named = payload.projectile_type;
  // The id must have been issued by this world's interner before its name is asked for.
  if (!named || !world.interner.issued(*named)) return std::nullopt;
  const auto* type = rules.projectile(world.interner.name(*named));
  if (type == nullptr || !type->shrapnel_weapon) return std::nullopt;
  Pieces pieces;
  pieces.weapon = rules.weapon(*type->shrapnel_weapon);
  if (pieces.weapon == nullptr || !pieces.weapon->warhead) return std::nullopt;
  pieces.child = rules.weapon_projectile(*pieces.weapon);
  if (pieces.child == nullptr) return std::nullopt;
  return pieces;
}

// An object's pose, a structure's with its foundation.
movement::ground_pose::PoseFacts pose_of(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                         const game_entity::GameEntity& e) {
  movement::ground_pose::PoseFacts facts = movement::entity_pose::pose_facts(e);
  // Only a structure takes its size from its type; without a type the facts stay as pose_facts
  // gave them.
  if (e.category == map::entities::EntityCategory::Structure) {
    if (const auto* type = fire_error_world::type_of(world, rules, e)) {
      const auto [width, height] = rules::foundation::dimensions(type->projected.foundation);
      facts.foundation_width = static_cast<std::uint8_t>(width);
      facts.foundation_height = static_cast<std::uint8_t>(height);
    }
  }
  return facts;
}

// An object's coordinate (a structure's foundation centre).
ProjectileCoord object_coord(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                             const game_entity::GameEntity& e) {
  const auto at = movement::ground_pose::object_get_coords(pose_of(world, rules, e), world.resolved_terrain_grid());
  return {at.x, at.y, at.z};
}

// Where a child aims at an object: its coordinate at its world height.
ProjectileCoord object_aim(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                           const game_entity::GameEntity& e) {
  // The pose is built once and used twice: x and y come from the same call as in object_coord, but
  // z is the world height instead of that call's z.
  const auto facts = pose_of(world, rules, e);
  const auto* grid = world.resolved_terrain_grid();
  const auto at = movement::ground_pose::object_get_coords(facts, grid);
  return {at.x, at.y, movement::ground_pose::object_world_z_leptons(facts, grid)};
}

// The centre cell of the point for the centre test.
std::optional<Cell> centre_cell(const world::Simulation& world, const ProjectileCoord& point) {
  // With a grid the query's cell is taken without an is_real test, unlike in scanned_cell. Without
  // one the point's own cell is used, and a cell outside 0 to 65535 gives none instead of wrapping
  // in the cast.
  if (const auto* grid = world.resolved_terrain_grid()) {
    const NativeCellQuery query = NativeCellQuery::canonical(*grid);
    const auto cell = movement::ground_pose::query_object_cell(query, {point.x, point.y});
    const auto [x, y] = query.coord(cell);
    return Cell{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
  }
  const std::int32_t cx = util::lepton::lepton_to_cell(point.x);
  const std::int32_t cy = util::lepton::lepton_to_cell(point.y);
  if (cx < 0 || cx > 0xFFFF || cy < 0 || cy > 0xFFFF) return std::nullopt;
  return Cell{static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy)};
}

// A scanned cell (cx + dx, cy + dy) in 16-bit cell coordinates.
std::optional<Cell> scanned_cell(const world::Simulation& world, std::int32_t cx, std::int32_t cy,
                                 combat_aoe::CellOffset offset) {
  // The sum is cut to 16 bits and read as signed: cell 0 with offset -1 gives -1, and 32768 gives
  // -32768. The lookup below, or the sign test when there is no grid, then decides on that wrapped
  // value.
  const auto x = static_cast<std::int16_t>(static_cast<std::uint16_t>(cx + offset.dx));
  const auto y = static_cast<std::int16_t>(static_cast<std::uint16_t>(cy + offset.dy));
  if (const auto* grid = world.resolved_terrain_grid()) {
    const NativeCellQuery query = NativeCellQuery::canonical(*grid);
    const auto cell = query.lookup(x, y);
    if (!cell.is_real()) return std::nullopt;
    const auto [qx, qy] = query.coord(cell);
    return Cell{static_cast<std::uint16_t>(qx), static_cast<std::uint16_t>(qy)};
  }
  if (x < 0 || y < 0) return std::nullopt;
  return Cell{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
}

// What stays the same for all children of one detonation. It holds references, so it must not
// outlive the call of emit_projectile_shrapnel that builds it.
struct Call {
  world::Simulation& world;
  const rules::ruleset::RuleSet& rules;
  const TerrainObjects& terrain;
  const Pieces& pieces;
  std::uint64_t source_id = 0;
  ProjectileCoord point;
};

// The child's target coordinate; none gives no child.
std::optional<ProjectileCoord> aim_of(const Call& call, const ProjectileTarget& target) {
  if (const auto* entity = std::get_if<projectile::EntityTarget>(&target)) {
    const game_entity::GameEntity* e = call.world.entities().get(entity->id);
    if (e == nullptr) return std::nullopt;
    return object_aim(call.world, call.rules, *e);
  }
  // Two levels of absence: an object the store does not hold gives no aim, while a held object
  // without a place aims at the zero coordinate and still gets a child. A placed one aims at its
  // cell centre, so cell 10 gives 10 * 256 + 128 = 2688.
  if (const auto* terrain = std::get_if<projectile::TerrainTarget>(&target)) {
    const auto held = call.terrain.held(call.world, terrain->id);
    if (!held) return std::nullopt;
    if (!*held) return ProjectileCoord{};
    const TerrainObjectPlace& place = **held;
    return ProjectileCoord{place.cell_x * 256 + 128, place.cell_y * 256 + 128, place.z};
  }
  // Cell targets end here too; random_target supplies their coordinate, which emit_child receives
  // as precomputed.
  return std::nullopt;
}

// Builds and admits one child. A precomputed aim is used as it is; otherwise aim_of looks the
// target up, and a target without a coordinate ends the call with the world untouched.
void emit_child(Call& call, const ProjectileTarget& target, std::optional<ProjectileCoord> precomputed,
                bool random_cell) {
  const std::optional<ProjectileCoord> aim = precomputed ? precomputed : aim_of(call, target);
  if (!aim) return;
  world::Simulation& world = call.world;
  if (!world.native_unique_ids) {
    util::invariant_failed("runtime constructor requires the admitted Scenario native-ID cursor");
  }
  // Taken only once the aim is known, so a target that yields no child uses up no id.
  const auto native_id = static_cast<std::uint32_t>(world.native_unique_ids->take_next());
  const rules::weapon_type::WeaponType& weapon = *call.pieces.weapon;
  const rules::projectile_type::ProjectileType& child = *call.pieces.child;

  projectile::ProjectileSpawn spawn;
  spawn.payload.projectile_type = world.interner.intern(child.name);
  // The weapon's name enters the payload only under onyx_plays; otherwise the field keeps its
  // default.
  if (call.rules.onyx_plays) spawn.payload.installed_weapon = world.interner.intern(weapon.name);
  spawn.payload.base_damage = weapon.damage;
  spawn.payload.warhead = world.interner.intern(*weapon.warhead);
  spawn.payload.damage_multiplier = 256;
  spawn.payload.bright = weapon.bright;
  spawn.target = target;
  // The clamp makes the value fit the 16-bit field set below: 0 becomes 1 and 70000 becomes 65535.
  // The launch velocity is worked out from the unclamped weapon speed.
  const std::int32_t speed = std::clamp(weapon.speed, 1, 65'535);
  projectile_delivery::apply_type(world, call.rules, child, false, speed, spawn);
  // Always ballistic and unguided, whatever the type's ROT, Arcing or
  // Vertical; cell collision is tested whenever it does not home.
  spawn.trajectory = projectile::BallisticTrajectory{};
  // These assignments must stay after apply_type, which is handed the same spawn, so that they
  // have the last word.
  spawn.guidance = std::nullopt;
  // A type with a rot of 5 gets no cell collision test here, even though its guidance has just
  // been removed; a rot of 0 or less gets one.
  spawn.collision.native_cell_collision = child.rot <= 0;
  spawn.tracks_target = false;
  spawn.source_id = call.source_id;
  spawn.velocity = projectile::launch::shrapnel_launch_velocity({call.point.x, call.point.y}, {aim->x, aim->y},
                                                                weapon.speed, random_cell);
  spawn.native_unique_id = native_id;
  spawn.launch_origin = call.point;
  spawn.launch_target = *aim;
  spawn.speed_leptons_per_frame = static_cast<std::uint16_t>(speed);
  // The child starts at the detonation point, not at the firer.
  projectile::admit_projectile(world, projectile::next_projectile_id(world), spawn, spawn.launch_origin);
}

// A random cell's target and its coordinate: a map cell, or the dummy cell
// off the map. Without a terrain grid every cell is a map cell of a fresh
// dummy, at level 0 and without a bridge.
std::pair<ProjectileTarget, ProjectileCoord> random_target(const world::Simulation& world, std::int32_t x,
                                                           std::int32_t y) {
  const auto* grid = world.resolved_terrain_grid();
  const projectile::TerrainView view(grid);
  if (grid == nullptr) {
    const auto rx = static_cast<std::int16_t>(x);
    const auto ry = static_cast<std::int16_t>(y);
    return {projectile::CellTarget{rx, ry}, view.cell_target_coord(rx, ry)};
  }
  // The lookup falls back to the dummy cell, so a draw that lands off the map still yields a
  // target and a child.
  const occupancy::CellRef cell = occupancy::get_cellclass_fallback(grid, x, y);
  if (cell.is_dummy()) return {projectile::DummyCellTarget{}, view.dummy_cell_target_coord()};
  // The target is named by the coordinates of the cell that was found, not by the x and y asked
  // for.
  const auto facts = cell.facts();
  const auto rx = static_cast<std::int16_t>(facts.x);
  const auto ry = static_cast<std::int16_t>(facts.y);
  return {projectile::CellTarget{rx, ry}, view.cell_target_coord(rx, ry)};
}

}  // namespace

GroundHead ground_head(const world::Simulation& world, const occupancy::OccupancyGrid& occupancy,
                       const TerrainObjects& terrain, std::optional<Cell> cell) {
  if (!cell) return NoHead{};
  const occupancy::CellOccupant* first = nullptr;
  // Occupants on other layers are passed over, so a cell holding only those counts as having no
  // ground occupant.
  if (const occupancy::CellOccupancy* list = occupancy.get(cell->x, cell->y)) {
    for (const occupancy::CellOccupant& o : list->occupants()) {
      if (o.layer == movement::locomotor::MovementLayer::Ground) {
        first = &o;
        break;
      }
    }
  }
  std::optional<std::uint64_t> member = terrain.member_at(world, *cell);
  // A cell may name an object the store no longer holds; such a member is treated as absent, and
  // the ground occupant decides alone.
  if (member && !terrain.held(world, *member)) member.reset();
  if (member) {
    // A non-building standing on a terrain object's cell hides it, while a building there does
    // not.
    if (first != nullptr && !first->is_building) return EntityHead{first->entity_id};
    return TerrainHead{*member};
  }
  if (first != nullptr) return EntityHead{first->entity_id};
  return NoHead{};
}

// A count of 0 or more is used as it stands. A negative count loses one child for each full cell
// of distance: -5 at 700 leptons gives 5 - 700 / 256 = 3, and at 1280 leptons 0. With the source
// gone a negative count gives 3.
std::uint32_t shrapnel_count(std::int32_t count, std::optional<std::int32_t> source_distance) {
  if (!source_distance) return static_cast<std::uint32_t>(count < 0 ? 3 : count);
  if (count >= 0) return static_cast<std::uint32_t>(count);
  // Widened first, because negating the lowest 32-bit value would overflow.
  const std::int64_t c = -std::int64_t{count};
  const std::int64_t d = *source_distance / 256;
  if (d >= c) return 0;
  return static_cast<std::uint32_t>(c - d);
}

// Settles the count and checks the centre cell before the first id or random draw is taken, so a
// detonation that throws nothing leaves both sequences as they were.
void emit_projectile_shrapnel(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                              const TerrainObjects& terrain, const projectile::ProjectileDetonation& source,
                              const ProjectileCoord& point) {
  const std::optional<Pieces> pieces = resolve(world, rules, source.payload);
  if (!pieces) return;
  // resolve has already found this type under this name, so the pointer needs no test.
  const auto* type = rules.projectile(world.interner.name(*source.payload.projectile_type));

  // The firer may be gone by now. Then there is no distance and no house, the scan of nearby heads
  // is left out, and the whole count goes to random cells.
  const game_entity::GameEntity* firer = world.entities().get(source.source_id);
  std::optional<std::int32_t> distance;
  std::optional<intern::InternedId> firer_house;
  if (firer != nullptr) {
    const ProjectileCoord at = object_coord(world, rules, *firer);
    // Subtracted as unsigned so that far-apart coordinates wrap, where signed overflow would be
    // undefined.
    const std::array<std::int32_t, 3> delta{
        static_cast<std::int32_t>(static_cast<std::uint32_t>(at.x) - static_cast<std::uint32_t>(point.x)),
        static_cast<std::int32_t>(static_cast<std::uint32_t>(at.y) - static_cast<std::uint32_t>(point.y)),
        static_cast<std::int32_t>(static_cast<std::uint32_t>(at.z) - static_cast<std::uint32_t>(point.z))};
    distance = util::native_x87::sqrt_approx_length(delta);
    firer_house = firer->owner;
  }
  const std::uint32_t count = shrapnel_count(type->shrapnel_count, distance);

  const GroundHead centre = ground_head(world, world.substrate.occupancy, terrain, centre_cell(world, point));
  if (const auto* entity = std::get_if<EntityHead>(&centre)) {
    const game_entity::GameEntity* e = world.entities().get(entity->id);
    // A structure at the centre, or a head whose entity is no longer stored, stops everything; a
    // terrain object lets it go on.
    if (e == nullptr || e->category == map::entities::EntityCategory::Structure) return;
  } else if (!std::holds_alternative<TerrainHead>(centre)) {
    return;
  }

  Call call{world, rules, terrain, *pieces, source.source_id, point};
  const std::int32_t cx = util::lepton::lepton_to_cell(point.x);
  const std::int32_t cy = util::lepton::lepton_to_cell(point.y);
  std::uint32_t emitted = 0;
  if (firer != nullptr) {
    // The weapon's range in whole cells: 1280 leptons give 5 rings. The upper bound of 11 is the
    // last index of kScanCells, and a negative range becomes 0.
    const std::int32_t rings = std::clamp(pieces->weapon->range_leptons / 256, 0, 11);
    // The table is fetched for the full 11 rings and cut to the prefix that belongs to this range,
    // so a shorter range visits the same cells in the same order and just stops sooner.
    const auto table =
        combat_aoe::retail_cell_spread(util::native_x87::NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(11.0)))
            .first(kScanCells[static_cast<std::size_t>(rings)]);
    // Entry 0 of the table is passed over.
    for (std::size_t i = 1; i < table.size(); ++i) {
      const GroundHead head =
          ground_head(world, world.substrate.occupancy, terrain, scanned_cell(world, cx, cy, table[i]));
      // The placeholder never reaches emit_child: each branch below either sets a target or moves
      // on to the next cell.
      ProjectileTarget target = projectile::NoTarget{};
      if (const auto* t = std::get_if<TerrainHead>(&head)) {
        target = projectile::TerrainTarget{t->id};
      } else if (const auto* entity = std::get_if<EntityHead>(&head)) {
        const game_entity::GameEntity* e = world.entities().get(entity->id);
        // The firer, vanished entities and those allied to the firer's house are skipped without
        // using up any of the count.
        if (entity->id == source.source_id || e == nullptr) continue;
        if (firer_house && world.house_alliances.is_allied(world.interner, *firer_house, e->owner)) continue;
        target = projectile::EntityTarget{entity->id};
      } else {
        continue;
      }
      emit_child(call, target, std::nullopt, false);
      // Counts the attempt, even when emit_child found no aim and made no child.
      if (++emitted == count) return;
    }
  }
  // With a count of 0 the equality test in the scan never matches, so emitted can be past the
  // count here. Without this check the loop below, which tests for inequality, would run on until
  // the number wrapped.
  if (emitted >= count) return;
  while (emitted != count) {
    // Two separate statements fix the order of the draws, dx before dy; as arguments of one call
    // their order would be unspecified. Each draw of 0 to 4 is shifted by -2, so from cell 50 the
    // result lies between 48 and 52.
    const auto dx = static_cast<std::int32_t>(world.scenario_rng.next_range_u32_inclusive(0, 4));
    const auto dy = static_cast<std::int32_t>(world.scenario_rng.next_range_u32_inclusive(0, 4));
    const auto [target, aim] = random_target(world, cx - 2 + dx, cy - 2 + dy);
    emit_child(call, target, aim, true);
    ++emitted;
  }
}

// The id comes from the cell index alone; whether the object is still stored is a separate
// question, which ground_head puts to held.
std::optional<std::uint64_t> WorldTerrainObjects::member_at(const world::Simulation& world, Cell cell) const {
  const auto& heads = *world.terrain_objects().cells;
  const auto found = heads.find({cell.x, cell.y});
  if (found == heads.end()) return std::nullopt;
  return found->second;
}

std::optional<std::optional<TerrainObjectPlace>> WorldTerrainObjects::held(const world::Simulation& world,
                                                                           std::uint64_t id) const {
  std::optional<std::optional<TerrainObjectPlace>> answer;
  const auto& objects = *world.terrain_objects().objects;
  const auto found = objects.find(id);
  if (found == objects.end()) return answer;
  // Fills the outer optional with an empty inner one, which already means held but without a
  // position. Only a centred location then adds the place.
  std::optional<TerrainObjectPlace>& place = answer.emplace();
  if (const auto* at = std::get_if<terrain_object::CenteredLocation>(&found->second.location)) {
    place.emplace(TerrainObjectPlace{.cell_x = static_cast<std::int16_t>(at->cell.first),
                                     .cell_y = static_cast<std::int16_t>(at->cell.second),
                                     .z = at->z_leptons});
  }
  return answer;
}

}  // namespace sim::combat::shrapnel
