/*
 * Lets the frame driver run with scripted hosts in place of the real simulation work. Rig owns a
 * world, the fakes and one log, and points them all at each other. A test sets fields on the fakes
 * to make a step fail, start a movie, leave follow-ups pending or stop the late region. It then
 * runs frames and compares the log with lines built by step_lines and concat.
 */
#pragma once

// Fake hosts and a fake client for the frame driver's tests. Every call
// appends a line to one shared log, so a test can read the order of a
// frame's work.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "rules/ruleset/rule_set.h"
#include "sim/world/simulation.h"

namespace frame_test {

// One empty rule set shared by the frame tests.
inline const rules::ruleset::RuleSet& empty_rules() {
  // Built on the first call and kept until the program ends, so references to it stay valid across
  // tests.
  static const rules::ruleset::RuleSet kRules;
  return kRules;
}

using sim::world::Simulation;
using sim::world::frame_completion::FrameCompletion;
using sim::world::frame_completion::FrameStop;
using sim::world::frame_error::FrameAdvanceError;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
using sim::world::frame_inputs::SessionCommandArgs;
using sim::world::frame_step::FrameStep;

using Log = std::vector<std::string>;

struct Steps : sim::world::frame_hosts::LogicStepHost {
  Log* log = nullptr;
  // The step that fails, and the step whose run starts a trigger movie.
  std::optional<FrameStep> fail_at;
  // The named step sets the flag behind `movie`, which Rig points at Triggers::movie. That is how
  // a step makes the trigger host report a waiting movie.
  std::optional<FrameStep> movie_at;
  bool* movie = nullptr;
  // Draws from the scenario generator in the object pass.
  bool draw = false;
  // The execute tick seen by each step that ran, in the same order as the step lines.
  std::vector<std::uint64_t> execute_ticks;

