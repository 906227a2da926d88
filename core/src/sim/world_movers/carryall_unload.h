#pragma once

// The carryall's unload on the world: the drop point under the carryall, the
// departure of its first cargo, the cargo's arrival and the carryall's next
// destination.

#include <cstdint>
#include <optional>

#include "sim/components/components.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/jumpjet_flight.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "util/error.h"

namespace sim::pathfinding::core {
class PathGrid;
}

namespace sim::world::carryall_unload {

using components::NavTargetRef;
using frame_inputs::FrameInputs;
using locomotion::jumpjet_flight::CellXy;
using movement::ground_pose::FixedI32;

// The departure kind of a carryall's drop.
inline constexpr std::int32_t kCarryallDeparture = 5;

// Where the departure puts the cargo down.
struct DropPlacement {
  // The cell under the carryall, each coordinate clamped to 0..65535.
  std::uint16_t cell_x = 0;
  std::uint16_t cell_y = 0;
  // The carryall's offsets within its cell (16.16 fixed).
  FixedI32 sub_x;
  FixedI32 sub_y;
  // The drop height in leptons and its level (height / 104, truncated).
  std::int32_t height = 0;
  std::int32_t level = 0;
  bool high_bridge = false;
  // The dropped object's facing, an 8-bit direction.
  std::uint8_t facing = 0;
  friend bool operator==(const DropPlacement&, const DropPlacement&) = default;
};

// What the unload reaches outside the world record. Calls run on the
// simulation thread with exclusive access to the world.
class CarryallUnloadServices {
 public:
  virtual ~CarryallUnloadServices() = default;

  // The bridge path grid of the ground lookup; null without one.
  virtual const pathfinding::core::PathGrid* bridges() const = 0;
  // departure::depart_cargo_head with the departure kind and the placement:
  // places the first cargo; the cargo that left, if any.
  virtual util::Result<std::optional<std::uint64_t>> depart_cargo_head(Simulation& world, FrameInputs& inputs,
                                                                       std::uint64_t carrier, std::int32_t kind,
                                                                       const DropPlacement& placement) = 0;
  // carryall::onyx_destroy_refused_carryall: destroys the carryall whose
  // drop was refused. May queue follow-ups.
  virtual util::Result<void> destroy_refused_carryall(Simulation& world, FrameInputs& inputs,
                                                      std::uint64_t carryall) = 0;
  // object_sight::refresh_object_sight.
  virtual void refresh_object_sight(Simulation& world, std::uint64_t id) = 0;
  // object_sight::refresh_object_sight_border_on.
  virtual void refresh_object_sight_border_on(Simulation& world, std::uint64_t id) = 0;
  // Simulation::per_cell_process with arrival flag 1: the arrival's error
  // when it fails.
  virtual util::Result<void> per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // find_nearby_cell::techno_nearby_location: a nearby free location for
  // the object, (0, 0) when there is none.
  virtual CellXy techno_nearby_location(Simulation& world, std::uint64_t id) = 0;
  // radio::transmit_object_message_to_contact: sends the message to the
  // sender's first contact; the reply.
  virtual std::uint32_t transmit_to_contact(Simulation& world, FrameInputs& inputs, std::uint64_t sender,
                                            std::uint32_t message) = 0;
  // Marks the object's record changed.
  virtual void mark_changed(Simulation& world, std::uint64_t id) = 0;
  // authority::mission_queue_exact at the frame, without commencing.
  virtual void mission_queue_exact(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t mission,
                                   std::int32_t frame) = 0;
  // MemberTeams::get: the object's team, if any.
  virtual std::optional<std::uint64_t> team_of(const Simulation& world, std::uint64_t id) const = 0;
  // membership::team_add_member. May queue follow-ups.
  virtual void team_add_member(Simulation& world, FrameInputs& inputs, std::uint64_t team, std::uint64_t id) = 0;
  // Simulation::assign_aircraft_destination. May queue follow-ups.
  virtual util::Result<void> assign_aircraft_destination(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft,
                                                         const std::optional<NavTargetRef>& destination) = 0;
};

// The drop height under the position: the supported ground height (0
// without one); over a high-bridge cell the corrected deck level × 104, or
// the ground + 416 when the deck level is not set.
std::int32_t drop_height(const Simulation& world, const pathfinding::core::PathGrid* bridges, std::int32_t x,
                         std::int32_t y);

// The dropped object's facing from the carryall's 16-bit secondary facing:
// the nearest of 256 directions, 256 wrapping to 0.
std::uint8_t drop_facing(std::uint16_t facing);

// Puts down the carryall's first cargo (Simulation::carryall_unload). An
// absent carryall leaves the world unchanged; the cargo's arrival error is
// logged and does not stop the unload. Errors of the departure, the
// destruction of a refused carryall, its destination and the world's
// follow-ups travel up unchanged.
util::Result<void> carryall_unload(Simulation& world, FrameInputs& inputs, std::uint64_t carryall,
                                   CarryallUnloadServices& services);

}  // namespace sim::world::carryall_unload
