/*
 * Passes the carryall unload's requests on to the movement module, the mission queue and the
 * aircraft destination code, adapting arguments and results on the way. No state is kept here
 * beyond the two borrowed services. A failure comes back as a new error with the same message, and
 * the success values of the arrival and the destination are dropped.
 */
#include "sim/match/world_carryall_unload.h"

#include "sim/mission/authority.h"
#include "sim/world_movers/aircraft_destination.h"
#include "sim/world_movers/movement_wiring.h"

namespace sim::match::world_carryall_unload {

const pathfinding::core::PathGrid* WorldCarryallUnload::bridges() const { return module_.bridges(); }

util::Result<void> WorldCarryallUnload::per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  auto arrived = module_.per_cell_process(world, inputs, id, 1);
  if (!arrived) return util::fail("{}", arrived.error().message());
  return {};
}

std::uint32_t WorldCarryallUnload::transmit_to_contact(Simulation&, FrameInputs&, std::uint64_t sender,
                                                       std::uint32_t message) {
  // Checked before the narrowing to 8 bits, where 256 would become 0 and be sent as a different
  // message.
  if (message > 0xFF) return 0;
  return module_.transmit_to_contact(sender, static_cast<std::uint8_t>(message));
}

// The returned pointer is of no interest; asking for write access is itself the mark.
void WorldCarryallUnload::mark_changed(Simulation& world, std::uint64_t id) { (void)world.substrate.store.get_mut(id); }

// The queue's result is discarded, so the caller does not learn of a refusal. A negative frame
// wraps when made unsigned: -1 becomes 4294967295.
void WorldCarryallUnload::mission_queue_exact(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                              std::int32_t mission, std::int32_t frame) {
  (void)mission::authority::mission_queue_exact(world, inputs.rules, id, mission, false,
                                                static_cast<std::uint32_t>(frame));
}

util::Result<void> WorldCarryallUnload::assign_aircraft_destination(Simulation& world, FrameInputs& inputs,
                                                                    std::uint64_t aircraft,
                                                                    const std::optional<NavTargetRef>& destination) {
  auto assigned = world::aircraft_destination::assign_aircraft_destination(world, aircraft, destination, inputs, air_);
  if (!assigned) return util::fail("{}", assigned.error().message());
  return {};
}

}  // namespace sim::match::world_carryall_unload
