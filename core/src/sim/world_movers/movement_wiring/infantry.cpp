// The infantry questions of the movement step over the world's infantry
// action host.

#include "sim/game_entity/motion/infantry_action.h"
#include "sim/object_pass/infantry_turn.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/movement_wiring.h"

namespace sim::world::movement_wiring {

// The impact sets the infantryman down on the ground or the deck under it
// and plays its air death; its failures are logged by the action code.
void WorldActiveLocomotorHost::infantry_crash_impact(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  infantry_turn::WorldInfantryActionHost host(world, inputs, neighbours_.infantry_turn_services(world));
  movement::infantry_action::infantry_crash_impact(host, id);
}

}  // namespace sim::world::movement_wiring
