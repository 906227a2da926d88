#pragma once

// Extension modules: whether they listen for an event, the events raised,
// their vetoes, pushes and speed modifiers, and their answers about found
// paths. Answered by extension modules; until that owner lands, the
// composition root answers from
// sim::match::open_questions::OpenMovementExtensionModules.
// Calls run on the simulation thread with exclusive access to the world
// unless a method says it only reads (the movement batch then asks it from
// its workers); each takes an id the caller has just found stored unless
// said otherwise and answers its neutral value for one that is gone; calls
// that queue follow-ups leave them for the caller to apply next.

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

namespace sim::movement::per_cell {
struct Cell;
}  // namespace sim::movement::per_cell
namespace sim::pathfinding::zone_search {
struct PathSearchFailure;
}  // namespace sim::pathfinding::zone_search
namespace sim::world {
class Simulation;
}  // namespace sim::world
namespace sim::world::active_locomotor {
struct ModuleMotion;
}  // namespace sim::world::active_locomotor
namespace sim::world::frame_error {
struct FrameAdvanceError;
}  // namespace sim::world::frame_error
namespace sim::world::frame_inputs {
struct FrameInputs;
}  // namespace sim::world::frame_inputs

namespace sim::roles {

template <class T = void>
using StepResult = std::expected<T, world::frame_error::FrameAdvanceError>;

class MovementExtensionModules {
 public:
  virtual ~MovementExtensionModules() = default;

  // Extension modules: whether one listens for event 25 or 26, and raising
  // their line events for the object at the cell (queues follow-ups).
  virtual bool modules_listen_line_events(const world::Simulation& world) const = 0;
  virtual void raise_module_line_events(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                        std::uint64_t id, movement::per_cell::Cell cell) = 0;
  // True when an extension module listening to CrushAllowed vetoes the
  // crush; false when none listens.
  virtual StepResult<bool> crush_vetoed(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                        std::uint64_t unit, std::uint64_t victim) = 0;
  // The extension modules that listen for path-found events, asked about a
  // found path or a plain no-path failure: none when no module listens;
  // else their answer, a direction list that replaces the result or none
  // that refuses it.
  virtual std::optional<std::optional<std::vector<std::int32_t>>> path_found(
      std::uint64_t id,
      const std::expected<std::vector<std::int32_t>, pathfinding::zone_search::PathSearchFailure>& result) = 0;
  // An extension module's push or answer for the object; present when it
  // took the step (the normal dispatch is then skipped).
  virtual StepResult<std::optional<world::active_locomotor::ModuleMotion>> module_motion(
      world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id) = 0;
  // The speed scaled by the object's extension modules' speed modifiers.
  virtual std::int32_t module_scaled_speed(const world::Simulation& world, std::uint64_t id,
                                           std::int32_t speed) const = 0;
};

}  // namespace sim::roles
