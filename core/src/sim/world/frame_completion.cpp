// Frame completion: a frame either completes and hands its output back, or
// stores a continuation that the matching resume operation continues.

#include "sim/world/frame_completion.h"

#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "util/overloaded.h"
#include "util/panic.h"

namespace sim::world {

namespace stop = frame_completion::stop;
using frame_completion::HouseOutcomeContinuation;
using frame_completion::NetworkFailureContinuation;
using frame_completion::NetworkInterruptionContinuation;
using frame_completion::NetworkWaitContinuation;
using frame_completion::TriggerMovieContinuation;

namespace {

using util::overloaded::Overloaded;

// Leaves state_hash, advanced, terminal_score_taken and commands at their defaults;
// complete_or_suspend_frame fills those in once the frame is really done. The frame number comes
// from the session tick, not from execute_tick: for a frame begun at tick 41 starting_at gives 42,
// yet a frame held while the session still stands at 41 reports 41.
MasterFrameOutput output_of(const FrameCompletion& completion, std::uint64_t tick) {
  MasterFrameOutput output;
  output.frame = tick;
  output.executed_commands = completion.executed_commands;
  output.spawned_entities = completion.spawned_entities;
  output.destroyed_structure = completion.destroyed_structure;
  output.ownership_changed = completion.ownership_changed;
  output.bridge_state_changed = completion.bridge_state_changed;
  return output;
}

}  // namespace

// Parks the frame in the single frame_continuation slot and tells the caller why through the
// output flags. Each continuation takes the completion and tick_ms with it, because the matching
// resume call rebuilds its FrameInputs from them.
MasterFrameOutput Simulation::suspend(FrameStop frame_stop, FrameCompletion completion, FrameInputs& inputs) {
  // Built before the visit, whose branches move the completion away.
  MasterFrameOutput output = output_of(completion, session.tick);
  const std::uint32_t tick_ms = inputs.tick_ms;
  frame_continuation.reset();
  std::visit(Overloaded{
                 [](stop::Complete&) { util::invariant_failed("a complete frame is not suspended"); },
                 [&](stop::ChecksumFailure& s) {
                   // The mismatch goes to both the output and the continuation, so
                   // pending_network_failure can still report it after this output is gone.
                   output.checksum_failure = s.mismatch;
                   frame_continuation = NetworkFailureContinuation{s.mismatch, tick_ms, std::move(completion)};
                 },
                 [&](stop::Interrupted& s) {
                   // The output has no field for an interruption; it shows only through
                   // pending_network_interruption.
                   frame_continuation = NetworkInterruptionContinuation{s.interruption, tick_ms, std::move(completion)};
                 },
                 [&](stop::NetworkWait& s) {
                   output.network_wait = true;
                   frame_continuation = NetworkWaitContinuation{s.context, tick_ms, std::move(completion)};
                 },
                 [&](stop::Outcome& s) {
                   output.outcome_wait = true;
                   frame_continuation = HouseOutcomeContinuation{std::move(s.cursor), tick_ms, std::move(completion)};
                 },
                 [&](stop::TriggerMovie& s) {
                   output.trigger_movie_hold = true;
                   // Only this stop keeps frame_entities, since the remaining steps of the held
                   // frame go on with the same set. The exchange leaves the caller's inputs with
                   // an empty one.
                   frame_continuation = TriggerMovieContinuation{std::move(s.resume), std::move(completion), tick_ms,
                                                                 std::exchange(inputs.frame_entities, {})};
                 },
             },
             frame_stop);
  return output;
}

// Any stop but Complete goes to suspend before a closing stage has run, so those stages run once,
// when the frame finally completes. Their order matters: the hash comes last and so covers
// whatever the host stages changed in the hashed state.
MasterFrameOutput Simulation::complete_or_suspend_frame(FrameStop frame_stop, FrameCompletion completion,
                                                        FrameInputs& inputs) {
  const auto* complete = std::get_if<stop::Complete>(&frame_stop);
  if (!complete) return suspend(std::move(frame_stop), std::move(completion), inputs);
  const bool advanced = complete->advanced;
  // A profiled frame charges its completion stages to areas 25 to 29.
  const auto charge = [this](std::size_t area) {
    if (frame_clock) frame_clock->charge(area);
  };
  if (hosts.completion) hosts.completion->finalize_overlays_and_navigation(*this, completion);
  charge(25);
  // Skipped for a frame whose counters did not move, whereas the overlay and navigation stage
  // above runs in both cases.
  if (advanced && hosts.completion) hosts.completion->tick_entity_animations(*this, inputs.rules);
  charge(26);
  const bool terminal_score = hosts.completion && hosts.completion->take_terminal_score(*this, inputs.rules);
  charge(27);
  MasterFrameOutput output = output_of(completion, session.tick);
  charge(28);
  // A frame that does not advance folds on every call.
  const bool hash_now = !advanced || (hash_interval != 0 && session.tick % hash_interval == 0);
  // With hash_interval 60, an advanced frame at tick 120 is hashed and one at 121 is not. An
  // interval of 0 turns the periodic hash off, and testing it first keeps the modulo from dividing
  // by zero.
  if (hash_now) output.state_hash = state_hash();
  charge(29);
  // A suspended frame returns long before this point and suspend does not touch the clock, so it
  // stays in place for the rest of the frame. The particle count has to be read before the reset
  // destroys the clock.
  if (frame_clock) {
    const auto [areas, measured] = frame_clock->finish();
    profile.record(areas, measured, frame_clock->particles);
    frame_clock.reset();
  }
  output.advanced = advanced;
  output.terminal_score_taken = terminal_score;
  // The one place where commands leave the completion. A suspended frame keeps them in its
  // continuation, so they are handed over a single time.
  output.commands = std::move(completion.commands);
  return output;
}

// Lets a host's result flow straight into completion. An error passes through without running a
// closing stage or storing a continuation; the callers here turn it into their result with fail.
std::expected<MasterFrameOutput, FrameAdvanceError> Simulation::complete_stop(
    std::expected<FrameStop, FrameAdvanceError> frame_stop, FrameCompletion completion, FrameInputs& inputs) {
  if (!frame_stop) return std::unexpected(std::move(frame_stop.error()));
  return complete_or_suspend_frame(std::move(*frame_stop), std::move(completion), inputs);
}

// Drains the sound and lighting lists, so it belongs at the very end of a call: events raised
// later wait for the next output.
SimFrameOutput Simulation::collect_frame_output(MasterFrameOutput master, const FrameEffects& effects) {
  SimFrameOutput output;
  output.master = std::move(master);
  output.sound_events = sound_events.take();
  output.lighting_events = map_stores->lighting.take();
  // The delivered events are a prefix of the list. With 5 events and 3 delivered, the application
  // still has the last 2 to play; without a boundary the count stays 0 and all 5 are left to it. A
  // count beyond the list would break that split, hence the check.
  if (const frame_effects::SoundBoundary* boundary = effects.sound()) {
    const std::size_t delivered = boundary->delivered();
    if (delivered > output.sound_events.size()) {
      util::invariant_failed("assertion failed: sound_events_delivered <= sound_events.len()");
    }
    output.sound_events_delivered = delivered;
  }
  return output;
}

// This and the other pending queries look at the same slot, which holds one continuation at a
// time, so no two of them can report a held frame together.
std::optional<frame_effects::HouseOutcomeKind> Simulation::pending_outcome_wait() const {
  const auto* held = frame_continuation ? std::get_if<HouseOutcomeContinuation>(&*frame_continuation) : nullptr;
  if (!held) return std::nullopt;
  return held->cursor.kind;
}

std::optional<network_commands::ChecksumMismatch> Simulation::pending_network_failure() const {
  const auto* held = frame_continuation ? std::get_if<NetworkFailureContinuation>(&*frame_continuation) : nullptr;
  if (!held) return std::nullopt;
  return held->failure;
}

bool Simulation::pending_network_wait() const {
  return frame_continuation && std::holds_alternative<NetworkWaitContinuation>(*frame_continuation);
}

std::optional<network_commands::NetworkInterruption> Simulation::pending_network_interruption() const {
  const auto* held = frame_continuation ? std::get_if<NetworkInterruptionContinuation>(&*frame_continuation) : nullptr;
  if (!held) return std::nullopt;
  return held->interruption;
}

// Turns a held wait into a held interruption with the same completion and tick_ms. The queue
// context is dropped, so resume_network_wait no longer accepts the frame and
// resume_after_network_failure does. Returns false, changing nothing, when no wait is held.
bool Simulation::interrupt_network_wait(network_commands::NetworkInterruption interruption) {
  auto* held = frame_continuation ? std::get_if<NetworkWaitContinuation>(&*frame_continuation) : nullptr;
  if (!held) return false;
  // Moved to a local first: the assignment below destroys the alternative that held points into.
  NetworkWaitContinuation waiting = std::move(*held);
  frame_continuation = NetworkInterruptionContinuation{interruption, waiting.tick_ms, std::move(waiting.frame)};
  return true;
}

// Shared ending for a frame whose network exchange is given up: it goes directly to the commit
// without resume_network_tail. The commit may itself stop the frame, in which case complete_stop
// stores a new continuation.
Simulation::FrameResult Simulation::finish_aborted_network_frame(FrameInputs& inputs, FrameCompletion completion,
                                                                 const FrameEffects& effects) {
  std::expected<FrameStop, FrameAdvanceError> frame_stop = stop::Complete{false};
  if (hosts.late) frame_stop = hosts.late->run_commit(*this, inputs, completion);
  auto master = complete_stop(std::move(frame_stop), std::move(completion), inputs);
  if (!master) return fail(std::move(master.error()));
  // An abandoned exchange always reports a hash.
  master->state_hash = state_hash();
  unit_voice_visits.clear();
  return collect_frame_output(std::move(*master), effects);
}

// Continues the held frame with the network tail, using the frame and checksum saved in the
// context. It may end in a new suspension, so the caller has to look at the output flags again.
Simulation::FrameResult Simulation::resume_network_wait(const rules::ruleset::RuleSet& rules, FrameEffects effects) {
  if (ended_by) return std::unexpected(match_ended_error());
  if (!pending_network_wait()) return std::unexpected(frame_error("no network wait frame is pending"));
  // A copy rather than a move, because the failure path below puts it back.
  const auto saved = std::get<NetworkWaitContinuation>(*frame_continuation);
  frame_continuation.reset();
  FrameInputs inputs{rules, effects.reborrow(), saved.tick_ms, {}};
  FrameCompletion completion = saved.frame;
  std::expected<FrameStop, FrameAdvanceError> frame_stop = stop::Complete{false};
  if (hosts.late) frame_stop = hosts.late->resume_network_tail(*this, inputs, completion, saved.context);
  // The host worked on a separate completion, so the restored continuation still holds the one
  // from before the attempt.
  if (!frame_stop) {
    // The only continuation a failure keeps.
    frame_continuation = saved;
    return fail(std::move(frame_stop.error()));
  }
  MasterFrameOutput master = complete_or_suspend_frame(std::move(*frame_stop), std::move(completion), inputs);
  return collect_frame_output(std::move(master), effects);
}

// Gives up the wait instead of continuing it. The saved context goes unused and the continuation
// is moved out, as nothing here restores it.
Simulation::FrameResult Simulation::leave_network_wait(const rules::ruleset::RuleSet& rules, FrameEffects effects) {
  if (ended_by) return std::unexpected(match_ended_error());
  if (!pending_network_wait()) return std::unexpected(frame_error("no network wait frame is pending"));
  auto saved = std::get<NetworkWaitContinuation>(std::move(*frame_continuation));
  frame_continuation.reset();
  FrameInputs inputs{rules, effects.reborrow(), saved.tick_ms, {}};
  return finish_aborted_network_frame(inputs, std::move(saved.frame), effects);
}

// Serves both a checksum mismatch and an interruption, which differ only in what they report; the
// rest of the frame ends the same way.
Simulation::FrameResult Simulation::resume_after_network_failure(const rules::ruleset::RuleSet& rules,
                                                                 FrameEffects effects) {
  if (ended_by) return std::unexpected(match_ended_error());
  if (!pending_network_failure() && !pending_network_interruption()) {
    return std::unexpected(frame_error("no checksum modal frame is pending"));
  }
  // Moving from an optional leaves it engaged, so the reset is what ends the pending state.
  FrameContinuation held = std::move(*frame_continuation);
  frame_continuation.reset();
  std::uint32_t tick_ms = 0;
  FrameCompletion completion;
  if (auto* failure = std::get_if<NetworkFailureContinuation>(&held)) {
    tick_ms = failure->tick_ms;
    completion = std::move(failure->frame);
  } else if (auto* interrupted = std::get_if<NetworkInterruptionContinuation>(&held)) {
    tick_ms = interrupted->tick_ms;
    completion = std::move(interrupted->frame);
  } else {
    util::invariant_failed("internal error: entered unreachable code: checked fatal network continuation");
  }
  FrameInputs inputs{rules, effects.reborrow(), tick_ms, {}};
  return finish_aborted_network_frame(inputs, std::move(completion), effects);
}

// The saved cursor tells the late region which house it had reached and which outcome was shown.
// Unlike a network wait, a failure here does not bring the continuation back.
Simulation::FrameResult Simulation::resume_outcome_wait(const rules::ruleset::RuleSet& rules, FrameEffects effects) {
  if (ended_by) return std::unexpected(match_ended_error());
  if (!pending_outcome_wait()) return std::unexpected(frame_error("no House outcome wait is pending"));
  auto saved = std::get<HouseOutcomeContinuation>(std::move(*frame_continuation));
  frame_continuation.reset();
  FrameInputs inputs{rules, effects.reborrow(), saved.tick_ms, {}};
  std::expected<FrameStop, FrameAdvanceError> frame_stop = stop::Complete{false};
  if (hosts.late) frame_stop = hosts.late->resume_late_region(*this, inputs, saved.frame, saved.cursor);
  auto master = complete_stop(std::move(frame_stop), std::move(saved.frame), inputs);
  if (!master) return fail(std::move(master.error()));
  return collect_frame_output(std::move(*master), effects);
}

// Works in three stages: deferred trigger work, world follow-ups, then the step named by the
// resume point. A movie that starts in either of the first two holds the frame again at the same
// resume point, and the next call begins over with the trigger work.
Simulation::FrameResult Simulation::resume_after_trigger_movie(const rules::ruleset::RuleSet& rules,
                                                               FrameEffects effects) {
  if (ended_by) return std::unexpected(match_ended_error());
  auto* held = frame_continuation ? std::get_if<TriggerMovieContinuation>(&*frame_continuation) : nullptr;
  if (!held) {
    // A waiting movie beside another kind of continuation is a broken invariant; with an empty
    // slot the caller just gets the error below.
    if (trigger_movie_waiting() && frame_continuation) {
      util::invariant_failed(
          "internal error: entered unreachable code: a playing trigger movie has a suspended Logic frame");
    }
    return std::unexpected(frame_error("no trigger movie frame is pending"));
  }
  TriggerMovieContinuation saved = std::move(*held);
  frame_continuation.reset();
  FrameInputs inputs{rules, effects.reborrow(), saved.tick_ms, std::move(saved.frame_entities)};
  FrameCompletion completion = std::move(saved.frame);

  // While another movie waits the frame is not over, so the voice visits are kept for its
  // remaining part.
  auto finish = [&](std::expected<MasterFrameOutput, FrameAdvanceError> master) -> FrameResult {
    if (!master) return fail(std::move(master.error()));
    if (!trigger_movie_waiting()) unit_voice_visits.clear();
    return collect_frame_output(std::move(*master), effects);
  };
  // Moves the completion out, so each caller must return at once. The resume point is copied, and
  // suspend takes frame_entities back out of inputs.
  auto hold_again = [&]() {
    return complete_or_suspend_frame(stop::TriggerMovie{saved.resume}, std::move(completion), inputs);
  };

  if (hosts.triggers) {
    // Cleared before the replay, so that a movie found waiting afterwards is a new one.
    hosts.triggers->clear_movie_hold(*this);
    if (auto ran = hosts.triggers->replay_deferred_trigger_work(*this, inputs); !ran) {
      return fail(std::move(ran.error()));
    }
    if (trigger_movie_waiting()) return finish(hold_again());
  }
  if (hosts.follow_ups && hosts.follow_ups->follow_ups_pending(*this)) {
    if (auto ran = hosts.follow_ups->apply_world_follow_ups(*this, inputs); !ran) {
      return fail(std::move(ran.error()));
    }
    if (trigger_movie_waiting()) return finish(hold_again());
  }

  const SessionCommandArgs no_commands{{}, false};
  return std::visit(Overloaded{
                        [&](const frame_completion::LogicResumePoint& at) {
                          // Position names the step that had already run. The flag decides whether
                          // the module phase still has to run before the following steps or is
                          // already behind the frame.
                          return finish(run_logic_suffix(
                              inputs, no_commands, std::move(completion), at.position,
                              at.module_phase_due ? LogicResume::ModulePhaseDue : LogicResume::ModulePhaseDone));
                        },
                        [&](const frame_completion::LateRegionResumePoint& at) {
                          std::expected<FrameStop, FrameAdvanceError> s = stop::Complete{false};
                          if (hosts.late) s = hosts.late->resume_late_region(*this, inputs, completion, at.cursor);
                          return finish(complete_stop(std::move(s), std::move(completion), inputs));
                        },
                        [&](const frame_completion::LateQueueResumePoint&) {
                          std::expected<FrameStop, FrameAdvanceError> s = stop::Complete{false};
                          if (hosts.late) s = hosts.late->run_late_queue(*this, inputs, completion);
                          return finish(complete_stop(std::move(s), std::move(completion), inputs));
                        },
                        [&](const frame_completion::CommitResumePoint&) {
                          std::expected<FrameStop, FrameAdvanceError> s = stop::Complete{false};
                          if (hosts.late) s = hosts.late->run_commit(*this, inputs, completion);
                          return finish(complete_stop(std::move(s), std::move(completion), inputs));
                        },
                        [&](const frame_completion::PendingDeletesResumePoint&) {
                          // The counters had already advanced when the frame stopped here, so the
                          // default is true, unlike in the other branches. Entity animations
                          // therefore tick, and the hash follows the interval.
                          std::expected<FrameStop, FrameAdvanceError> s = stop::Complete{true};
                          if (hosts.late) s = hosts.late->finish_pending_deletes(*this, inputs, completion);
                          return finish(complete_stop(std::move(s), std::move(completion), inputs));
                        },
                    },
                    saved.resume);
}

// Returns the reason for refusing a continuation, or nullopt to accept it. Only a house outcome is
// checked, as its cursor points into the restored houses; the other kinds are accepted as they
// are.
std::optional<std::string> validate_frame_continuation_for_restore(const ScenarioSession& session,
                                                                   const frame_hosts::RestoredHouses& houses,
                                                                   const FrameContinuation& continuation) {
  const auto* outcome = std::get_if<HouseOutcomeContinuation>(&continuation);
  if (!outcome) return std::nullopt;
  // Indexes start at 0, so with 4 houses 3 is the last one accepted. This has to come before the
  // waiting_outcome lookup with the same index.
  if (outcome->cursor.index >= houses.house_count()) return "outcome cursor has no House";
  if (houses.waiting_outcome(outcome->cursor.index) != outcome->cursor.kind) {
    return "outcome cursor disagrees with the waiting House result";
  }
  // An outcome stop comes before the session tick moves, so at session tick 41 the saved frame
  // must be computing 42. Going through starting_at also matches its saturation at UINT64_MAX.
  if (outcome->frame.execute_tick != FrameCompletion::starting_at(session.tick).execute_tick) {
    return "outcome cursor disagrees with the suspended frame";
  }
  return std::nullopt;
}

}  // namespace sim::world
