#pragma once

// The work a frame reaches outside the driver, one role interface per
// neighbour: the logic steps' own work, the trigger runtime's movie hold and
// deferred work, the extension-module phase, the world's follow-ups, the
// late stages with the commit, and the world parts finalized at
// completion. The world implements them; an absent host does no work.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>

#include "rules/ruleset/rule_set.h"
#include "sim/world/frame_completion.h"
#include "sim/world/frame_error.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/frame_step.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::frame_hosts {

using frame_completion::FrameCompletion;
using frame_completion::FrameStop;
using frame_error::FrameAdvanceError;
using frame_inputs::FrameInputs;
using frame_inputs::SessionCommandArgs;

template <class T = void>
using StepResult = std::expected<T, FrameAdvanceError>;

// Runs the work of one logic step (0 to 21). An error ends the frame with
// no rollback.
class LogicStepHost {
 public:
  virtual ~LogicStepHost() = default;
  virtual StepResult<> run_logic_step(Simulation& world, frame_step::FrameStep step, FrameInputs& inputs,
                                      const SessionCommandArgs& session, FrameCompletion& completion) = 0;
};

// The trigger runtime's movie hold. While it is set a frame stops at the end
// of the step it is in.
class TriggerMovieHost {
 public:
  virtual ~TriggerMovieHost() = default;
  virtual bool trigger_movie_waiting(const Simulation& world) const = 0;
  virtual void clear_movie_hold(Simulation& world) = 0;
  // Replays the trigger work deferred while the movie held the frame, in
  // recorded order; the records left when a movie starts again stay queued.
  virtual StepResult<> replay_deferred_trigger_work(Simulation& world, FrameInputs& inputs) = 0;
};

class ModulePhaseHost {
 public:
  virtual ~ModulePhaseHost() = default;
  virtual StepResult<> run_module_phase(Simulation& world, FrameInputs& inputs) = 0;
};

// The object substrate's two follow-up lists.
class FollowUpHost {
 public:
  virtual ~FollowUpHost() = default;
  virtual bool follow_ups_pending(const Simulation& world) const = 0;
  virtual StepResult<> apply_world_follow_ups(Simulation& world, FrameInputs& inputs) = 0;
};

// The late region, the late queue, the network tail and the commit. Each
// entry runs from its point to the end of the late stages and returns how
// the frame stops.
class LateStageHost {
 public:
  virtual ~LateStageHost() = default;
  virtual StepResult<FrameStop> run_late_region(Simulation& world, FrameInputs& inputs,
                                                FrameCompletion& completion) = 0;
  virtual StepResult<FrameStop> resume_late_region(Simulation& world, FrameInputs& inputs, FrameCompletion& completion,
                                                   const frame_completion::HouseOutcomeCursor& cursor) = 0;
  virtual StepResult<FrameStop> run_late_queue(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) = 0;
  virtual StepResult<FrameStop> resume_network_tail(Simulation& world, FrameInputs& inputs, FrameCompletion& completion,
                                                    const frame_completion::NetworkQueueContext& context) = 0;
  virtual StepResult<FrameStop> run_commit(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) = 0;
  // The pending-delete drain inside the commit, after the counters
  // advanced: prunes the planning nodes and sets the session tick to the
  // execute tick.
  virtual StepResult<FrameStop> finish_pending_deletes(Simulation& world, FrameInputs& inputs,
                                                       FrameCompletion& completion) = 0;
};

// World parts finalized when a frame completes.
class CompletionHost {
 public:
  virtual ~CompletionHost() = default;
  // Overlays and navigation; also merges the world's pending change flags
  // into the completion.
  virtual void finalize_overlays_and_navigation(Simulation& world, FrameCompletion& completion) = 0;
  virtual void tick_entity_animations(Simulation& world, const rules::ruleset::RuleSet& rules) = 0;
  // Takes the end-of-match score when it is due; true when it took it.
  virtual bool take_terminal_score(Simulation& world, const rules::ruleset::RuleSet& rules) = 0;
};

// What a restored outcome continuation is checked against.
class RestoredHouses {
 public:
  virtual ~RestoredHouses() = default;
  virtual std::size_t house_count() const = 0;
  // The outcome the house at the index waits to present: Victory when it
  // has won, else Defeat when it has lost; none when it holds neither, when
  // its allow-win timer has time left, or for a victory whose allow-win tags
  // the rule policy requires cleared and which are above 0.
  virtual std::optional<frame_completion::HouseOutcomeKind> waiting_outcome(std::size_t index) const = 0;
};

struct FrameHosts {
  LogicStepHost* steps = nullptr;
  TriggerMovieHost* triggers = nullptr;
  ModulePhaseHost* modules = nullptr;
  FollowUpHost* follow_ups = nullptr;
  LateStageHost* late = nullptr;
  CompletionHost* completion = nullptr;
};

}  // namespace sim::world::frame_hosts
