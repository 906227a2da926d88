// The frame driver: one logic frame from step 0 to its completion.

#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::world {

using frame_step::FrameStep;
using frame_step::kLogicOrder;
using frame_step::kLogicStepCount;
using frame_step::kModulePhasePosition;

FrameAdvanceError Simulation::frame_error(std::string cause) const {
  return {std::move(cause), session.tick, 0, session.binary_frame};
}

std::unexpected<FrameAdvanceError> Simulation::fail(FrameAdvanceError error) {
  ended_by = error;
  return std::unexpected(std::move(error));
}

FrameAdvanceError Simulation::match_ended_error() const {
  return frame_error("the match ended when a frame failed: " + ended_by->message());
}

bool Simulation::trigger_movie_waiting() const {
  return hosts.triggers && hosts.triggers->trigger_movie_waiting(*this);
}

std::expected<SimFrameOutput, FrameAdvanceError> Simulation::advance_app_frame(
    std::span<const CommandEnvelope> commands, const rules::ruleset::RuleSet& rules, std::uint32_t tick_ms,
    bool skip_session_commands, FrameEffects effects) {
  std::expected<MasterFrameOutput, FrameAdvanceError> result;
  bool ran = false;
  if (ended_by) {
    result = std::unexpected(match_ended_error());
  } else if (frame_continuation) {
    result = std::unexpected(frame_error("pending frame must be resumed before another Logic visit"));
  } else {
    ran = true;
    FrameInputs inputs{rules, effects.reborrow(), tick_ms, {}};
    const SessionCommandArgs session_args{commands, skip_session_commands};
    result = run_logic_suffix(inputs, session_args, FrameCompletion::starting_at(session.tick), 0, LogicResume::Fresh);
  }
  // Prepared for one frame only; a frame held by a trigger movie keeps them.
  if (!trigger_movie_waiting()) unit_voice_visits.clear();
  if (!result) return ran ? fail(std::move(result.error())) : std::unexpected(std::move(result.error()));
  return collect_frame_output(std::move(*result), effects);
}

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
      ++revision;
      if (auto ran = run_logic_step(step, inputs, session_args, completion); !ran) {
        return std::unexpected(std::move(ran.error()));
      }
      module_phase_due = p == kModulePhasePosition;
    }
    if (module_phase_due && !trigger_movie_waiting()) {
      if (hosts.modules) {
        if (auto ran = hosts.modules->run_module_phase(*this, inputs); !ran) {
          return std::unexpected(std::move(ran.error()));
        }
      }
      module_phase_due = false;
    }
    const frame_completion::LogicResumePoint here{p, module_phase_due};
    if (trigger_movie_waiting()) {
      return complete_or_suspend_frame(frame_completion::stop::TriggerMovie{here}, std::move(completion), inputs);
    }
    if (hosts.follow_ups && hosts.follow_ups->follow_ups_pending(*this)) {
      if (auto ran = hosts.follow_ups->apply_world_follow_ups(*this, inputs); !ran) {
        return std::unexpected(std::move(ran.error()));
      }
      if (trigger_movie_waiting()) {
        return complete_or_suspend_frame(frame_completion::stop::TriggerMovie{here}, std::move(completion), inputs);
      }
    }
  }
  std::expected<FrameStop, FrameAdvanceError> stop = frame_completion::stop::Complete{false};
  if (hosts.late) stop = hosts.late->run_late_region(*this, inputs, completion);
  return complete_stop(std::move(stop), std::move(completion), inputs);
}

std::expected<void, FrameAdvanceError> Simulation::run_logic_step(FrameStep step, FrameInputs& inputs,
                                                                  const SessionCommandArgs& session_args,
                                                                  FrameCompletion& completion) {
  if (!frame_step::is_logic_step(step)) {
    util::invariant_failed(std::string("internal error: entered unreachable code: ") +
                           std::string(frame_step::debug_name(step)));
  }
  if (step == FrameStep::AdmitCommands) {
    if (hosts.steps) {
      if (auto ran = hosts.steps->run_logic_step(*this, step, inputs, session_args, completion); !ran) return ran;
    }
    // The host has admitted what it takes; the handed-over list ends here.
    if (!session_args.skip_session_commands) completion.commands.clear();
    inputs.effects.before_logic();
    return {};
  }
  if (!hosts.steps) return {};
  return hosts.steps->run_logic_step(*this, step, inputs, session_args, completion);
}

}  // namespace sim::world
