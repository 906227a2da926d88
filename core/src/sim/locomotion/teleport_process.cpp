// The teleport move-to, its landing-point resolution and the warp-out.

#include "sim/locomotion/teleport_process.h"

#include <algorithm>

#include "map/bridge_facts.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/ruleset/general.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/walk_head.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/pathfinding/native_zone.h"
#include "util/ascii.h"
#include "util/lepton.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::locomotion::teleport_process {
namespace {

using game_entity::GameEntity;
using map::cell_grid::NativeCellIdentity;
using map::entities::EntityCategory;
using map::resolved_terrain::native_cell::NativeCellQuery;
using rules::locomotor_type::LocomotorKind;
using teleport_movement::TeleportRuntime;

// Resolves where a teleporting object lands and arms its warp; the warp-out animation is a
// separate call. The move-to refuses movers that may not warp, clears the occupation mark of the
// old point, resolves a landing by category, stores it in the runtime's resolved field and marks
// it before arming. Infantry gets a sub-cell spot in the target cell or, failing that, beside its
// navigation object; other objects get a cell centre, or keep their old landing point. Host calls
// run between these steps, so the object is looked up again by id instead of being held across the
// whole move.
constexpr std::string_view kLogTarget = "tilmark::sim::locomotion::teleport_process";

// An object more than this above the ground of a bridge cell lands on the
// upper layer.
constexpr std::int32_t kUpperLayerStep = 312;

// Null covers three cases: no locomotor, a locomotor of another kind, and a teleport locomotor
// whose payload holds no TeleportRuntime.
const TeleportRuntime* teleport_runtime(const GameEntity& object) {
  if (!object.locomotor || object.locomotor->kind != LocomotorKind::Teleport) return nullptr;
  return object.locomotor->runtime_payload.get_if<TeleportRuntime>();
}
// The cast only gives back the write access that the caller's own non-const reference already had.
TeleportRuntime* teleport_runtime(GameEntity& object) {
  return const_cast<TeleportRuntime*>(teleport_runtime(std::as_const(object)));
}

DriveCoord current_point(const GameEntity& object) {
  const auto c = movement::ground_pose::position_world_coord(object.position);
  return {c.x, c.y, c.z};
}

// Division truncates toward zero, so a coordinate less than one cell below zero yields cell 0, not
// -1.
std::int32_t cell_of(std::int32_t lepton) { return lepton / util::lepton::kLeptonsPerCell; }

// A failed height query is passed on by its message text alone.
util::Result<std::int32_t> ground_height(const NativeCellQuery& query, std::int32_t x, std::int32_t y) {
  const auto height = movement::ground_pose::query_ground_height(query, {x, y});
  if (!height) return util::fail("{}", height.error().message());
  return *height;
}

// Mission numbers whose navigation target may force an infantry's spot.
bool forcing_mission(std::int32_t mission) { return mission == 7 || mission == 8 || mission == 9 || mission == 25; }

// Tells whether the navigation target stands in the landing cell. An infantry target never counts,
// a structure is matched through the occupancy grid, and other categories are matched by their own
// cell position.
bool nav_object_in_cell(const TeleportWorld& world, const GameEntity& object, std::int32_t cx, std::int32_t cy,
                        NativeCellIdentity identity) {
  if (!object.navigation.nav_com) return false;
  const auto* nav = std::get_if<components::NavObject>(&object.navigation.nav_com->value);
  if (nav == nullptr) return false;
  const GameEntity* target = world.store.get(nav->id);
  if (target == nullptr) return false;
  switch (target->category) {
    case EntityCategory::Infantry:
      return false;
    case EntityCategory::Structure: {
      if (identity.is_dummy()) return false;
      const auto [nx, ny] = world.terrain->native_cell_coord(identity);
      return world.occupancy.first_building_on_layer(static_cast<std::uint16_t>(nx), static_cast<std::uint16_t>(ny),
                                                     MovementLayer::Ground) == nav->id;
    }
    default:
      // The cell numbers are narrowed to 16 bits to match the stored position, so -1 compares as
      // 65535.
      return target->position.rx == static_cast<std::uint16_t>(cx) &&
             target->position.ry == static_cast<std::uint16_t>(cy);
  }
}

// Zone 0 stands both for a missing zone grid and for a cell without a zone. The terrain is
// dereferenced unchecked once zones exist, so callers check it first.
std::uint32_t zone_at(const TeleportWorld& world, std::int32_t x, std::int32_t y, MovementZone zone, bool bridge) {
  if (world.zones == nullptr) return 0;
  const auto query = NativeCellQuery::canonical(*world.terrain);
  return pathfinding::zone_map::get_zone_id_native_in_query(*world.zones, x, y, zone, bridge, query).value_or(0);
}

// Tries the target cell first, then the fallback beside the navigation object when no spot was
// found or the entry query answers nonzero.
util::Result<std::optional<DriveCoord>> resolve_infantry(TeleportWorld& world, std::uint64_t id,
                                                         const DriveCoord& target, bool upper) {
  // The mission is commenced before the force test, because that test reads the current or queued
  // mission. The object is fetched only afterwards, so no pointer spans these host calls.
  if (world.host.mission_ready_to_commence(id)) {
    if (auto commenced = world.host.commence_mission(id); !commenced) {
      return util::fail("Teleport resolver Commence: {}", commenced.error().message());
    }
  }
  const GameEntity* object = world.store.get(id);
  if (object == nullptr) return util::fail("Teleport resolution lost its owner");
  const std::int32_t cx = cell_of(target.x);
  const std::int32_t cy = cell_of(target.y);
  const NativeCellIdentity identity =
      world.terrain->native_cell_identity(static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy));
  // Both conditions are needed: one of the listed missions and a navigation target standing in the
  // landing cell itself.
  const bool force =
      forcing_mission(object->mission.current_or_queued()) && nav_object_in_cell(world, *object, cx, cy, identity);
  auto landing = teleport_place_infantry(world, identity, target, upper, force);
  if (!landing) return landing;
  // Stored before the entry query, even when it is empty. This value is provisional, as
  // teleport_move_to overwrites it with the final result.
  if (GameEntity* held = world.store.get_mut(id)) {
    if (auto* runtime = teleport_runtime(*held)) runtime->resolved = *landing;
  }
  // An empty landing turns into (0, 0, 0), so the entry query is still asked, about cell (0, 0).
  // Its code then makes no difference, since an empty landing takes the fallback anyway, but its
  // error still ends the resolution.
  const DriveCoord at = landing->value_or(DriveCoord{});
  const NativeCellIdentity landing_cell = world.terrain->native_cell_identity(static_cast<std::int16_t>(cell_of(at.x)),
                                                                              static_cast<std::int16_t>(cell_of(at.y)));
  const auto code = world.host.infantry_can_enter(id, landing_cell);
  if (!code) return std::unexpected(code.error());
  // The fallback's answer is final; its spot gets no second entry query here.
  if (*code != 0 || !*landing) return teleport_infantry_object_fallback(world, id, upper, force);
  return landing;
}

