#pragma once

// An ended flight's detonation handed to the detonation commit: the
// projectile's record read as the commit's facts, committed in one receiver
// run, and the deaths it caused queued for deletion.

#include "sim/combat/detonation.h"
#include "sim/roles/forward.h"

namespace sim::projectile {

struct ProjectileDetonation;

combat::detonation::DetonationFacts detonation_facts(const ProjectileDetonation& detonation);

void commit_detonation(world::Simulation& world, roles::FrameInputs& inputs, const ProjectileDetonation& detonation,
                       combat::damage_area::AreaDamageNeighbours& neighbours);

}  // namespace sim::projectile
