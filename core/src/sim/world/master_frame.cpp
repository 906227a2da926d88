// The frame driver: one logic frame from step 0 to its completion.

#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::world {

using frame_step::FrameStep;
using frame_step::kLogicOrder;
using frame_step::kLogicStepCount;
using frame_step::kModulePhasePosition;

namespace {

// The profile area a logic step is charged to; none for BombList, whose
// time goes with Kamikaze's.
std::optional<std::size_t> profile_area(FrameStep step) {
  // Steps that return the same number share one area, as the two ice steps and ore growth do. A
  // step that falls to the default is not charged at its own end.
  switch (step) {
    case FrameStep::SessionCommands:
      return 0;
    case FrameStep::AdmitCommands:
      return 1;
    case FrameStep::Triggers:
      return 2;
    case FrameStep::Shroud:
      return 3;
    case FrameStep::Lighting:
      return 4;
    case FrameStep::IceGrowth:
    case FrameStep::OreGrowth:
    case FrameStep::IceSolidify:
      return 5;
    case FrameStep::Kamikaze:
    case FrameStep::DiskLasers:
      return 6;
    case FrameStep::LightningStorm:
      return 7;
    case FrameStep::Radiation:
      return 8;
    case FrameStep::TeamScript:
      return 9;
    case FrameStep::LogicVector:
      return frame_profile::kObjectPassArea;
    case FrameStep::LocalAnims:
      return frame_profile::kParticleStepArea;
    case FrameStep::Wakes:
      return 18;
    case FrameStep::Vision:
      return 19;
    case FrameStep::TerrainNavigation:
      return 20;
    case FrameStep::IonBlasts:
      return 21;
    case FrameStep::CrateRegen:
      return 22;
    case FrameStep::Factories:
      return 23;
    default:
      return std::nullopt;
  }
}

}  // namespace

// Stamps the cause with the session's tick and frame as they are at the call, so build the error
// before either changes.
FrameAdvanceError Simulation::frame_error(std::string cause) const {
  return {std::move(cause), session.tick, 0, session.binary_frame};
}

std::unexpected<FrameAdvanceError> Simulation::fail(FrameAdvanceError error) {
  // Copied before the error is moved out. Once this is set, advance_app_frame refuses to run
  // further frames.
  ended_by = error;
  return std::unexpected(std::move(error));
}

// Call only when ended_by is set, since it is read without a check.
FrameAdvanceError Simulation::match_ended_error() const {
  return frame_error("the match ended when a frame failed: " + ended_by->message());
}

bool Simulation::trigger_movie_waiting() const {
  return hosts.triggers && hosts.triggers->trigger_movie_waiting(*this);
}

// Refuses or runs one frame, then turns the master output into the caller's output. A new frame
// starts at position 0 of the logic order with a fresh completion.
std::expected<SimFrameOutput, FrameAdvanceError> Simulation::advance_app_frame(std::span<const EncodedCommand> commands,
                                                                               const rules::ruleset::RuleSet& rules,
                                                                               std::uint32_t tick_ms,
                                                                               bool skip_session_commands,
                                                                               FrameEffects effects) {
  std::expected<MasterFrameOutput, FrameAdvanceError> result;
  // Separates a refusal from a frame that failed. Calling while a frame is pending is refused
  // without ending the match, while an error from the frame itself goes through fail and ends it.
  bool ran = false;
  if (ended_by) {
    result = std::unexpected(match_ended_error());
  } else if (frame_continuation) {
    result = std::unexpected(frame_error("pending frame must be resumed before another Logic visit"));
  } else {
    ran = true;
    // The effects are lent to the inputs, because they are needed again when the output is
    // collected.
    FrameInputs inputs{rules, effects.reborrow(), tick_ms, {}};
    const SessionCommandArgs session_args{commands, skip_session_commands};
    if (frame_profiling_on) frame_clock = frame_profile::FrameClock::start();
    result = run_logic_suffix(inputs, session_args, FrameCompletion::starting_at(session.tick), 0, LogicResume::Fresh);
    // A frame that stopped adds nothing, and its resumption is not measured.
    frame_clock.reset();
  }
  // Prepared for one frame only; a frame held by a trigger movie keeps them.
  if (!trigger_movie_waiting()) unit_voice_visits.clear();
  if (!result) return ran ? fail(std::move(result.error())) : std::unexpected(std::move(result.error()));
  return collect_frame_output(std::move(*result), effects);
}

