#pragma once

// What the frame's lightning-storm and ion-blast steps ask of the
// superweapons. Calls run on the simulation thread with exclusive access to
// the world.

#include "sim/roles/forward.h"

namespace sim::world::ion_blast {
class IonForceHost;
}

namespace sim::roles {

class Superweapons {
 public:
  virtual ~Superweapons() = default;

  // Changes the completion only by its flags and counters.
  virtual StepResult<> lightning_storm(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) = 0;
  // The world the forces of an ion blast reach, for this frame.
  virtual world::ion_blast::IonForceHost& ion_force_host(Simulation& world, FrameInputs& inputs) = 0;
};

}  // namespace sim::roles
