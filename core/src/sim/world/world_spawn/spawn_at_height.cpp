/*
 * Builds an object, stores it in limbo and tries to place it, all within one call. The numeric tag
 * of the placement outcome decides the rest: 2 or more discards the object, 0 finishes a building,
 * and 1 counts as spawned with no further step. A caller therefore gets either a stored id or an
 * empty result.
 */
#include "sim/world/world_spawn/spawn_at_height.h"

#include <variant>

#include "rules/object_type.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/lifecycle/unlimbo.h"
#include "sim/roles/production.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"

namespace sim::world::world_spawn::spawn_at_height {

namespace {

using map::entities::EntityCategory;

// Mission number that keeps a building from holding its grand opening here.
constexpr std::int32_t kMissionConstruction = 18;

// An owner that is not registered counts as not human, so its building gets no grand opening.
bool counts_as_human(const Simulation& world, intern::InternedId owner) {
  const auto* house = world.houses.get(owner);
  if (house == nullptr) return false;
  return house->is_human || (house->player_control && world.session.rule_policy.counts_player_control_as_human());
}

}  // namespace

SpawnedObject spawn_resolved_object_at_height(Simulation& world, const rules::object_type::ObjectType& type,
                                              intern::InternedId type_id, intern::InternedId owner, const SpawnAt& at,
                                              lifecycle::UninitContext& context, const lifecycle::UnlimboHosts& hosts,
                                              roles::Production& production) {
  if (context.rules == nullptr) util::invariant_failed("a spawn at height is given its rules");
  const construction::Placement placement{.cell_x = at.cell_x, .cell_y = at.cell_y, .z = at.level, .facing = at.facing};
  auto built = construction::construct_resolved_runtime_techno(world, type, type_id, owner, placement, *context.rules);
  if (!built) util::invariant_failed("fresh Techno constructor initialization cannot fail");
  // Copied before the object is moved into the store on the next line, since placement still needs
  // it.
  const movement::ground_pose::Position constructed = built->position;
  const std::uint64_t id = construction::store_spawned_limbo(world, std::move(*built));
  const auto placed = lifecycle::unlimbo_constructed_parent(world, id, constructed, false, context, hosts);
  const std::uint8_t tag = lifecycle::outcome_tag(placed.outcome);
  if (tag >= 2) {
    // The object is already stored in limbo, so a failed placement has to remove it before the
    // empty result is returned.
    construction::discard_constructed_limbo(world, id, context);
    return {};
  }
  if (tag == 0) {
    const auto* object = world.substrate.store.get(id);
    if (object != nullptr && object->category == EntityCategory::Structure) {
      // Both conditions concern the opening alone; the ready latch below is set for a revealed
      // building of any owner and mission.
      if (object->mission.current_or_queued() != kMissionConstruction && counts_as_human(world, object->owner)) {
        production.grand_opening(world, id);
      }
      // Fetched again for writing, because the grand opening was handed the whole world.
      if (auto* building = world.substrate.store.get_mut(id)) {
        auto* leaf = std::get_if<mission::leaf::BuildingMissionLeaf>(&building->mission_leaf);
        if (leaf == nullptr) util::invariant_failed("Building Mission leaf writer used for another category");
        leaf->ready_latch = 1;
      }
    }
  }
  return {true, id};
}

}  // namespace sim::world::world_spawn::spawn_at_height