  StepResult<> run_logic_step(Simulation& world, FrameStep step, FrameInputs&, const SessionCommandArgs&,
                              FrameCompletion& completion) override {
    // Logged before the failure check, so a failing step still appears as the last step line.
    log->push_back(fmt::format("step {}", static_cast<int>(step)));
    execute_ticks.push_back(completion.execute_tick);
    if (fail_at == step) return std::unexpected(FrameAdvanceError{"boom", world.session.tick, 9, 0});
    if (movie_at == step) *movie = true;
    // Moves the generator on by one draw, which gives a test a visible change in the world's
    // random state.
    if (draw && step == FrameStep::LogicVector) world.scenario_rng.next_u32();
    return {};
  }
};

struct Triggers : sim::world::frame_hosts::TriggerMovieHost {
  Log* log = nullptr;
  bool movie = false;
  // Left set by the replay of the deferred work.
  bool movie_again = false;
  bool trigger_movie_waiting(const Simulation&) const override { return movie; }
  void clear_movie_hold(Simulation&) override { movie = false; }
  StepResult<> replay_deferred_trigger_work(Simulation&, FrameInputs&) override {
    log->push_back("replay");
    // Normally this ends the wait. With movie_again set, the movie is waiting again right after
    // the replay.
    movie = movie_again;
    return {};
  }
};

struct Modules : sim::world::frame_hosts::ModulePhaseHost {
  Log* log = nullptr;
  StepResult<> run_module_phase(Simulation&, FrameInputs&) override {
    log->push_back("modules");
    return {};
  }
};

struct FollowUps : sim::world::frame_hosts::FollowUpHost {
  Log* log = nullptr;
  // Pending follow-ups appear after the given step runs.
  std::optional<std::string> after_step;
  int pending = 0;
  bool* movie = nullptr;
  bool movie_when_applied = false;
  bool follow_ups_pending(const Simulation&) const override {
    // The after_step condition looks only at the last log line. It holds right after that step and
    // ends once anything else is logged, including the "follow-ups" line itself.
    return pending > 0 || (after_step && !log->empty() && log->back() == *after_step);
  }
  StepResult<> apply_world_follow_ups(Simulation&, FrameInputs&) override {
    log->push_back("follow-ups");
    // The guard is needed because after_step can ask for follow-ups while the count is zero.
    if (pending > 0) --pending;
    if (movie_when_applied) {
      *movie = true;
      // Cleared after use, so the movie starts in one application only and not again on the next.
      movie_when_applied = false;
    }
    return {};
  }
};

// Commits every frame: the tick becomes the execute tick.
struct Late : sim::world::frame_hosts::LateStageHost {
  Log* log = nullptr;
  std::optional<FrameStop> stop;
  bool fail_tail = false;
  // Shared by the late-stage calls that finish a whole frame. For example, with tick 4 and execute
  // tick 5, the tick becomes 5 and the binary frame goes up by one.
  StepResult<FrameStop> commit(Simulation& world, FrameCompletion& completion) {
    world.session.tick = completion.execute_tick;
    ++world.session.binary_frame;
    world.revision += 2;
    return sim::world::frame_completion::stop::Complete{true};
  }
  StepResult<FrameStop> run_late_region(Simulation& world, FrameInputs&, FrameCompletion& completion) override {
    log->push_back("late");
    // The exchange empties `stop` as it is returned, so the scripted stop happens once and the
    // next run of the late region commits.
    if (stop) return *std::exchange(stop, std::nullopt);
    return commit(world, completion);
  }
  // The cursor is ignored: resuming commits at once, and only the log line tells it from a fresh
  // run.
  StepResult<FrameStop> resume_late_region(Simulation& world, FrameInputs&, FrameCompletion& completion,
                                           const sim::world::frame_completion::HouseOutcomeCursor&) override {
    log->push_back("late resumed");
    return commit(world, completion);
  }
  StepResult<FrameStop> run_late_queue(Simulation& world, FrameInputs&, FrameCompletion& completion) override {
    log->push_back("late queue");
    return commit(world, completion);
  }
  StepResult<FrameStop> resume_network_tail(Simulation& world, FrameInputs&, FrameCompletion& completion,
                                            const sim::world::frame_completion::NetworkQueueContext&) override {
    log->push_back("tail");
    // The failure comes before the commit, so the tick and the binary frame stay as they were.
    if (fail_tail) return std::unexpected(FrameAdvanceError{"tail", world.session.tick, 0, 0});
    return commit(world, completion);
  }
  StepResult<FrameStop> run_commit(Simulation& world, FrameInputs&, FrameCompletion& completion) override {
    log->push_back("commit");
    return commit(world, completion);
  }
  // Unlike commit, this sets only the tick. The binary frame and the revision stay unchanged.
  StepResult<FrameStop> finish_pending_deletes(Simulation& world, FrameInputs&, FrameCompletion& completion) override {
    log->push_back("pending deletes");
    world.session.tick = completion.execute_tick;
    return sim::world::frame_completion::stop::Complete{true};
  }
};

struct Client : sim::world::frame_effects::FrameClient {
  Log* log = nullptr;
  sim::world::frame_effects::SoundBoundary* sound_boundary = nullptr;
  sim::world::frame_effects::SoundBoundary* sound() override { return sound_boundary; }
  sim::world::frame_effects::TacticalRadarBoundary* tactical_radar() override { return nullptr; }
  sim::world::frame_effects::OutcomeWaitBoundary* outcome_wait() override { return nullptr; }
  sim::world::frame_effects::LocalPlanningBoundary* local_planning() override { return nullptr; }
  sim::world::frame_effects::NetworkCommandBoundary* network_commands() override { return nullptr; }
  void before_logic() override { log->push_back("before logic"); }
};

// A world with every fake host installed, all logging to one list.
struct Rig {
  Log log;
  Steps steps;
  Triggers triggers;
  Modules modules;
  FollowUps follow_ups;
  Late late;
  Client client;
  Simulation world;

  // The seed goes into the session the world is built from; rigs with equal seeds start from equal
  // sessions.
  explicit Rig(std::uint64_t seed = 5)
      : world(Simulation::construct(sim::scenario_session::ScenarioSession{.seed = seed})) {
    steps.log = triggers.log = modules.log = follow_ups.log = late.log = client.log = &log;
    // Steps and follow-ups write the same flag that the trigger host reads.
    steps.movie = follow_ups.movie = &triggers.movie;
    world.hosts = {&steps, &triggers, &modules, &follow_ups, &late, nullptr};
  }
  // The fakes and the world hold pointers to this rig's own members. A copy would still point into
  // the first rig, so copying is off.
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // The result refers to this rig's client, so the rig must outlive it.
  sim::world::frame_effects::FrameEffects effects() {
    return sim::world::frame_effects::FrameEffects::for_client(&client);
  }
};

// The log lines of steps first to last, in order.
inline Log step_lines(int first, int last) {
  // Both ends are included: 0 and 2 give "step 0", "step 1" and "step 2". If first is greater than
  // last, the list is empty.
  Log lines;
  for (int s = first; s <= last; ++s) lines.push_back(fmt::format("step {}", s));
  return lines;
}

// Joins expected log pieces in the order given; empty pieces add nothing.
inline Log concat(std::initializer_list<Log> parts) {
  Log all;
  for (const Log& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace frame_test
