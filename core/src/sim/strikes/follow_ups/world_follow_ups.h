#pragma once

// The world's call follow-ups: the follow-ups role appending to the
// container, and the effects of the kinds over the world's movement and
// object lifecycle. A kind whose operation belongs to a subsystem the world
// does not hold yet goes to that owner's answer, never to a silent success.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/roles/follow_ups.h"
#include "sim/strikes/follow_ups/apply.h"
#include "sim/strikes/follow_ups/call_follow_ups.h"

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

// The teardown codes the world's callers queue: 3 takes the object out of
// the world with the frame's effects, 10 is an object that left the map,
// which leaves the game the same way. Both act on their object.
inline constexpr std::int32_t kTeardownUninit = 3;
inline constexpr std::int32_t kTeardownLeftMap = 10;

// The owners of the kinds the world does not carry out itself (missions,
// production, teams, transports, superweapons, the map substrate, the
// animations, the Onyx features, ...), and of the teardown codes it does not
// know. The composition root answers from the open questions until each
// owner lands.
class FollowUpKindOwners {
 public:
  virtual ~FollowUpKindOwners() = default;
  virtual ApplyResult apply(Simulation& world, frame_inputs::FrameInputs& inputs, const CallFollowUp& follow_up) = 0;
};

// The kinds' effects for one application over the world, its frame's inputs
// and the movement's neighbours: the movement kinds, the object lifecycle's
// teardown, stun, limbo, parasite exit and pointer expiry, and the stopped
// mover's self-destruction. Every other kind goes to its owner. A kind that
// applies follow-ups in the middle of its effect does so over `calls`
// through `nested` (the whole chain of effects in use; by default these).
class WorldFollowUpEffects final : public FollowUpEffects {
 public:
  WorldFollowUpEffects(Simulation& world, frame_inputs::FrameInputs& inputs,
                       movement_wiring::MovementNeighbours& neighbours, CallFollowUps& calls,
                       FollowUpKindOwners& owners)
      : world_(world), inputs_(inputs), neighbours_(neighbours), calls_(calls), owners_(owners) {}

  ApplyResult apply(const CallFollowUp& follow_up) override;
  void nest_through(FollowUpEffects& nested) { nested_ = &nested; }

 private:
  ApplyResult teardown(const payload::Teardown& record, const CallFollowUp& follow_up);
  ApplyResult destroy_stopped_mover(std::uint64_t id);

  Simulation& world_;
  frame_inputs::FrameInputs& inputs_;
  movement_wiring::MovementNeighbours& neighbours_;
  CallFollowUps& calls_;
  FollowUpKindOwners& owners_;
  FollowUpEffects* nested_ = this;
};

}  // namespace sim::world::follow_ups
