#pragma once

// The object AI visit of a techno: the per-category preamble (a vehicle's
// credit drain waits on its owner), the dying and tunnel skips, then the
// techno AI shell; the report's stop becomes the visit's stop.

#include <cstdint>

#include "sim/object_pass/object_turn.h"
#include "sim/unit_ai/neighbours.h"

namespace sim::unit_ai {

struct VisitReport;

// One visit of an entity-store object, written into the report.
void visit_techno(Simulation& world, FrameInputs& inputs, std::uint64_t id, VisitReport& report,
                  AiNeighbours& neighbours);

// The visit as the object turn takes it: its stop, or its change flags.
StepResult<world::object_turn::ChangeFlags> object_ai_visit(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                            AiNeighbours& neighbours);

}  // namespace sim::unit_ai
