/*
 * Takes objects off the map, puts them back and removes them for good while a foundation is being
 * cleared, through the lifecycle functions. Limbo, reveal and uninit each build a fresh context
 * from the same rules, effects and marks, so they act on the same occupation marks. An object put
 * into limbo can be revealed again later, while uninit ends its life.
 */
#include "sim/match/world_cleared_foundation.h"

#include "sim/lifecycle/limbo.h"
#include "sim/lifecycle/uninit.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/lifecycle/unlimbo.h"
#include "sim/terrain/terrain_object.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/reveal_constructed.h"

namespace sim::match::world_cleared_foundation {

bool WorldClearedFoundation::terrain_object_at(const Simulation& world, Cell cell) const {
  // Negative cells are refused before the cast, where -1 would become 65535 and be looked up as a
  // real column or row.
  if (cell.x < 0 || cell.y < 0) return false;
  return world.terrain_objects().cells->contains(
      {static_cast<std::uint16_t>(cell.x), static_cast<std::uint16_t>(cell.y)});
}

void WorldClearedFoundation::limbo(Simulation& world, std::uint64_t id) {
  world::lifecycle::UninitContext context{.rules = &rules_, .effects = &effects_, .marks = marks_};
  world::lifecycle::techno_limbo_with_context(world, id, context);
}

bool WorldClearedFoundation::reveal(Simulation& world, std::uint64_t id, movement::ground_pose::WorldCoord at) {
  const auto* object = world.substrate.store.get(id);
  if (object == nullptr) return false;
  // The facing is taken at the current frame, before the reveal changes the object, so one that is
  // partway through a turn reappears at the direction it has reached.
  const std::uint8_t facing = object->body_facing_dir(static_cast<std::int32_t>(world.session.binary_frame));
  const world::lifecycle::UninitContext context{.rules = &rules_, .effects = &effects_, .marks = marks_};
  // No crush host is given; the entry check comes from entry_, which was built from the same
  // rules.
  const world::lifecycle::UnlimboHosts hosts{.crush = nullptr, .entry = &entry_};
  return world::world_spawn::reveal_constructed::reveal_constructed_object_at_coord(
             world, id, at, facing, world::lifecycle::kPlacementChecked, context, hosts)
      .revealed;
}

void WorldClearedFoundation::uninit(Simulation& world, std::uint64_t id) {
  world::lifecycle::UninitContext context{.rules = &rules_, .effects = &effects_, .marks = marks_};
  world::lifecycle::uninit_with_context(world, id, context);
}

}  // namespace sim::match::world_cleared_foundation
