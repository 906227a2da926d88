/*
 * Answers whether a foot object may enter a cell, and hands a fresh track's target to the
 * locomotor. The question with facts looks only at the path answers' blocked cells, while the two
 * live questions both go to foot_can_enter_live with the stored rules. Those two differ in how a
 * failure comes back: one passes the result through, the other turns it into a frame error.
 */
#include "sim/match/world_object_entry.h"

#include "map/resolved_terrain/grid.h"
#include "sim/diagnostics/frame_error.h"
#include "sim/game_entity/game_entity.h"
#include "sim/match/path_answers.h"
#include "sim/object_pass/object_entry/world_foot_entry.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/track_arming.h"

namespace sim::match::world_object_entry {

std::uint8_t WorldObjectEntry::foot_can_enter_with_facts(const world::Simulation& world, std::uint64_t,
                                                         ::map::cell_grid::NativeCellIdentity cell,
                                                         const locomotion::track_fresh::EntryMoverFacts&) const {
  const auto* terrain = world.resolved_terrain_grid();
  // This test has to come first, because the terrain is what turns the cell identity into the x
  // and y that the path answers take.
  if (terrain == nullptr) return 7;
  const auto [x, y] = terrain->native_cell_coord(cell);
  return paths_.blocked(x, y) ? 7 : 0;
}

util::Result<std::uint8_t> WorldObjectEntry::foot_can_enter_ahead(world::Simulation& world, std::uint64_t id,
                                                                  world::track_arming::TrackCell cell, std::uint8_t,
                                                                  std::int32_t) {
  return world::object_entry::foot_can_enter_live(world, rules_, id, cell.x, cell.y);
}

roles::StepResult<std::uint8_t> WorldObjectEntry::foot_can_enter(const world::Simulation& world, std::uint64_t id,
                                                                 std::int32_t x, std::int32_t y, std::uint8_t,
                                                                 std::int32_t) {
  auto code = world::object_entry::foot_can_enter_live(world, rules_, id, x, y);
  // Only the message of the original error is kept; the tick, the object id and the binary frame
  // are added to tell where the step stopped.
  if (!code) {
    return std::unexpected(world::frame_error::FrameAdvanceError{code.error().message(), world.session.tick, id,
                                                                 world.session.binary_frame});
  }
  return *code;
}

void WorldObjectEntry::publish_fresh_track_target(world::Simulation& world, std::uint64_t id, std::int32_t type_speed,
                                                  world::track_arming::TrackCell cell) {
  game_entity::GameEntity* e = world.substrate.store.get_mut(id);
  // The target is worked out only for an object that has a locomotor, and an empty target leaves
  // the stored fraction as it was.
  if (e == nullptr || !e->locomotor) return;
  if (const auto target = fresh_track_target(world, id, type_speed, cell))
    e->locomotor->store_track_target_fraction_native(false, *target);
}

}  // namespace sim::match::world_object_entry
