#pragma once

// The placement of one smudge request: the crater-or-scorch choice, the
// tiberium a crater digs away first, and the point, size limits and strict
// flag handed to the smudge grid.

#include <cstdint>
#include <optional>

#include "sim/combat/smudge_request.h"

namespace sim::smudge_grid {
struct SmudgeGrid;
struct Placement;
}  // namespace sim::smudge_grid
namespace sim::world {
class Simulation;
}

namespace sim::combat::smudge_dispatch {

using smudge_request::SmudgeRequest;

// What a placement asks of the map beside the smudge grid.
class SmudgeNeighbours {
 public:
  virtual ~SmudgeNeighbours() = default;
  // The tiberium a crater reduces in its cell; a present answer is the
  // follow-up the reduction asks for.
  virtual std::optional<std::int32_t> reduce_tiberium(std::uint16_t x, std::uint16_t y, std::int32_t amount) = 0;
  // Queues the follow-up a placement asked for (kind 70, argument 3).
  virtual void queue_follow_up(std::int32_t value) = 0;
};

// The amount a crater takes from its cell.
inline constexpr std::int32_t kCraterTiberium = 6;

// Places the request (each call is one producer); the answer is the
// follow-up value the caller queues, when any. Requests that cannot be
// placed place nothing.
std::optional<std::int32_t> dispatch_smudge_request(const SmudgeRequest& request, smudge_grid::SmudgeGrid& smudges,
                                                    smudge_grid::Placement& placement, SmudgeNeighbours& neighbours);

// The follow-up kind and argument a smudge placement queues.
inline constexpr std::uint32_t kSmudgeFollowUpKind = 70;
inline constexpr std::uint32_t kSmudgeFollowUpArgument = 3;

}  // namespace sim::combat::smudge_dispatch
