#pragma once

// The steps of the world's Find_Path that another Find_Path driver shares:
// the follow-up application, the mover's occupation marks, the batch's
// answer, the mover's own search, the movement timer and the request for a
// mover. Each runs on the simulation thread with exclusive access to the
// world.

#include <cstdint>
#include <expected>
#include <optional>

#include "sim/world_movers/foot_path_search.h"

namespace sim::world::foot_path_search {

using movement::foot_path::FootSearchResult;

std::expected<void, util::Error> apply_follow_ups(Simulation& world, frame_inputs::FrameInputs& inputs);
movement::foot_mark::MarkWorld mark_world(Simulation& world, FootPathSearchServices& services);
// A mover out of limbo whose cells are not marked is marked into them again.
void put_marks_back(Simulation& world, FootPathSearchServices& services, std::uint64_t id);
// The path batch's answer for the mover, claimed; none without one.
std::optional<FootSearchResult> take_batched_answer(Simulation& world, frame_inputs::FrameInputs& inputs,
                                                    FootPathSearchServices& services, std::uint64_t id, bool keep);
// The request's own search toward the goal; NoPathGrid without a path grid.
FootSearchResult own_search(Simulation& world, FootPathSearchServices& services, const FootPathRequest& request,
                            Goal goal);
std::expected<void, util::Error> start_movement_timer(Simulation& world, std::uint64_t id, std::int32_t duration);
// A request for the stored mover toward the destination, not keeping its
// current step.
std::expected<FootPathRequest, util::Error> request_toward(Simulation& world, frame_inputs::FrameInputs& inputs,
                                                           std::uint64_t id, components::DriveCoord destination);

}  // namespace sim::world::foot_path_search
