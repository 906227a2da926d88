#pragma once

// The world's side of a walker's refused and finished steps: the blocked
// delay and path re-search of a step held by a mover, the retry of an
// admission, the reset of a refused walk's animation, the clearing of the
// admission path, the completed walk step with its cell bookkeeping, the
// tail of a failed walk and the scold sound; and the world's answers to the
// admission of the serial ground mover.

#include <cstdint>
#include <optional>
#include <variant>

#include "sim/components/components.h"
#include "sim/locomotion/movement_tick.h"
#include "sim/movement/path_batch.h"
#include "sim/world/frame_channel.h"
#include "sim/world/frame_effects.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world_movers/cell_arrival.h"
#include "sim/world_movers/ground_movement.h"
#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::movement::track_path {
class NullDestinationHost;
}
namespace sim::world::substrate {
struct ObjectSubstrate;
}

namespace sim::world::walk_blocking {

using components::DriveCoord;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;

// The admission's record of a walker's step.
struct WalkRequest {
  std::uint64_t walker = 0;
  DriveCoord head;
  bool retry = false;
  std::uint64_t extra = 0;
  // What the path search reads of the mover.
  movement::movement_tick::MoverSnapshot mover;
  friend bool operator==(const WalkRequest&, const WalkRequest&) = default;
};

// A Find_Path request of a blocked walker.
struct WalkFindPath {
  std::uint64_t walker = 0;
  std::optional<DriveCoord> head;
  movement::path_batch::WaitingRequest kind;
  movement::movement_tick::MoverSnapshot mover;
  std::uint64_t extra = 0;
};

// What the walk operations reach in subsystems the world does not hold
// yet. Every call names the walker the caller has just found stored.
class WalkBlockingServices {
 public:
  virtual ~WalkBlockingServices() = default;

  // path_batch::defer_path_search_in on the world's path batch: whether the
  // batch took the request (false while batching is off).
  virtual bool defer_path_search(Simulation& world, std::uint64_t walker,
                                 const movement::path_batch::WaitingRequest& request) = 0;
  // While batching is on, the urgency recorded with the batch's ready
  // answer for the walker when a Code2Ladder request produced it; none
  // otherwise.
  virtual std::optional<std::int8_t> ready_code2_urgency(const Simulation& world, std::uint64_t walker) = 0;
  // Simulation::foot_find_path: searches now and installs the path found;
  // answers whether one was found; its error text is passed on.
  virtual util::Result<bool> foot_find_path(Simulation& world, FrameInputs& inputs, const WalkFindPath& request) = 0;
  // foot_path::foot_path_zone_precheck: whether the zones let the walker
  // reach the target; its error text is passed on.
  virtual util::Result<bool> foot_path_zone_precheck(Simulation& world, std::uint64_t walker,
                                                     const DriveCoord& target) = 0;
  // walk_admission::walk_failed_path_receiver and walk_short_path_receiver;
  // both may queue follow-ups; their error texts are passed on.
  virtual util::Result<void> walk_failed_path_receiver(Simulation& world, FrameInputs& inputs,
                                                       std::uint64_t walker) = 0;
  virtual util::Result<void> walk_short_path_receiver(Simulation& world, FrameInputs& inputs, std::uint64_t walker) = 0;
  // The null-destination neighbours of track_path::assign_null_destination.
  virtual movement::track_path::NullDestinationHost& null_destination() = 0;

  // foot_mark::foot_mark_remove_with (with its `recalc` flag) and
  // foot_mark_put on the walker's occupation marks.
  virtual void foot_mark_remove_with(Simulation& world, std::uint64_t walker, bool recalc) = 0;
  virtual void foot_mark_put(Simulation& world, std::uint64_t walker) = 0;
  // ground_pose::foot_set_location: moves the walker to the point.
  virtual void foot_set_location(Simulation& world, std::uint64_t walker, const DriveCoord& point) = 0;
  // The map's bridge grid for the height of a walker on a deck; null
  // without one.
  virtual const pathfinding::core::PathGrid* bridges(const Simulation& world) = 0;

  // The walk locomotor's operations over the world's walk neighbours:
  // walk_head::walk_find_sub_cell_dest for the next step (queues
  // follow-ups; answers whether a head was marked),
  // walk_host::finish_walk_navigation (queues follow-ups),
  // mech::mech_crush_ahead, and the two failed-walk stages
  // walk_path::finish_failed_walk_stop and finish_failed_walk_after_receiver.
  // Error texts are passed on.
  virtual util::Result<bool> walk_find_sub_cell_dest(Simulation& world, FrameInputs& inputs, std::uint64_t walker) = 0;
  virtual util::Result<void> finish_walk_navigation(Simulation& world, FrameInputs& inputs, std::uint64_t walker) = 0;
  virtual void mech_crush_ahead(Simulation& world, FrameInputs& inputs, std::uint64_t walker) = 0;
  virtual util::Result<void> finish_failed_walk_stop(Simulation& world, std::uint64_t walker) = 0;
  virtual util::Result<void> finish_failed_walk_after_receiver(Simulation& world, std::uint64_t walker) = 0;