// Returning the old landing point makes teleport_move_to arm the warp to it again. When there was
// none, the same return means that no landing was found.
util::Result<std::optional<DriveCoord>> resolve_other(TeleportWorld& world, std::uint64_t id, const DriveCoord& target,
                                                      bool upper, const std::optional<DriveCoord>& old_resolved) {
  std::int32_t x = cell_of(target.x);
  std::int32_t y = cell_of(target.y);
  // Cell (0, 0) stands for no landing cell: the old landing point holds.
  if (x == 0 && y == 0) return old_resolved;
  const auto enterable = world.host.mover_can_enter(id, x, y);
  if (!enterable) return std::unexpected(enterable.error());
  if (!*enterable) {
    const auto movement = world.host.type_movement(id);
    if (!movement) return util::fail("Teleport Unit resolution requires its type");
    // The search zone is that of the blocked target cell, not of the cell the mover stands in.
    const std::uint32_t zone = zone_at(world, x, y, movement->zone, upper);
    const auto nearby = world.host.nearby_passable_cell(x, y, zone, *movement, upper);
    // A search without a result becomes cell (0, 0), so both ways of finding nothing share the
    // next test.
    std::tie(x, y) = nearby.value_or(std::pair<std::int32_t, std::int32_t>{0, 0});
    if (x == 0 && y == 0) return old_resolved;
  }
  // Without an old landing point nothing is cleared.
  if (old_resolved) world.host.object_raw_receiver_at(id, *old_resolved, false);
  const NativeCellIdentity identity =
      world.terrain->native_cell_identity(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  const auto [nx, ny] = world.terrain->native_cell_coord(identity);
  // Cell 5 gives 5 * 256 + 128 = 1408, the middle of its range from 1280 to 1535.
  const std::int32_t px = std::int32_t{nx} * 256 + 128;
  const std::int32_t py = std::int32_t{ny} * 256 + 128;
  const auto height = ground_height(NativeCellQuery::canonical(*world.terrain), px, py);
  if (!height) return std::unexpected(height.error());
  const DriveCoord point{px, py, *height};
  world.host.object_raw_receiver_at(id, point, true);
  return point;
}

// Clears the old mark first, so the later placement and entry queries run without it. The id must
// name a live object with a teleport runtime, which teleport_move_to has checked.
util::Result<std::optional<DriveCoord>> resolve_landing(TeleportWorld& world, std::uint64_t id,
                                                        const DriveCoord& target, const DriveCoord& old_point) {
  world.host.object_raw_receiver_at(id, old_point, false);
  const GameEntity& object = *world.store.get(id);
  const auto query = NativeCellQuery::canonical(*world.terrain);
  const NativeCellIdentity identity = world.terrain->native_cell_identity(static_cast<std::int16_t>(cell_of(target.x)),
                                                                          static_cast<std::int16_t>(cell_of(target.y)));
  // The upper layer is considered only for a target cell with a structural bridge; any other cell
  // lands on the ground.
  bool upper = false;
  if ((world.terrain->native_cell_flags(identity) & map::bridge_facts::kStructuralBridgeFlag) != 0) {
    const auto ground = ground_height(query, target.x, target.y);
    if (!ground) return std::unexpected(ground.error());
    // Compares the object's present height with the ground at the target. With ground 0, a height
    // of 312 stays on the lower layer and 313 goes to the upper one. The sum is 64-bit so that it
    // can't overflow.
    upper = std::int64_t{current_point(object).z} > std::int64_t{*ground} + kUpperLayerStep;
  }
  if (object.category == EntityCategory::Infantry) return resolve_infantry(world, id, target, upper);
  return resolve_other(world, id, target, upper, teleport_runtime(object)->resolved);
}

}  // namespace

