#pragma once

// Tube travel on the world: the turn of an object while it travels through
// a tube hidden under the ground. It completes a pending order, lets the
// tube movement take its step and, when the object reaches the exit, puts
// it back into the world: location, level, occupation marks, the per-cell
// arrival, speed and facing.

#include <cstdint>
#include <optional>

#include "sim/components/components.h"
#include "sim/game_entity/motion/tube_movement.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "util/error.h"

namespace sim::game_entity {
struct GameEntity;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::tube_travel {

using components::DriveCoord;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;
using movement::tube_movement::LowBridgeTubeMovementState;

// What one tube turn did.
struct TubeTurnReport {
  // The tube handled the object this turn.
  bool handled = false;
  // The OR of the flags of the turn's arrivals and scatters.
  std::uint8_t flags = 0;
  // The object exists and is in no active tube at the end of the turn.
  bool out_of_tube = false;
  friend bool operator==(const TubeTurnReport&, const TubeTurnReport&) = default;
};

// What the world cannot answer itself for a tube turn. Every call runs on
// the simulation thread with exclusive access to the world.
class TubeTravelServices {
 public:
  virtual ~TubeTravelServices() = default;

  // For the tube movement's host (WorldTubeHost). foot_mark::foot_mark_remove.
  virtual void foot_mark_remove(Simulation& world, std::uint64_t id) = 0;
  // The walk locomotor's stop; its error is passed on.
  virtual util::Result<void> walk_stop_moving(Simulation& world, std::uint64_t id) = 0;
  // Queues the null-destination follow-up (kind 19) for the object.
  virtual void queue_null_destination(Simulation& world, std::uint64_t id) = 0;
  // The foot cell-entry answer of the object for the cell it stands in (0
  // enters), or the classification's error.
  virtual util::Result<std::int32_t> foot_can_enter_own_cell(Simulation& world, std::uint64_t id) = 0;
  // track_path::complete_pending_order for the object; its error ends the
  // turn.
  virtual StepResult<> complete_pending_order(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // motion_query::is_moving.
  virtual bool is_moving(const Simulation& world, std::uint64_t id) const = 0;
  // Simulation::scatter with no source, forced and unconditional: its flag
  // byte, or its error.
  virtual StepResult<std::uint8_t> scatter(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // ground_pose::foot_set_location_marked: moves the object with its marks
  // removed and re-placed.
  virtual void foot_set_location_marked(Simulation& world, std::uint64_t id, const DriveCoord& at) = 0;
  // ground_pose::foot_set_location: moves the object, marks untouched.
  virtual void foot_set_location(Simulation& world, std::uint64_t id, const DriveCoord& at) = 0;
  // foot_mark::foot_mark_put: puts the object's occupation marks.
  virtual void foot_mark_put(Simulation& world, std::uint64_t id) = 0;
  // Simulation::object_raw_receiver_at: marks the object's raw sub-cell bits
  // at the point, in the Onyx form when the rules say so.
  virtual void object_raw_receiver_at(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                      const DriveCoord& at) = 0;
  // Simulation::per_cell_process with argument 1: its arrival flag, or its
  // error.
  virtual StepResult<std::uint8_t> per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Simulation::place_infantry_in_ground_cell: the spot (0 to 4) chosen for
  // the infantryman in the cell; none when the cell has no free spot.
  virtual std::optional<std::uint8_t> place_infantry_in_ground_cell(Simulation& world, std::uint64_t id,
                                                                    std::uint16_t x, std::uint16_t y) = 0;
  // walk_head::foot_force_immediate_destination to the point; its error
  // ends the turn.
  virtual util::Result<void> foot_force_immediate_destination(Simulation& world, std::uint64_t id,
                                                              const DriveCoord& at) = 0;
  // discovery::update_techno_discovery_from_shroud.
  virtual void update_discovery_from_shroud(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
};

// The tube movement's neighbours over the world: tubes, heights, the type's
// speed and foundation from the world's own stores; the marks, the walk
// stop, the follow-up and the entry answer through the services. Built for
// one call; owns nothing.
class WorldTubeHost final : public movement::tube_movement::TubeHost {
 public:
  WorldTubeHost(Simulation& world, FrameInputs& inputs, TubeTravelServices& services)
      : world_(world), inputs_(inputs), services_(services) {}

  const map::tube_facts::TubeFact* tube(std::uint32_t index) override;
  std::int16_t cell_tube_index(std::uint16_t x, std::uint16_t y) override;
  util::Result<std::int32_t> ground_height(std::int32_t x, std::int32_t y) override;
  std::optional<std::int32_t> supported_ground(std::int32_t x, std::int32_t y) override;
  std::int32_t bridge_deck_z(std::uint16_t x, std::uint16_t y) override;
  std::optional<std::int32_t> type_speed(std::uint64_t object) override;
  std::pair<std::int32_t, std::int32_t> foundation(std::uint64_t object) override;
  std::int32_t world_z(std::uint64_t object) override;
  void set_location(std::uint64_t object, const DriveCoord& at) override;
  bool has_tube_facts() override;
  bool has_map_cells() override;
  void foot_mark_remove(std::uint64_t object) override;
  void object_raw_receiver_at(std::uint64_t object, const DriveCoord& at) override;
  util::Result<void> walk_stop_moving(std::uint64_t object) override;
  void queue_null_destination(std::uint64_t object) override;
  util::Result<std::int32_t> foot_can_enter_own_cell(std::uint64_t object) override;

 private:
  Simulation& world_;
  FrameInputs& inputs_;
  TubeTravelServices& services_;
};

// The object's tube state when it is in an active tube (a tube id below
// 128), else none.
const LowBridgeTubeMovementState* active_tube(const game_entity::GameEntity& object);

// The object's turn while in a tube (the object turn's tube_object_turn).
// An active tube id the map does not hold is the error "tube mover lost its
// tube" (the tube step alone would keep the object travelling for ever),
// never a stop; the world keeps what was done before an error.
StepResult<TubeTurnReport> tube_object_turn(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                            TubeTravelServices& services);

}  // namespace sim::world::tube_travel
