#pragma once

// The ion-blast step of a frame: every blast of the world's list, from the
// last to the first, strikes on its first frame, pushes the units around it
// and counts its frame until its lifetime is over.

#include <cstdint>

#include "sim/roles/frame_roles.h"
#include "sim/strikes/ion_blast.h"
#include "sim/strikes/strike_services.h"
#include "sim/world/frame_completion.h"
#include "sim/world/frame_inputs.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::ion_blast_step {

// The lifetime of a blast without Onyx ion cannon rules, in frames.
inline constexpr std::int32_t kBlastLifetime = 79;
// The impact's animations start this far above the blast.
inline constexpr std::int32_t kAnimRise = 5;

// The blast's lifetime: its Onyx ion cannon rules' while Onyx plays, else
// kBlastLifetime.
std::int32_t blast_lifetime(const Simulation& world, const rules::ruleset::RuleSet& rules,
                            const ion_blast::IonBlast& blast);

// Advances every blast once, then prunes the alpha shapes that ran out.
// Blasts the services add during the walk are appended and wait for the
// next frame. Sets the completion's bridge flag when an impact changed a
// bridge.
void advance_ion_blasts(Simulation& world, frame_inputs::FrameInputs& inputs,
                        frame_completion::FrameCompletion& completion, const roles::FrameRoles& services);

}  // namespace sim::world::ion_blast_step
