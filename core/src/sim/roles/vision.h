#pragma once

// What the object turn, the movement batch, the owner change (sensors and
// sight) and the frame's shroud, ore, radiation and vision steps ask of vision, shroud, fog, radiation and ore
// growth. Calls run on the simulation thread with exclusive access to the
// world, except the const questions, which may also be asked on worker
// threads while movement plans are computed: an implementation of those
// only reads, and answers as the serial road would find it when the mover
// takes its step.

#include <cstdint>

#include "sim/roles/forward.h"

namespace sim::world::sim_frame_upkeep {
class FogHost;
}

namespace sim::roles {

class Vision {
 public:
  virtual ~Vision() = default;

  // The high flyer's sight, refreshed in the AI stage.
  virtual void refresh_high_flying_sight(Simulation& world, std::uint64_t id) = 0;
  // The radiation a foot object standing in it takes.
  virtual world::object_turn::CommitFlags apply_foot_radiation(Simulation& world, FrameInputs& inputs,
                                                               std::uint64_t id) = 0;
  // The object entering the cell changes no house's discovery.
  virtual bool discovery_is_noop(const Simulation& world, std::uint64_t id, std::uint16_t x, std::uint16_t y) const = 0;

  // The shroud, ore-growth and radiation steps, and the host of the vision
  // step for this frame.
  virtual StepResult<> shroud(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> ore_growth(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> radiation(Simulation& world, FrameInputs& inputs) = 0;
  virtual world::sim_frame_upkeep::FogHost& fog_host(Simulation& world, FrameInputs& inputs) = 0;

  // The owner change: the questions of the house-change routine. Calls
  // that take a house take its interned name.
  // Removes the unit sensors from the cells and the centre entry.
  virtual void remove_unit_sensors(Simulation& world, std::uint64_t id) = 0;
  // Adds the sensors again and stores the centre, or removes the centre
  // entry when the object has no sensors.
  virtual void refresh_unit_sensors(Simulation& world, std::uint64_t id) = 0;
  virtual void release_object_sight(Simulation& world, std::uint64_t id) = 0;
  virtual void update_object_sight(Simulation& world, std::uint64_t id) = 0;
};

}  // namespace sim::roles