util::Result<bool> teleport_move_to(TeleportWorld& world, std::uint64_t id, const DriveCoord& target, bool immediate) {
  GameEntity* object = world.store.get_mut(id);
  if (object == nullptr) return util::fail("Teleport MoveTo lost owner");
  TeleportRuntime* runtime = teleport_runtime(*object);
  // An object without a teleport runtime answers false and keeps its destination, unlike a refused
  // one.
  if (runtime == nullptr) return false;

  // Deactivation and lost power count only in the extension form; the remaining conditions apply
  // in both forms.
  const bool refused = (world.onyx_form && (object->deactivated.value || !object->locomotor->powered)) ||
                       object->emp_remaining() > 0 ||
                       (object->category == EntityCategory::Unit && world.host.unit_row_linked(id)) ||
                       object->parasite.paralysis.time_left(world.frame) > 0 ||
                       object->being_warped_out.value_or(false) || world.host.is_warping_in(id);
  if (refused) {
    // Looked up again because host calls ran during the test. A refusal leaves the occupation
    // marks as they are.
    if (GameEntity* still = world.store.get_mut(id)) still->navigation.nav_com.reset();
    return false;
  }

  const DriveCoord here = current_point(*object);
  // The mark to clear lies at the last landing point if there is one, otherwise where the object
  // stands.
  const DriveCoord old_point = runtime->resolved.value_or(here);
  const bool infantry = object->category == EntityCategory::Infantry;
  // With the latch set, nothing is resolved and the new target is ignored. An existing landing
  // point is marked again and requested; infantry never takes this branch.
  if (!infantry && world.host.chrono_warp_latch(id)) {
    world.host.object_raw_receiver_at(id, old_point, false);
    GameEntity* latched = world.store.get_mut(id);
    TeleportRuntime* held = latched != nullptr ? teleport_runtime(*latched) : nullptr;
    if (held != nullptr && held->resolved) {
      const DriveCoord resolved = *held->resolved;
      world.host.object_raw_receiver_at(id, resolved, true);
      world.host.object_raw_receiver_at(id, resolved, true);
      held->requested = true;
      return true;
    }
    // Without a landing point only the current position is marked.
    world.host.object_raw_receiver_at(id, here, true);
    world.host.assign_null_destination(id);
    return false;
  }
  // This check and the terrain check come before resolve_landing clears the old mark, so their
  // errors leave marks and destination untouched.
  if (infantry && !world.host.infantry_destination_inputs_available(id)) {
    return util::fail("Teleport Infantry resolution requires available class inputs");
  }
  if (world.terrain == nullptr) return util::fail("Teleport resolution requires map cells");

  // A resolution error is logged and then handled as no landing, so the caller gets false and not
  // the error.
  std::optional<DriveCoord> landing;
  if (auto resolved = resolve_landing(world, id, target, old_point)) {
    landing = *resolved;
  } else {
    util::log::debug(kLogTarget, "Teleport resolution {} refused: {}", id, resolved.error().message());
  }
  // The earlier pointers are dropped because resolving ran host calls, including a possible
  // mission start.
  object = world.store.get_mut(id);
  runtime = object != nullptr ? teleport_runtime(*object) : nullptr;
  if (runtime == nullptr) util::invariant_failed("a teleporting object keeps its teleport locomotor while it resolves");
  // Written even when empty, which also removes a provisional infantry spot that the entry query
  // turned down.
  runtime->resolved = landing;

  if (landing) {
    world.host.object_raw_receiver_at(id, *landing, true);
    // The foundation is asked for before the object is fetched again, so no host call comes
    // between that lookup and the arming.
    const auto foundation = world.host.foundation_size(id);
    object = world.store.get_mut(id);
    if (object == nullptr) return false;
    return teleport_movement::arm_teleport(*object, *landing, world.terrain, world.rules, immediate, foundation);
  }
  // resolve_landing cleared the old mark, so the object is marked where it now stands; otherwise
  // it would hold no mark there.
  world.host.object_raw_receiver_at(id, current_point(*object), true);
  world.host.assign_null_destination(id);
  return false;
}

