#pragma once

// The application of the call follow-ups: depth first, in the order they
// were left, each one dropped when an object it acts on died after it was
// queued.

#include <cstddef>
#include <expected>

#include "sim/diagnostics/frame_error.h"
#include "sim/strikes/follow_ups/call_follow_ups.h"

namespace sim::world::follow_ups {

using ApplyResult = std::expected<void, frame_error::FrameAdvanceError>;

// What one follow-up does. An effect may leave further follow-ups in the
// container and may apply them itself (a nested application).
class FollowUpEffects {
 public:
  virtual ~FollowUpEffects() = default;
  virtual ApplyResult apply(const CallFollowUp& follow_up) = 0;
};

// Applications in one run past which the run counts as runaway: the rest is
// dropped with an error logged.
inline constexpr std::size_t kApplicationBound = 1'000'000;

// Applies everything left, and everything the effects leave on the way,
// until the queue is empty. A frame error of an effect ends the run: the
// rest of the queue is dropped and the error returned.
ApplyResult apply_left_call_follow_ups(const entity_store::EntityStore& entities, CallFollowUps& follow_ups,
                                       FollowUpEffects& effects, std::size_t bound = kApplicationBound);

}  // namespace sim::world::follow_ups
