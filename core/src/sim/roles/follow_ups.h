#pragma once

// The world's call follow-up list: follow-ups of each kind appended in call
// order, and its length. Answered by the call follow-ups; until that owner
// lands, the composition root answers from
// sim::match::open_questions::OpenFollowUps.
// Calls run on the simulation thread with exclusive access to the world
// unless a method says it only reads (the movement batch then asks it from
// its workers); each takes an id the caller has just found stored unless
// said otherwise and answers its neutral value for one that is gone; calls
// that queue follow-ups leave them for the caller to apply next.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/roles/forward.h"

namespace sim::locomotion::walk_world {
enum class FailedWalkStage : std::uint8_t;
}  // namespace sim::locomotion::walk_world

namespace sim::roles {

class FollowUps {
 public:
  virtual ~FollowUps() = default;

  // Queues the teardown follow-up of the object with the reason.
  virtual void queue_teardown(world::Simulation& world, std::uint64_t id, std::int32_t reason) = 0;
  // Follow-ups, appended to the world's call follow-up list in call order:
  // idle (kind 17), zone drop (kind 53), and the finish of a null
  // destination after the locomotor's own follow-ups (kind 5).
  virtual void queue_idle(std::uint64_t id) = 0;
  virtual void queue_zone_drop(std::uint64_t id) = 0;
  virtual void queue_null_destination_finish(std::uint64_t id) = 0;
  // The length of the world's call follow-up list.
  virtual std::size_t follow_up_count() const = 0;
  // The null destination of an infantryman, and a building's destination
  // set to none.
  virtual void set_infantry_null_destination(std::uint64_t id) = 0;
  virtual void set_building_destination_none(std::uint64_t id) = 0;
  // Follow-up 63: releases the locomotor of the object the holder holds.
  virtual void queue_lift_release(std::uint64_t holder) = 0;
  // Queues the target in the unit's navigation list.
  virtual void queue_navigation_list(std::uint64_t unit, const components::NavTargetRef& target) = 0;
  // Issues the drive-track move toward the coordinate again.
  virtual void track_move_to(world::Simulation& world, std::uint64_t id, const components::DriveCoord& to) = 0;
  // Appends the failed-walk tail follow-up (kind 31) for the walker.
  virtual void append_failed_walk_tail(std::uint64_t id, locomotion::walk_world::FailedWalkStage stage) = 0;
  // Queues the walker's null-destination follow-up (kind 19).
  virtual void queue_walk_null_destination(std::uint64_t id) = 0;
  // The fly orders' follow-ups: the stop, the destination (none clears),
  // the power-off completion.
  virtual void queue_fly_stop(std::uint64_t id) = 0;
  virtual void queue_aircraft_destination(std::uint64_t id, const std::optional<components::NavTargetRef>& target) = 0;
  virtual void queue_power_off_completion(std::uint64_t id) = 0;
  // Queues the null-destination follow-up (kind 19).
  virtual void queue_fly_null_destination(std::uint64_t id) = 0;
  // The crash's detach-all follow-up.
  virtual void queue_crash_detach_all(world::Simulation& world, std::uint64_t id) = 0;
};

}  // namespace sim::roles