  // The arrival's services for the per-cell process of a completed step.
  virtual cell_arrival::CellArrivalServices& cell_arrival() = 0;
};

// Admission answer 2: marks the path blocked, and once the movement timer
// has run out defers or runs a path search for the walker.
util::Result<void> walk_blocked_delay(Simulation& world, FrameInputs& inputs, const WalkRequest& request,
                                      WalkBlockingServices& services);

// The answer of a request without its retry flag.
inline constexpr std::uint8_t kNoRetry = 2;
// kNoRetry, or the request to admit again.
using RetryAnswer = std::variant<std::uint8_t, WalkRequest>;
util::Result<RetryAnswer> walk_retry_admission(Simulation& world, const WalkRequest& request);

util::Result<void> walk_refused_animation(substrate::ObjectSubstrate& substrate, std::uint64_t walker);
util::Result<void> clear_walk_admission_path(substrate::ObjectSubstrate& substrate, std::uint64_t walker);

// Ends a finished step at the locomotor's point (or `head` without one) and
// runs the cell arrival; answers the arrival's flag, false for a walker
// that is gone. An error carries the walker's id and the frame.
StepResult<bool> run_completed_walk_step(Simulation& world, FrameInputs& inputs, std::uint64_t walker,
                                         const DriveCoord& head, WalkBlockingServices& services);

// The failed-walk stage a follow-up resumes: the stop stage when `stop`,
// else the stage after the receiver.
util::Result<void> finish_failed_walk_tail(Simulation& world, std::uint64_t walker, bool stop,
                                           WalkBlockingServices& services);

// Appends the rules' scold sound, unpositioned, for a walker whose scold
// latch is set.
void play_foot_path_scold(const Simulation& world, frame_channel::FrameChannel<frame_effects::SimSoundEvent>& sounds,
                          std::uint64_t walker, const rules::ruleset::RuleSet& rules);

// The answers of the ground mover's admission that the rest of the world
// does not give yet.
class WalkAdmissionServices : public WalkBlockingServices {
 public:
  // The contracts of the ground_movement::WalkAdmissionHost methods of the
  // same name; the host starts a fresh head itself.
  virtual void clear_walk_speed(Simulation& world, std::uint64_t id) = 0;
  virtual void clear_pending_head(Simulation& world, std::uint64_t id) = 0;
  virtual void set_admission_wait(Simulation& world, std::uint64_t id, std::uint32_t frames) = 0;
  virtual void walk_lookup_cell(Simulation& world, std::uint64_t id) = 0;
  virtual util::Result<void> uncloak_cell_contacts(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void request_gate_open_for_cell(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void find_blocking_object(Simulation& world, std::uint64_t id) = 0;
  virtual util::Result<void> walk_override_blocker(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual util::Result<void> walk_stop_moving(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual util::Result<void> walk_scatter_or_stop(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
};

// The world's answers to one admission of `request`. The operations above
// run for real, the others go to the services. An error carries the
// walker's id and the frame.
class WorldWalkAdmissionHost final : public ground_movement::WalkAdmissionHost {
 public:
  WorldWalkAdmissionHost(FrameInputs& inputs, const WalkRequest& request, WalkAdmissionServices& services)
      : inputs_(inputs), request_(request), services_(services) {}

  StepResult<bool> walk_find_sub_cell_dest(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void mech_crush_ahead(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void finish_fresh_head(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void clear_walk_speed(Simulation& world, std::uint64_t id) override;
  void clear_pending_head(Simulation& world, std::uint64_t id) override;
  void set_admission_wait(Simulation& world, std::uint64_t id, std::uint32_t frames) override;
  StepResult<> walk_refused_animation(Simulation& world, std::uint64_t id) override;
  void walk_lookup_cell(Simulation& world, std::uint64_t id) override;
  StepResult<> uncloak_cell_contacts(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  StepResult<> walk_retry_admission(Simulation& world, std::uint64_t id) override;
  StepResult<> walk_blocked_delay(Simulation& world, std::uint64_t id) override;
  void request_gate_open_for_cell(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void find_blocking_object(Simulation& world, std::uint64_t id) override;
  StepResult<> walk_override_blocker(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  StepResult<> clear_walk_admission_path(Simulation& world, std::uint64_t id) override;
  StepResult<> walk_stop_moving(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  StepResult<> walk_scatter_or_stop(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;

  // The retry's answer, once walk_retry_admission ran.
  const std::optional<RetryAnswer>& retry() const { return retry_; }

 private:
  FrameInputs& inputs_;
  WalkRequest request_;
  WalkAdmissionServices& services_;
  std::optional<RetryAnswer> retry_;
};

}  // namespace sim::world::walk_blocking
