#pragma once

// The techno AI shell: one AI turn of a unit, infantry, aircraft or
// building in its fixed per-category order around the mission handler, and
// the post-movement promotion of a queued mission.

#include <cstdint>

#include "sim/unit_ai/neighbours.h"

namespace sim::unit_ai {

struct VisitReport;

// One AI turn; ends early on the first step that ends the object's turn.
// Stops and activity flags go into the report.
void techno_ai_shell(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool rest_mark, VisitReport& report,
                     AiNeighbours& neighbours);

// Makes the queued mission current at the frame when the authority says it
// commences; a queue of none leaves the current mission.
void promote_queued_mission(Simulation& world, std::uint64_t id, std::int32_t frame, AiNeighbours& neighbours);

// After movement: the queued mission's promotion and an aircraft's pending
// ammunition release.
void object_ai_post_movement_promote_one(Simulation& world, std::uint64_t id, std::int32_t frame,
                                         AiNeighbours& neighbours);

// The estimate follows the health: down at once, up by one on frames 4 to
// 7 of every 8 (an estimate below -30 rises to -29).
void estimated_health_step(Simulation& world, std::uint64_t id, std::int32_t frame);

}  // namespace sim::unit_ai
