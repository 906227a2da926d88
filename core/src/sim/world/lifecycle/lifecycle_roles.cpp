/*
 * Answers the lifecycle roles from state the simulation holds. WorldLifecycle works on the spawn
 * latch and the pending-delete queue, while WorldObjectRemoval builds an UninitContext for each
 * call and hands it to the uninit or the pointer-expiry code.
 */
#include "sim/world/lifecycle/lifecycle_roles.h"

#include "sim/world/frame_hosts.h"
#include "sim/world/lifecycle/deferred_delete.h"
#include "sim/world/lifecycle/pointer_expiry.h"
#include "sim/world/lifecycle/uninit.h"
#include "sim/world/lifecycle/uninit_context.h"
#include "sim/world/movement_wiring.h"
#include "sim/world/simulation.h"

namespace sim::world::lifecycle {

world::frame_hosts::PassCounters WorldLifecycle::pass_counters(const Simulation& world) const {
  return {.deferred_deletes = world.substrate.pending_delete.appended()};
}

// Reading clears the latch, so a second call before the next spawn answers false.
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

void WorldObjectRemoval::uninit(Simulation& world, frame_inputs::FrameInputs& inputs, std::uint64_t victim) {
  // Must outlive the uninit below, because the context keeps a pointer to its mark host.
  movement_wiring::WorldModuleServices services(world, inputs, removal_neighbours());
  UninitContext context{
      .rules = &inputs.rules, .effects = &inputs.effects, .marks = &services.foot_mark_host(), .teams = teams_};
  uninit_with_context(world, victim, context);
}

// Sends the expiry round alone: the context has neither marks nor teams, and uninit_with_context
// is not run.
void WorldObjectRemoval::detach_all(Simulation& world, frame_inputs::FrameInputs& inputs, std::uint64_t id) {
  UninitContext context{.rules = &inputs.rules, .effects = &inputs.effects};
  notify_pointer_expired(world, id, context);
}

// The result is always a success, since uninit returns nothing that could be passed on.
util::Result<void> WorldObjectRemoval::uninit_crashed(Simulation& world, frame_inputs::FrameInputs& inputs,
                                                      std::uint64_t id) {
  uninit(world, inputs, id);
  return {};
}

}  // namespace sim::world::lifecycle
