#pragma once

// The upkeep chain every techno runs around its mission (berserk countdown,
// door, stage, promotion flash), the mission counter step before the
// handler, the liveness test and a vehicle's whole AI turn.

#include <cstdint>
#include <optional>

#include "sim/unit_ai/neighbours.h"

namespace sim::unit_ai {

struct VisitReport;

// True when the id is stored and the object's alive flag is set.
bool ai_alive(const Simulation& world, std::uint64_t id);

// Advances the object's animation stage at the frame; nothing for an
// object that is not stored, rests or is a structure.
void stage_step(Simulation& world, std::uint64_t id, std::int32_t frame);

// The chain before the mission handler; false when the object must not
// continue its AI this turn. The turret sample is a building's.
StepResult<bool> techno_common_steps(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                     std::optional<bool> turret_sample, AiNeighbours& neighbours);

// True when the mission handler may run this turn.
bool mission_counter_step(Simulation& world, FrameInputs& inputs, std::uint64_t id, VisitReport& report);

// The steps after the mission handler and target handling; with Onyx in
// play and EMP neighbours, the EMP count-down last.
void techno_common_post(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                        combat::onyx_emp::EmpNeighbours* emp = nullptr);

// A vehicle's complete AI turn; false only when the chain said so or the
// object is no longer alive after it.
StepResult<bool> unit_techno_bracket(Simulation& world, FrameInputs& inputs, std::uint64_t id, VisitReport& report,
                                     AiNeighbours& neighbours);

// Applies the world's follow-ups when any are queued.
StepResult<> apply_follow_ups(Simulation& world, FrameInputs& inputs);

}  // namespace sim::unit_ai
