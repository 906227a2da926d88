#pragma once

// The world's call follow-ups: the follow-ups role appending to the
// container, and the effects of the kinds over the world's movement. Kinds
// whose operation belongs to a subsystem the world does not hold yet are
// recorded and do nothing when applied.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/roles/follow_ups.h"
#include "sim/world/follow_ups/apply.h"
#include "sim/world/follow_ups/call_follow_ups.h"

namespace sim::world::frame_inputs {
struct FrameInputs;
}
namespace sim::world::movement_wiring {
class MovementNeighbours;
}

namespace sim::world::follow_ups {

// Appends what the world's calls leave, in call order. The null
// destinations of infantrymen and buildings, the navigation list and the
// drive-track move are direct operations of subsystems not held yet and do
// nothing.
class WorldFollowUps : public virtual roles::FollowUps {
 public:
  explicit WorldFollowUps(CallFollowUps& follow_ups) : follow_ups_(follow_ups) {}

  void queue_teardown(Simulation& world, std::uint64_t id, std::int32_t reason) override;
  void queue_idle(std::uint64_t id) override;
  void queue_zone_drop(std::uint64_t id) override;
  void queue_null_destination_finish(std::uint64_t id) override;
  std::size_t follow_up_count() const override { return follow_ups_.size(); }
  void set_infantry_null_destination(std::uint64_t) override {}
  void set_building_destination_none(std::uint64_t) override {}
  void queue_lift_release(std::uint64_t holder) override;
  void queue_navigation_list(std::uint64_t, const components::NavTargetRef&) override {}
  void track_move_to(Simulation&, std::uint64_t, const components::DriveCoord&) override {}
  void append_failed_walk_tail(std::uint64_t id, locomotion::walk_world::FailedWalkStage stage) override;
  void queue_walk_null_destination(std::uint64_t id) override;
  void queue_fly_stop(std::uint64_t id) override;
  void queue_aircraft_destination(std::uint64_t id, const std::optional<components::NavTargetRef>& target) override;
  void queue_power_off_completion(std::uint64_t id) override;
  void queue_fly_null_destination(std::uint64_t id) override;
  void queue_crash_detach_all(Simulation& world, std::uint64_t id) override;

  CallFollowUps& call_follow_ups() { return follow_ups_; }

 private:
  CallFollowUps& follow_ups_;
};

// The kinds' effects for one application over the world, its frame's inputs
// and the movement's neighbours.
class WorldFollowUpEffects final : public FollowUpEffects {
 public:
  WorldFollowUpEffects(Simulation& world, frame_inputs::FrameInputs& inputs,
                       movement_wiring::MovementNeighbours& neighbours)
      : world_(world), inputs_(inputs), neighbours_(neighbours) {}

  ApplyResult apply(const CallFollowUp& follow_up) override;

 private:
  Simulation& world_;
  frame_inputs::FrameInputs& inputs_;
  movement_wiring::MovementNeighbours& neighbours_;
};

// Applies what the world's calls left, over the world's movement; nothing
// when nothing was left.
ApplyResult apply_left_call_follow_ups(Simulation& world, frame_inputs::FrameInputs& inputs,
                                       movement_wiring::MovementNeighbours& neighbours, CallFollowUps& follow_ups);

}  // namespace sim::world::follow_ups
