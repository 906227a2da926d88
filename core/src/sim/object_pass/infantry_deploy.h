#pragma once

// An infantryman's own deploy: the request that starts Deploy, the deploy
// a walk's stop carries out when one was left pending, and the completion
// of Deploy and Undeploy. Each plays its actions through the infantry action
// host over the services given and leaves the follow-ups it queues for the
// caller. Simulation thread only.

#include <cstdint>

#include "util/error.h"

namespace sim::world {
class Simulation;
}
namespace sim::world::frame_inputs {
struct FrameInputs;
}
namespace sim::world::infantry_turn {
class InfantryTurnServices;
}

namespace sim::world::infantry_deploy {

using frame_inputs::FrameInputs;
using infantry_turn::InfantryTurnServices;

// Starts Deploy (not forced); the action's error is passed on.
util::Result<void> request_deploy(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                  InfantryTurnServices& services);

// A walker that stopped with a deploy pending clears the mark and makes the
// deploy request; one without the mark is let be.
util::Result<void> pending_deploy_stop(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                       InfantryTurnServices& services);

// After the finished action (Deploy or Undeploy; any other is an error),
// Deployed or Ready follows, forced. Then a deployed infantryman's passive
// scan timer is shortened and, unless its type is crushable deployed, it
// becomes immune to crushing; an undeployed one loses that immunity. True
// after Deploy, false after Undeploy.
util::Result<bool> deploy_completion(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t finished,
                                     InfantryTurnServices& services);

}  // namespace sim::world::infantry_deploy
