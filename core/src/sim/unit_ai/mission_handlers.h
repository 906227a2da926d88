#pragma once

// The foot missions' own handlers: the hunt evaluation and the guard
// cadence, over the target scan and the mission authority.

#include <cstdint>
#include <optional>

#include "sim/unit_ai/neighbours.h"

namespace sim::unit_ai {

// False only when the object and its type resolve and the type has
// StupidHunt.
bool hunt_scans(const Simulation& world, const FrameInputs& inputs, std::uint64_t id);

// The hunt scan (request kind 2, no centre): the greatest threat becomes
// the object's target. Whether the object has a target afterwards.
bool hunt_scan(Simulation& world, FrameInputs& inputs, std::uint64_t id, AiNeighbours& neighbours);

// A hunting object scans and a vehicle closes in on what it found; a
// computer hunter in a campaign that found nothing marches on the player's
// base. Its delay is the current mission's (Hunt's when none) Rate plus 0
// to 2.
HandlerAnswer evaluate_foot_hunt(Simulation& world, FrameInputs& inputs, std::uint64_t id, AiNeighbours& neighbours);

// The guard cadence of Guard or Sticky: the rearm timer's time left, 0 for
// a distributed-fire type with candidates, else the mission's Rate plus 0
// to 2.
HandlerAnswer evaluate_foot_guard_cadence(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                          std::int32_t mission);

// The area guard: the guard point defaults to the object's own cell; an
// object that strayed past 1.1 times its threat range (GuardModeStray for a
// guard point on a unit) drops its target and heads back; one without a
// target scans around the guard point once its passive-scan timer has run
// out. Its delay is the mission's Rate plus 1 to 5, a sixth of it in the
// close band.
HandlerAnswer evaluate_foot_area_guard(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                       AiNeighbours& neighbours);

// A deployed infantryman keeps a target its weapon can still fire at;
// otherwise it takes the greatest threat around it (clearing the target it
// had when nothing is found). Finding nothing on a mission other than Guard,
// it enters idle mode unless its type is a jumpjet. `had_target` is whether
// it had a target when the dispatch began.
void infantry_deployed_attack_reacquire(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t mission,
                                        bool had_target, AiNeighbours& neighbours);

// The building an infantryman with C4 (its type's, or its rank's C4
// ability) would sabotage: its target, a live structure whose type has
// CanC4 and is not InvisibleInGame. None otherwise.
std::optional<std::uint64_t> c4_sabotage_building(const Simulation& world, const FrameInputs& inputs, std::uint64_t id);

// Sends the infantryman to the building it would sabotage through the
// represented destination change; a refusal is dropped.
void infantry_attack_c4(Simulation& world, FrameInputs& inputs, std::uint64_t id, AiNeighbours& neighbours);

// The building a computer's infantryman would capture: its target, a live
// structure, when no extension module claims its owner and its type has
// Infiltrate, or is an Occupier (or an Assaulter) whose owner garrisons
// into that building. None otherwise.
std::optional<std::uint64_t> computer_capture_building(const Simulation& world, const FrameInputs& inputs,
                                                       std::uint64_t id, const AiNeighbours& neighbours);

// Sends the infantryman to the building it would capture (a refusal is
// dropped) and makes Capture its mission at once; the error of the
// destination's follow-ups.
StepResult<> infantry_computer_capture(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                       AiNeighbours& neighbours);

}  // namespace sim::unit_ai
