#pragma once

// What the object pass, the movement batch and the owner change ask of the
// extension modules on the simulation side. The const questions only read,
// and may be asked on worker threads at the same time while plans are
// computed.

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "sim/roles/forward.h"
#include "util/error.h"

namespace sim::roles {

class ExtensionModules {
 public:
  virtual ~ExtensionModules() = default;

  // Projectiles are all refused while extension modules steer them.
  virtual bool modules_steer_projectiles(const Simulation& world) const = 0;
  // The modules watch objects, hold a queued push or a trigger for event
  // 1063: every mover runs serially.
  virtual bool modules_hold_movers(const Simulation& world) const = 0;
  // A module holds a trigger for event 1064.
  virtual bool modules_block_route_peek(const Simulation& world) const = 0;

  // The owner change: the questions of the house-change routine. Calls
  // that take a house take its interned name.
  virtual bool module_triggers_listen(const Simulation& world, std::uint32_t event) const = 0;
  virtual bool listed_in_array_order(const Simulation& world, intern::InternedId house) const = 0;
  virtual void raise_owner_change_event(Simulation& world, std::uint64_t id, bool old_owner_listed,
                                        bool mind_control) = 0;
};

}  // namespace sim::roles

// The movement pass's questions to the same owner.
namespace sim::movement::per_cell {
struct Cell;
}  // namespace sim::movement::per_cell
namespace sim::pathfinding::zone_search {
struct PathSearchFailure;
}  // namespace sim::pathfinding::zone_search
namespace sim::world::active_locomotor {
struct ModuleMotion;
}  // namespace sim::world::active_locomotor

namespace sim::roles {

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
