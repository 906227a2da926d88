#pragma once

// The small per-building steps around the building missions: the gattling
// spin of a building that fires or waits, and the turn of its turret.

#include <cstdint>

#include "sim/game_entity/combat/attack_target.h"
#include "sim/unit_ai/neighbours.h"

namespace sim::unit_ai {

// Catches a gattling building's spin up with the frames its mission
// skipped (`idle`: as not firing) and resets its AI counter; whether the
// building is a gattling building.
bool gattling_step(Simulation& world, const FrameInputs& inputs, std::uint64_t id, bool idle);

// Every turn: a gattling building that does not attack loses its spin once
// GuardAreaTargetingDelay + 5 frames passed since its last shot, and its
// turret animation advances while it spins (2 a frame while it still spins
// after the decay, 1 in the frame it stops or while it attacks).
void gattling_idle(Simulation& world, const FrameInputs& inputs, std::uint64_t id);

// Starts the turn of the body facing, which carries the turret, toward the
// target; nothing when the target has no point.
void aim_turret(Simulation& world, const FrameInputs& inputs, std::uint64_t id,
                const combat::attack_target::TargetKind& target);

}  // namespace sim::unit_ai
