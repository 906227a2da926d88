/*
 * Gates the world's follow-up work behind its host's own pending check.
 */
#include "sim/world/frame_hosts.h"

#include "sim/world/simulation.h"

namespace sim::world::frame_hosts {

StepResult<> apply_pending_follow_ups(Simulation& world, FrameInputs& inputs) {
  FollowUpHost* host = world.hosts.follow_ups;
  // No host or nothing pending counts as success.
  if (host == nullptr || !host->follow_ups_pending(world)) return {};
  return host->apply_world_follow_ups(world, inputs);
}

}  // namespace sim::world::frame_hosts
