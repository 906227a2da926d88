#include "sim/lifecycle/limbo.h"

#include "sim/house/object_tracking.h"
#include "sim/lifecycle/logic_objects.h"
#include "sim/lifecycle/placement.h"
#include "sim/lifecycle/pointer_expiry.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/movement/foot_mark.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/roles/triggers.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/wall_unlimbo.h"

namespace sim::world::lifecycle {

namespace {

const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain_of(const Simulation& world,
                                                                   const UninitContext& context) {
  return context.terrain_override != nullptr ? context.terrain_override : world.resolved_terrain_grid();
}

bool marks_by_foot(const Simulation& world, std::uint64_t id, const UninitContext& context) {
  const auto* entity = world.substrate.store.get(id);
  return context.marks != nullptr && entity != nullptr && map::entities::is_foot(entity->category);
}

// Buildings are marked with the context's mark host and rules.
bool marks_building(const Simulation& world, std::uint64_t id, const UninitContext& context) {
  const auto* entity = world.substrate.store.get(id);
  return context.marks != nullptr && context.rules != nullptr && entity != nullptr &&
         entity->category == map::entities::EntityCategory::Structure;
}

// The object-level half of taking an entity off the map: it is deselected,
// leaves its team outside scenario set-up, every reference to it expires,
// and it leaves the logic list for limbo.
void conceal_entity(Simulation& world, std::uint64_t id, UninitContext& context) {
  auto& store = world.substrate.store;
  if (store.get(id)->seldom->selection) store.get_mut(id)->seldom->selection = false;
  if (world.scenario_init_depth == 0 && context.teams != nullptr) context.teams->team_remove_member(world, id);
  {
    UninitContext nested = context.reborrow();
    notify_pointer_expired(world, id, nested);
  }
  if (!store.contains(id)) return;
  logic_objects::leave_logic(world, id);
  if (auto* limboed = store.get_mut(id)) limboed->lifecycle.in_limbo = true;
}

}  // namespace

std::optional<RevealRequest> current_reveal_request(const Simulation& world, std::uint64_t id) {
  const auto* entity = world.substrate.store.get(id);
  if (entity == nullptr) return std::nullopt;
  return RevealRequest{.position = entity->position, .register_logic = true, .unlimbo_mode = 2};
}

namespace {

// Whether the revealed object's cell lies inside the playfield by the
// height-aware test; without playfield bounds there is no answer and the
// flag is left as it is.
void establish_playfield_membership_on_unlimbo(Simulation& world, std::uint64_t id,
                                               const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain) {
  if (!world.playfield_bounds) return;
  game_entity::GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return;
  e->in_playfield.value =
      occupancy::cell_is_in_playfield_height_aware(e->position.rx, e->position.ry, world.playfield_bounds, terrain);
}

}  // namespace

RevealOutcome entity_reveal(Simulation& world, std::uint64_t id, const RevealRequest& request, UninitContext& context) {
  auto& store = world.substrate.store;
  const auto* entity = store.get(id);
  if (entity == nullptr) return Refused{0};
  if (!entity->lifecycle.in_limbo) return NotInLimbo{};
  if (entity->lifecycle.cell_marked || request.unlimbo_mode == 0) return Refused{1};
  {
    auto& placed = *store.get_mut(id);
    placed.position = request.position;
    if (request.unlimbo_mode == 1) return Refused{2};
    if (context.snap_facing) {
      placed.body_facing.snap(static_cast<std::uint16_t>(context.facing << 8),
                              static_cast<std::int32_t>(world.session.binary_frame));
    }
    placed.lifecycle.in_limbo = false;
  }
  if (marks_by_foot(world, id, context)) {
    movement::foot_mark::MarkWorld marks{store, world.substrate.occupancy, terrain_of(world, context), *context.marks};
    movement::foot_mark::foot_mark_put(marks, id, true);
  } else if (marks_building(world, id, context)) {
    const placement::DisplayOf display(*context.marks);
    if (placement::put_building(world, id, *context.rules, display, [] {})) {
      placement::mark_building_base_reservation_with_arg(world, id, false, *context.rules, display);
    }
  }
  if (context.walls != nullptr && context.rules != nullptr) {
    world_spawn::wall_unlimbo::refresh_building_walls(world, id, *context.rules, false, *context.walls);
  }
  establish_playfield_membership_on_unlimbo(world, id, terrain_of(world, context));
  // A living object placed on the map is in the game for its house, and a
  // factory counts among its house's factories.
  if (const auto* in_game = store.get(id); in_game != nullptr && in_game->lifecycle.object_alive) {
    house::object_enters_game(world, context.rules, id, in_game->owner);
    if (context.idle != nullptr) context.idle->unlimbo_idle_mode(world, context, id);
    house::register_factory(world, id);
  }
  // A revealed building's health is sampled afresh for its owner's power.
  if (auto* building = store.get_mut(id); building != nullptr &&
                                          building->category == map::entities::EntityCategory::Structure &&
                                          building->building->building_power_health_sample != 0) {
    building->building.write().building_power_health_sample = 0;
  }
  // The marks' follow-ups may have removed the object.
  const auto* revealed = store.get(id);
  if (revealed == nullptr || !request.register_logic || !revealed->lifecycle.object_alive) return Revealed{0};
  return Revealed{logic_objects::register_logic_object(world, id) ? 1u : 0u};
}

bool techno_limbo_with_context(Simulation& world, std::uint64_t id, UninitContext& context) {
  auto& store = world.substrate.store;
  const auto* entity = store.get(id);
  if (entity == nullptr || entity->lifecycle.in_limbo) return false;
  // What its locomotor holds ahead of it (the cell a vehicle is driving
  // into) is cleared whether or not its own cell is marked.
  if (marks_by_foot(world, id, context)) context.marks->release_locomotor_occupation(id);
  entity = store.get(id);
  if (entity == nullptr) return false;
  if (entity->lifecycle.cell_marked && marks_by_foot(world, id, context)) {
    movement::foot_mark::MarkWorld marks{store, world.substrate.occupancy, terrain_of(world, context), *context.marks};
    movement::foot_mark::foot_mark_remove_with(marks, id, true);
  } else if (entity->lifecycle.cell_marked && marks_building(world, id, context)) {
    const placement::DisplayOf display(*context.marks);
    placement::clear_building_base_reservation_and_repair(world, id, *context.rules, display);
    placement::unmark_building_remove(world, id, *context.rules, display);
  }
  // Off the map it leaves the game and its house's factories; a building
  // takes its power from its owner's account.
  if (const auto* leaving = store.get(id)) {
    house::unregister_factory(world, id);
    house::object_leaves_game(world, context.rules, id, leaving->owner);
  }
  // The walls beside a wall tower or gate are refreshed only when the
  // caller's mode had bit 0 set.
  const bool refresh_walls = (context.mode & 1) != 0;
  context.mode = 1;
  if (refresh_walls && context.walls != nullptr && context.rules != nullptr) {
    world_spawn::wall_unlimbo::refresh_building_walls(world, id, *context.rules, true, *context.walls);
  }
  conceal_entity(world, id, context);
  return true;
}

}  // namespace sim::world::lifecycle
