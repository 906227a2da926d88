#pragma once

// The attack mission of a building and its delayed fire: a building in
// Attack aims at its target and fires at once, or arms a shot (or a prism
// support beam) that its turn releases some frames later.

#include <cstdint>

#include "sim/game_entity/techno_ai.h"
#include "sim/unit_ai/neighbours.h"

namespace sim::unit_ai {

// One attack step of a building; the frames until its handler runs again.
StepResult<std::int32_t> mission_attack(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                        AiNeighbours& neighbours);

// Arms the fire on the building with the delay, replacing what was armed;
// nothing for a building that is gone.
void arm_delayed_fire(Simulation& world, std::uint64_t id, std::int32_t delay,
                      const world::techno_ai::DelayedFire& fire);

// Counts the building's pending fire down and releases it when it runs out;
// true when a released shot left.
bool process_delayed_fire(Simulation& world, FrameInputs& inputs, std::uint64_t id, AiNeighbours& neighbours);

// Queues the mission on the building and commences it at once (the
// building mission services' queue and commence).
void queue_and_commence(Simulation& world, std::uint64_t id, std::int32_t mission, AiNeighbours& neighbours);

// True when the object is stored and its effective mission is Deliberate.
bool building_waits(const Simulation& world, std::uint64_t id);

}  // namespace sim::unit_ai
