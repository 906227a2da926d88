#pragma once

// What applying an order asks of the subsystems around it: the flash that
// marks an order's object, the passengers of an open-topped transport, the
// navigation follow record, and waypoint planning. Calls run on the
// simulation thread with exclusive access to the world.

#include <array>
#include <cstdint>
#include <optional>

#include "sim/game_entity/combat/attack_target.h"
#include "sim/roles/forward.h"

namespace sim::command {

class OrderNeighbours {
 public:
  virtual ~OrderNeighbours() = default;

  // Starts the flash of an object that an order names, with the count.
  virtual void flash_object(roles::Simulation& world, std::uint64_t id, std::int32_t count) = 0;
  // The passengers of an open-topped transport take its new target; may
  // leave follow-ups.
  virtual void open_topped_passengers_take_target(roles::Simulation& world, roles::FrameInputs& inputs,
                                                  std::uint64_t id,
                                                  const std::optional<combat::attack_target::TargetKind>& target) = 0;
  // Stores what the object follows in its navigation follow record; none
  // clears it.
  virtual void keep_follow_target(roles::Simulation& world, std::uint64_t id,
                                  const std::optional<combat::attack_target::TargetKind>& follow) = 0;

  // Waypoint planning. The object is taken off any planning path it walks.
  virtual void planning_detach_actor(roles::Simulation& world, std::uint64_t id) = 0;
  // A planned order the object started has come back as a command.
  virtual void planning_acknowledge(roles::Simulation& world, std::uint64_t whom) = 0;
  // The same under a control authority: whether planning generated it.
  virtual bool planning_acknowledge_generated(roles::Simulation& world, std::uint64_t whom) = 0;
  // Applies a planning record of the owner; whether it was taken.
  virtual bool apply_planning_record(roles::Simulation& world, std::uint32_t owner, std::optional<std::int8_t> sender,
                                     const std::array<std::uint8_t, 111>& record) = 0;
};

}  // namespace sim::command
