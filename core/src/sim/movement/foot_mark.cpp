// Occupation marks.

#include "sim/movement/foot_mark.h"

#include "map/resolved_terrain/grid.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/movement/bump_crush.h"
#include "sim/occupancy/occupancy_grid.h"
#include "util/panic.h"

namespace sim::movement::foot_mark {
namespace {

using game_entity::GameEntity;
using locomotor::MovementLayer;

// kNoCell would come out as Ground, so callers must rule it out first.
MovementLayer layer_of(const MarkCell& cell) {
  return cell.layer == kBridgeLayer ? MovementLayer::Bridge : MovementLayer::Ground;
}

// The exact height wins when present. Otherwise the level is widened to 32 bits before it is
// scaled to leptons.
std::int32_t height_of(const ground_pose::Position& position) {
  return position.exact_z_leptons ? *position.exact_z_leptons : std::int32_t{position.z} * ground_pose::kLevelLeptons;
}

}  // namespace

// Only whole leptons count; the fractions of both offsets are dropped.
std::uint8_t hold_offset(FixedI32 sub_x, FixedI32 sub_y) {
  return bump_crush::preferred_spot(sub_x.whole(), sub_y.whole());
}

MarkCell foot_mark_cell(const entity_store::EntityStore& store, const ResolvedTerrainGrid* terrain,
                        std::uint64_t object, const FootMarkHost& host) {
  const GameEntity* e = store.get(object);
  if (e == nullptr || !host.on_ground_display_layer(*e)) return MarkCell{};
  MarkCell cell{e->position.rx, e->position.ry, e->on_bridge.value ? kBridgeLayer : kGroundLayer};
  if (terrain == nullptr) return cell;
  // A cell outside the simple range is listed under its canonical cell.
  const auto index =
      ground_pose::pose_cell_index(*terrain, {std::int32_t{e->position.rx} * 256, std::int32_t{e->position.ry} * 256});
  // The width check also guards the remainder and division below against zero.
  if (!index || terrain->width == 0) return MarkCell{};
  // Cell indices run row by row: with a width of 100, index 305 becomes x 5, y 3.
  cell.x = static_cast<std::uint16_t>(*index % terrain->width);
  cell.y = static_cast<std::uint16_t>(*index / terrain->width);
  return cell;
}

void techno_mark_after_object(MarkWorld& world, std::uint64_t object) {
  const GameEntity* e = world.store.get(object);
  if (e == nullptr || !e->seldom->radio_contacts.is_present()) return;
  const auto& slots = e->seldom->radio_contacts->slots;
  // Only the first slot matters; contacts in later slots are left alone even when the first is
  // empty.
  if (!slots.empty() && slots.front()) world.host.stop_receiving_animation(*slots.front());
}

// Refusing an object already marked keeps it from being listed twice.
bool foot_mark_put(MarkWorld& world, std::uint64_t object, bool recalc) {
  const GameEntity* e = world.store.get(object);
  if (e == nullptr || e->lifecycle.in_limbo || e->lifecycle.cell_marked) return false;
  // The mark is set before placing and stays set even when foot_place_down finds no cell, so true
  // means marked, not necessarily listed in the occupancy.
  world.store.get_mut(object)->lifecycle.cell_marked = true;
  techno_mark_after_object(world, object);
  foot_place_down(world, object, recalc);
  return true;
}

void foot_place_down(MarkWorld& world, std::uint64_t object, bool recalc) {
  const MarkCell cell = foot_mark_cell(world.store, world.terrain, object, world.host);
  if (cell.layer == kNoCell) return;
  const GameEntity* e = world.store.get(object);
  // A missing object already produced kNoCell above, so a null here means the store broke its
  // promise.
  if (e == nullptr) util::invariant_failed("placed Foot");
  const auto& spot = e->seldom->sub_cell;
  // The spot is handed over only while held; otherwise the occupancy gets none, whatever number
  // the field still contains.
  world.occupancy.add_with_slot(cell.x, cell.y, object, world.store.focused_slot(object), layer_of(cell),
                                spot.held ? std::optional<std::uint8_t>(spot.spot) : std::nullopt,
                                e->category == map::entities::EntityCategory::Structure);
  world.host.discover_at_cell(object, cell.x, cell.y);
  world.host.foot_mark_raw(object, true);
  if (recalc) world.host.recalc_track_cell(object);
}

bool foot_mark_remove_with(MarkWorld& world, std::uint64_t object, bool recalc) {
  const GameEntity* e = world.store.get(object);
  if (e == nullptr || !e->lifecycle.cell_marked || e->lifecycle.in_limbo) return false;
  // Cleared before the early return below, so the object ends up unmarked even when it has no cell
  // to be removed from.
  world.store.get_mut(object)->lifecycle.cell_marked = false;
  techno_mark_after_object(world, object);
  // The cell is worked out afresh from the present position and bridge flag. Unmark before
  // changing either, or the removal would search the wrong cell or layer.
  const MarkCell cell = foot_mark_cell(world.store, world.terrain, object, world.host);
  if (cell.layer == kNoCell) return true;
  world.occupancy.remove_on_layer(cell.x, cell.y, object, layer_of(cell));
  world.host.foot_mark_raw(object, false);
  if (recalc) world.host.recalc_track_cell(object);
  return true;
}

// Restores without recalculating the track cell; foot_mark_put itself turns away objects already
// marked or in limbo.
void foot_mark_query_restore(MarkWorld& world, bool restore, std::uint64_t object) {
  if (restore) foot_mark_put(world, object, false);
}

RawPlane raw_occupation_plane(std::int32_t x, std::int32_t y, std::int32_t z, bool require_structural_bridge,
                              const ResolvedTerrainGrid* terrain, const ground_pose::PathGrid* path_grid) {
  RawPlane result{static_cast<std::uint16_t>(x / 256), static_cast<std::uint16_t>(y / 256), 0};
  const auto surface = ground_pose::ground_surface_z_at({x, y}, true, terrain, path_grid);
  // An unknown surface height leaves the ground plane. A height equal to the surface already
  // counts as the bridge: with the surface at 416, z 416 passes and 415 does not.
  if (!surface || z < *surface) return result;
  if (require_structural_bridge) {
    if (terrain == nullptr) return result;
    const auto index = ground_pose::pose_cell_index(*terrain, {x, y});
    // The cell index has to be tested first, since it is then used to read the cell.
    if (!index || !terrain->cells[*index].bridge_facts.has_structural_bridge()) return result;
  }
  result.plane = 1;
  return result;
}

// Only reads: it reports the pairs and leaves clearing them to the caller. The result is empty
// unless the object is a marked unit out of limbo with a receiver and a valid mark cell.
std::vector<RawPlane> unit_mark_up_raw_cleared(const entity_store::EntityStore& store, std::uint64_t unit,
                                               bool raw_receiver, const ResolvedTerrainGrid* terrain,
                                               const ground_pose::PathGrid* path_grid, const FootMarkHost& host) {
  const GameEntity* e = store.get(unit);
  if (e == nullptr || e->category != map::entities::EntityCategory::Unit || !e->lifecycle.cell_marked ||
      e->lifecycle.in_limbo || !raw_receiver || foot_mark_cell(store, terrain, unit, host).layer == kNoCell) {
    return {};
  }
  const auto xy = ground_pose::position_world_xy(e->position);
  // Height alone decides this plane, as no structural bridge is required.
  std::vector<RawPlane> pairs{raw_occupation_plane(xy.x, xy.y, height_of(e->position), false, terrain, path_grid)};
  if (const auto alternate = e->onyx_alt_occupation()) {
    const std::uint8_t plane = *alternate ? 1 : 0;
    // The alternate shares the first pair's cell, so only the plane can differ: a first plane of 0
    // and an alternate of 1 give two pairs, equal planes just one.
    if (plane != pairs.front().plane) pairs.push_back(RawPlane{pairs.front().x, pairs.front().y, plane});
  }
  return pairs;
}

}  // namespace sim::movement::foot_mark