// Runs the steps from start to the end of the logic order, then the late region. On a resumption
// the step at start has already run, so only what follows it is done. Resumed at 5 with
// ModulePhaseDue, for example, it skips step 5, runs the module phase and any follow-ups, and goes
// on to step 6 as usual.
std::expected<MasterFrameOutput, FrameAdvanceError> Simulation::run_logic_suffix(FrameInputs& inputs,
                                                                                 const SessionCommandArgs& session_args,
                                                                                 FrameCompletion completion,
                                                                                 std::size_t start,
                                                                                 LogicResume resume) {
  for (std::size_t p = start; p < kLogicStepCount; ++p) {
    const FrameStep step = kLogicOrder[p];
    bool module_phase_due = false;
    if (p == start && resume != LogicResume::Fresh) {
      module_phase_due = resume == LogicResume::ModulePhaseDue;
    } else {
      // Raised before the step runs, so a step that fails has still changed the revision. A
      // resumed step does not raise it a second time.
      ++revision;
      // Wrapped in a lambda so that the clock can time the object pass and the particle step from
      // inside, while the step itself is called the same way with or without profiling.
      const auto run = [&] { return run_logic_step(step, inputs, session_args, completion); };
      std::expected<void, FrameAdvanceError> ran;
      if (frame_clock && step == FrameStep::LogicVector) {
        ran = frame_clock->split_object_pass(run);
      } else if (frame_clock && step == FrameStep::LocalAnims) {
        ran = frame_clock->split_particle_step(run);
      } else {
        ran = run();
      }
      if (!ran) return std::unexpected(std::move(ran.error()));
      module_phase_due = p == kModulePhasePosition;
    }
    // A movie started by the step holds the module phase back. The flag then stays true and
    // travels in the resume point, so the phase runs on resumption.
    if (module_phase_due && !trigger_movie_waiting()) {
      if (hosts.modules) {
        if (auto ran = hosts.modules->run_module_phase(*this, inputs); !ran) {
          return std::unexpected(std::move(ran.error()));
        }
      }
      module_phase_due = false;
    }
    // Taken after the module phase, so it tells whether the phase is still owed. Taken earlier, a
    // stop during the follow-ups would make the phase run twice.
    const frame_completion::LogicResumePoint here{p, module_phase_due};
    // Stops ahead of the follow-ups; the resumption comes back through this same position and
    // applies those still pending.
    if (trigger_movie_waiting()) {
      return complete_or_suspend_frame(frame_completion::stop::TriggerMovie{here}, std::move(completion), inputs);
    }
    if (hosts.follow_ups && hosts.follow_ups->follow_ups_pending(*this)) {
      if (auto ran = hosts.follow_ups->apply_world_follow_ups(*this, inputs); !ran) {
        return std::unexpected(std::move(ran.error()));
      }
      // Checked again because the follow-ups can leave a movie waiting too.
      if (trigger_movie_waiting()) {
        return complete_or_suspend_frame(frame_completion::stop::TriggerMovie{here}, std::move(completion), inputs);
      }
    }
    if (frame_clock) {
      // Charged last, so the module phase and follow-ups count towards the step they came after.
      if (const auto area = profile_area(step)) frame_clock->charge(*area);
    }
  }
  // Without a late host the frame counts as complete. With one, its stop or its error is handed on
  // to complete_stop, not returned from here.
  std::expected<FrameStop, FrameAdvanceError> stop = frame_completion::stop::Complete{false};
  if (hosts.late) stop = hosts.late->run_late_region(*this, inputs, completion);
  if (frame_clock) frame_clock->charge(frame_profile::kLateStagesArea);
  return complete_stop(std::move(stop), std::move(completion), inputs);
}

std::expected<void, FrameAdvanceError> Simulation::run_logic_step(FrameStep step, FrameInputs& inputs,
                                                                  const SessionCommandArgs& session_args,
                                                                  FrameCompletion& completion) {
  if (!frame_step::is_logic_step(step)) {
    util::invariant_failed(std::string("internal error: entered unreachable code: ") +
                           std::string(frame_step::debug_name(step)));
  }
  // Order matters here: the host reads the commands in the completion, then the list is cleared,
  // then before_logic is called. A host error returns before the last two. When session commands
  // are skipped the list is kept, and without a host the clearing and before_logic still happen.
  if (step == FrameStep::AdmitCommands) {
    if (hosts.steps) {
      if (auto ran = hosts.steps->run_logic_step(*this, step, inputs, session_args, completion); !ran) return ran;
    }
    // The host has admitted what it takes; the handed-over list ends here.
    if (!session_args.skip_session_commands) completion.commands.clear();
    inputs.effects.before_logic();
    return {};
  }
  // Without a step host the step succeeds and does nothing, so the frame can still run to its end.
  if (!hosts.steps) return {};
  return hosts.steps->run_logic_step(*this, step, inputs, session_args, completion);
}

}  // namespace sim::world