util::Result<std::optional<DriveCoord>> teleport_place_infantry(TeleportWorld& world, NativeCellIdentity identity,
                                                                const DriveCoord& target, bool upper, bool force) {
  if (world.terrain == nullptr) return util::fail("Teleport placement requires map cells");
  // A dummy identity keeps the off-map key, and the host is still asked for a spot with it.
  occupancy::RawCell key = occupancy::RawCell::off_map();
  if (identity.is_real()) {
    const auto [nx, ny] = world.terrain->native_cell_coord(identity);
    key = occupancy::RawCell::at(static_cast<std::uint16_t>(nx), static_cast<std::uint16_t>(ny));
  }
  const auto spot = world.host.place_infantry_in_native_cell(key, upper ? MovementLayer::Bridge : MovementLayer::Ground,
                                                             target, force);
  // No free spot is an empty success, not an error, which lets resolve_infantry go on to its
  // fallback.
  if (!spot) return std::optional<DriveCoord>{};
  // The ground is read at the target point, not at the chosen spot.
  const auto ground = ground_height(NativeCellQuery::canonical(*world.terrain), target.x, target.y);
  if (!ground) return std::unexpected(ground.error());
  // The addition is unsigned so that an overflow wraps instead of being undefined. A ground of 104
  // gives 520 on the upper layer.
  const std::int32_t height = static_cast<std::int32_t>(static_cast<std::uint32_t>(*ground) +
                                                        (upper ? movement::ground_pose::kDeckRiseLeptons : 0u));
  return std::optional<DriveCoord>{walk_head::spot_point(target.x, target.y, *spot, height)};
}

