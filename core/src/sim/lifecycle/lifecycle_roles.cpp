/*
 * Answers the frame's and the movement's lifecycle requests by forwarding them to the world's
 * stores and the lifecycle functions. A building's put is the one operation with state across
 * calls: it begins, is marked cell by cell and is finished, with its progress held per building id
 * in between. Removal assembles a context for the uninit, whereas detaching only announces that
 * the pointer has expired.
 */
#include "sim/lifecycle/lifecycle_roles.h"

#include "sim/lifecycle/deferred_delete.h"
#include "sim/lifecycle/placement.h"
#include "sim/lifecycle/pointer_expiry.h"
#include "sim/lifecycle/uninit.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/roles/display_layers.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/movement_wiring.h"

namespace sim::world::lifecycle {

world::frame_hosts::PassCounters WorldLifecycle::pass_counters(const Simulation& world) const {
  return {.deferred_deletes = world.substrate.pending_delete.appended(),
          .radiation = world.map_stores->radiation.revision};
}

// Reading clears the latch, so a second call answers false until something sets it again.
bool WorldLifecycle::take_spawned_during_pass(Simulation& world) {
  const bool spawned = world.spawned_during_pass;
  world.spawned_during_pass = false;
  return spawned;
}

void WorldLifecycle::queue_deletion(Simulation& world, std::uint8_t kind, std::uint64_t id) {
  const auto known = deferred_delete_kind_from_byte(kind);
  if (!known) util::invariant_failed("a deletion is queued with a known ticket kind");
  world.substrate.pending_delete.append({*known, id});
}

// Defined here because the header only forward-declares BuildingPut, and destroying the owned puts
// needs the complete type.
WorldPlacementMarks::WorldPlacementMarks() = default;
WorldPlacementMarks::~WorldPlacementMarks() = default;

void WorldPlacementMarks::unmark_entity_remove(Simulation& world, std::uint64_t id) {
  if (rules_ == nullptr || display_ == nullptr) return;
  placement::unmark_building_remove(world, id, *rules_, placement::DisplayOf(*display_));
}

void WorldPlacementMarks::begin_mark_entity_put(Simulation& world, std::uint64_t id) {
  // Drops an unfinished put of the same building first, so that a begin which yields nothing
  // leaves no stale one behind.
  puts_.erase(id);
  if (rules_ == nullptr || display_ == nullptr) return;
  auto put = placement::begin_building_put(world, id, *rules_, placement::DisplayOf(*display_));
  if (put) puts_.emplace(id, std::make_unique<placement::BuildingPut>(std::move(*put)));
}

std::size_t WorldPlacementMarks::building_cells(const Simulation&, std::uint64_t id) const {
  const auto found = puts_.find(id);
  // A put without an occupancy layer reports no cells, so a caller that loops over the count marks
  // none; the put can still be finished.
  if (found == puts_.end() || !found->second->occupancy_layer) return 0;
  return found->second->cells.size();
}

void WorldPlacementMarks::mark_building_cell_put(Simulation& world, std::uint64_t id, std::size_t cell) {
  const auto found = puts_.find(id);
  if (found == puts_.end()) return;
  // An entry exists only if the rules were bound at the beginning; they must stay bound until the
  // put is finished, as they are dereferenced here unchecked.
  placement::mark_building_cell_put(world, id, *found->second, cell, *rules_);
}

void WorldPlacementMarks::finish_building_put(Simulation& world, std::uint64_t id) {
  const auto found = puts_.find(id);
  if (found == puts_.end()) return;
  // The put leaves the map before the finishing call, so a repeated finish finds nothing and
  // returns.
  const std::unique_ptr<placement::BuildingPut> put = std::move(found->second);
  puts_.erase(found);
  placement::finish_building_put(world, id, *put, *rules_);
}

void WorldObjectRemoval::uninit(Simulation& world, frame_inputs::FrameInputs& inputs, std::uint64_t victim) {
  // The context points into these services, so they must live until the uninit returns.
  movement_wiring::WorldModuleServices services(world, inputs, removal_neighbours());
  UninitContext context{.rules = &inputs.rules,
                        .effects = &inputs.effects,
                        .marks = &services.foot_mark_host(),
                        .teams = removal_teams(),
                        .idle = &removal_idle()};
  uninit_with_context(world, victim, context);
}

void WorldObjectRemoval::detach_all(Simulation& world, frame_inputs::FrameInputs& inputs, std::uint64_t id) {
  // No marks, teams or idle entry are supplied, as the object itself is not uninitialised here.
  UninitContext context{.rules = &inputs.rules, .effects = &inputs.effects};
  notify_pointer_expired(world, id, context);
}

util::Result<void> WorldObjectRemoval::uninit_crashed(Simulation& world, frame_inputs::FrameInputs& inputs,
                                                      std::uint64_t id) {
  uninit(world, inputs, id);
  return {};
}

}  // namespace sim::world::lifecycle
