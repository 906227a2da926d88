/*
 * Lends the movement's services to dying bodies. Each call builds fresh module services over the
 * neighbours current at that moment, and runs the stun, the crash or the crew placement through
 * them.
 */
#include "sim/lifecycle/death_ends_world.h"

#include "sim/combat/vehicle_crew.h"
#include "sim/game_entity/crash.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/movement_wiring/air.h"

namespace sim::world::death_ends_world {

void WorldDeathEnds::stun(Simulation& world, roles::FrameInputs& inputs, std::uint64_t id) {
  movement_wiring::WorldModuleServices module(world, inputs, *neighbours_);
  movement_wiring::WorldCrashServices crash(module);
  crash.techno_stun(world, inputs, id);
}

bool WorldDeathEnds::foot_crash(Simulation& world, roles::FrameInputs& inputs, std::uint64_t id,
                                std::optional<std::uint64_t> killer) {
  movement_wiring::WorldModuleServices module(world, inputs, *neighbours_);
  movement_wiring::WorldCrashServices services(module);
  // A crash that fails to start leaves the body to be removed.
  return crash::foot_crash(world, inputs, id, killer, services).value_or(false);
}

void WorldDeathEnds::spawn_vehicle_crew(Simulation& world, roles::FrameInputs& inputs, std::uint64_t id, bool no_crew) {
  movement_wiring::WorldModuleServices module(world, inputs, *neighbours_);
  // The context points at the foot marks owned by the local module, so the module must be built
  // first and the context must not be kept after the call. The idle entry is the one given at
  // construction.
  lifecycle::UninitContext context{
      .rules = &inputs.rules, .effects = &inputs.effects, .marks = &module.foot_mark_host(), .idle = &idle_};
  combat::vehicle_crew::spawn_vehicle_crew(world, inputs.rules, id, no_crew, context);
}

}  // namespace sim::world::death_ends_world