// Without a navigation object the answer is empty, while a failed host query or missing map data
// is an error.
util::Result<std::optional<DriveCoord>> teleport_infantry_object_fallback(TeleportWorld& world, std::uint64_t id,
                                                                          bool upper, bool force) {
  const GameEntity* object = world.store.get(id);
  if (object == nullptr) return util::fail("Teleport resolution lost its owner");
  if (!object->navigation.nav_com ||
      !std::holds_alternative<components::NavObject>(object->navigation.nav_com->value)) {
    return std::optional<DriveCoord>{};
  }
  const auto movement = world.host.type_movement(id);
  if (!movement) return util::fail("Teleport resolution requires its type");
  const auto target = world.host.nav_target_coordinate(id);
  if (!target) return std::unexpected(target.error());
  const auto own = world.host.foot_navigation_coordinate(id);
  if (!own) return std::unexpected(own.error());
  const auto on_bridge = world.host.foot_should_be_on_bridge(id);
  if (!on_bridge) return std::unexpected(on_bridge.error());
  if (world.terrain == nullptr) return util::fail("Teleport resolution requires map cells");
  if (world.zones == nullptr) return util::fail("Teleport resolution requires zone topology");

  // The zone comes from the infantry's own cell, so the search looks for a cell in the zone it is
  // in now. resolve_other uses the target's zone instead.
  const std::uint32_t zone = zone_at(world, cell_of(own->x), cell_of(own->y), movement->zone, *on_bridge);
  const std::int32_t tx = cell_of(target->x);
  const std::int32_t ty = cell_of(target->y);
  const NativeCellIdentity target_cell =
      world.terrain->native_cell_identity(static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty));
  // This flag steers only the cell search. The layer of the spot still follows the upper value
  // decided for the original target.
  const bool bridge = (world.terrain->native_cell_flags(target_cell) & map::bridge_facts::kStructuralBridgeFlag) != 0;
  const auto nearby = world.host.nearby_passable_cell(tx, ty, zone, *movement, bridge);
  if (!nearby || (nearby->first == 0 && nearby->second == 0)) return std::optional<DriveCoord>{};
  const NativeCellIdentity identity = world.terrain->native_cell_identity(static_cast<std::int16_t>(nearby->first),
                                                                          static_cast<std::int16_t>(nearby->second));
  // Cell (3, 7) gives the centre (896, 1920). The height stays 0 because teleport_place_infantry
  // reads the ground itself.
  const DriveCoord centre{nearby->first * 256 + 128, nearby->second * 256 + 128, 0};
  return teleport_place_infantry(world, identity, centre, upper, force);
}

void teleport_warp_out(TeleportWorld& world, std::uint64_t id) {
  const GameEntity* object = world.store.get(id);
  if (object == nullptr) return;
  const DriveCoord at = current_point(*object);
  const auto x = util::lepton::split_lepton_axis(at.x);
  const auto y = util::lepton::split_lepton_axis(at.y);
  // A height below the ground clamps to level 0.
  const std::int32_t level = at.z / util::lepton::kLevelHeight;
  // The upper-cased copy must outlive the spawn call, which takes only a view of it.
  const std::string name = util::ascii::uppercase(world.warp_out);
  // The level is clamped before the 8-bit cast, since 256 would otherwise wrap to 0.
  const auto spawned = world.host.spawn_anim(name, x.cell, y.cell, x.fraction, y.fraction,
                                             static_cast<std::uint8_t>(std::clamp(level, 0, 255)));
  if (!spawned)
    util::log::debug(kLogTarget, "teleport warp [{}] did not construct: {}", name, spawned.error().message());
}

}  // namespace sim::locomotion::teleport_process
