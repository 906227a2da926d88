/*
 * Advances the match by simulation frames, on the main thread or as a job on the simulation
 * thread. advance_in_game_runtime_mode gathers pacing and pause state, lets decide_runtime_pass
 * judge it, chooses the thread and calls advance_one_simulation_frame. A lent frame comes back
 * through take_threaded_tick, which records it for the replay, and finish_threaded_output, which
 * applies its results; a new frame starts only after the previous one was collected. Replay
 * flushing and the exact step also collect an outstanding frame first. An error sets
 * match.stopped, after which no further frame runs.
 */
#include "app/match_runtime/sim_tick.h"

#include <algorithm>
#include <variant>

#include <fmt/format.h>

#include "sim/command/command.h"
#include "sim/match/match.h"
#include "sim/replay/replay_log.h"
#include "sim/session/game_options.h"
#include "sim/world/simulation.h"
#include "util/log.h"
#include "util/panic.h"

namespace app::match_runtime::sim_tick {
namespace {

constexpr std::string_view kTarget = "tilmark::app::match_runtime::sim_tick";

using sim::scenario_session::ScenarioGameMode;
using Clock = std::chrono::steady_clock;

// The state hash is folded this often in a match without a live session.
constexpr std::uint64_t kOfflineHashInterval = 300;

// Encodes copies in the same order; the caller keeps the originals for the replay log.
std::vector<sim::world::EncodedCommand> carried(const std::vector<sim::command::CommandEnvelope>& commands) {
  std::vector<sim::world::EncodedCommand> out;
  out.reserve(commands.size());
  for (const auto& c : commands) out.push_back({sim::command::encode(c)});
  return out;
}

// The replay log keeps the frames that fold a hash or take commands: those
// handed to the frame from the stage, then those the frame admitted itself.
void record_replay_tick(frame_loop::FrameLoop& loop, sim::world::SimFrameOutput& output,
                        std::vector<sim::command::CommandEnvelope> handed) {
  auto& log = loop.diagnostics.replay();
  // A frame that did not advance is left out before its admitted commands are moved from the
  // output.
  if (!log || !output.master.advanced) return;
  auto admitted = output.take_admitted_commands();
  // A quiet frame leaves no entry, so ticks in the log may have gaps.
  if (!output.master.state_hash && admitted.empty() && handed.empty()) return;
  std::vector<sim::command::CommandEnvelope> commands = std::move(handed);
  commands.reserve(commands.size() + admitted.size());
  for (const auto& envelope : admitted) {
    auto decoded = sim::command::decode(envelope.bytes);
    if (!decoded) {
      util::log::warn(kTarget, "A command admitted at tick {} does not read back for the replay log: {}",
                      output.master.frame, decoded.error().message());
      // Only the unreadable command is missing from the log; with 2 handed and 3 admitted
      // commands, one of them unreadable, the tick is recorded with 4.
      continue;
    }
    commands.push_back(std::move(*decoded));
  }
  log->record_tick(output.master.frame, std::move(commands), output.master.state_hash);
}

bool networked(ScenarioGameMode mode) { return sim::scenario_session::is_network_mode(mode); }

// Common end of a frame from either thread; the cost is stored before the finisher runs.
std::uint32_t finish_completed(frame_loop::FrameLoop& loop, sim::world::SimFrameOutput& output,
                               const frame_loop::FrameFinish& finish, std::chrono::nanoseconds cost) {
  loop.match.frame_cost = cost;
  ++loop.match.frame_costs;
  return loop.finished->finish_simulation_frame(output, finish);
}

}  // namespace

// A pure function of its input, so a case can be checked without a loop. An exact step skips
// pause, menu and pacing altogether, unless a present is awaited; it reports admitted as false
// because the pacer did not let it in.
DecisionOutput decide_runtime_pass(const DecisionInput& in) {
  if (in.exact && !in.wait_present) {
    return {.run = true,
            .paused_frame = false,
            .admitted = false,
            .zoom = true,
            .mouse = true,
            .scroll_steps = true,
            .scroll_run = true,
            .sidebar_visits = true};
  }
  const bool net = networked(in.game_mode);
  // A scenario pause holds back campaign and skirmish; other modes run on through it.
  const bool hold =
      in.scenario_paused && (in.game_mode == ScenarioGameMode::Campaign || in.game_mode == ScenarioGameMode::Skirmish);
  // An open menu halts a local game but not a network game. Without a menu, the ordinary pause
  // decides.
  const bool gate = in.menu ? net : !in.paused;
  const bool admission = gate && in.admits;
  const bool allowed = in.unblocked && !hold && !in.freeze && !in.wait_present;
  const bool view = (in.menu ? net : true) && in.focused && in.unblocked && !in.still_waiting;
  DecisionOutput out;
  // A requested step replaces both the gate and the pacer's consent, so it moves a paused game by
  // one frame, but it cannot pass a scenario hold, a freeze or a block.
  out.run = allowed && (in.step || admission);
  out.paused_frame = in.paused && net;
  // False for a step even if the pacer would have agreed; the caller anchors the pacer separately
  // for a step, so it happens once.
  out.admitted = out.run && !in.step && admission;
  // view is false whenever still_waiting is set, so the last condition amounts to not waiting;
  // unlike the mouse, zoom does not depend on focus.
  out.zoom = (in.menu ? net : true) && !(in.still_waiting && !view);
  // A focused skirmish that is paused without a menu runs no frame but still handles the mouse.
  out.mouse = view && (out.run || (in.paused && !in.menu) || net);
  out.scroll_steps = view && (!hold || (in.paused && !in.menu) || net);
  out.scroll_run = allowed && !in.paused;
  out.sidebar_visits = !hold && !in.freeze && !in.menu && in.unblocked && !(in.still_waiting && !view);
  return out;
}

frame_pacer::LocalPacingInputs local_pacing_inputs(const frame_loop::FrameLoop& loop) {
  frame_pacer::LocalPacingInputs inputs;
  const sim::world::Simulation* world = loop.host.sim();
  if (!world) {
    // Without a world the speed chosen at launch stands in, clamped to the same range as a running
    // game's speed.
    inputs.game_speed = sim::session::clamp_game_speed(loop.match.launch_game_speed);
    return inputs;
  }
  inputs.game_speed = sim::session::clamp_game_speed(world->session.game_options.game_speed);
  if (world->session.network_command_timing)
    inputs.fixed_rate = world->session.network_command_timing->frames_per_second;
  return inputs;
}

// The override wins, then the readable world; with neither, the mode counts as Skirmish, which
// takes the offline path.
ScenarioGameMode game_mode(const frame_loop::FrameLoop& loop) {
  if (loop.match.game_mode_override) return *loop.match.game_mode_override;
  const sim::world::Simulation* world = loop.host.sim();
  return world ? world->session.game_mode : ScenarioGameMode::Skirmish;
}

// Waits and failures block a new frame until they are cleared. Of the possible continuations only
// a trigger movie blocks; with another kind the next frame may run.
bool frame_blocked(const sim::world::Simulation& world) {
  if (world.pending_outcome_wait() || world.pending_network_failure() || world.pending_network_interruption() ||
      world.pending_network_wait()) {
    return true;
  }
  return world.frame_continuation &&
         std::holds_alternative<sim::world::frame_completion::TriggerMovieContinuation>(*world.frame_continuation);
}

void stop_failed_frame(frame_loop::FrameLoop& loop, bool is_networked, const sim::world::FrameAdvanceError& error) {
  if (is_networked) {
    util::log::error(kTarget, "Network match stopped by an error, not a desync: {}", error.message());
  } else {
    util::log::error(kTarget, "Match stopped by a simulation error: {}", error.message());
  }
  // The advance functions test this flag before running a frame, so a world that failed halfway is
  // not advanced further.
  loop.match.stopped = true;
}

// Blocks until the worker is done. The value may also stem from an earlier take-back such as
// write_sim, which leaves it in the host; picking it up here keeps that frame's results from being
// lost. Returns null when no frame is outstanding, and raises the exception of a job that threw.
std::unique_ptr<ThreadedTick> take_threaded_tick(frame_loop::FrameLoop& loop) {
  loop.host.reclaim(0);
  std::unique_ptr<sim_host::JobValue> value = loop.host.take_last_output();
  if (!value) return nullptr;
  auto* tick = dynamic_cast<ThreadedTick*>(value.get());
  util::check_invariant(tick != nullptr, "the simulation thread runs only frame ticks");
  // Ownership moves only after the type check; until then value still frees the object.
  value.release();
  std::unique_ptr<ThreadedTick> owned(tick);
  // Recorded at collection, before another frame can run, which keeps the log in tick order.
  if (owned->output) record_replay_tick(loop, *owned->output, std::move(owned->handed));
  return owned;
}

std::uint32_t finish_threaded_output(frame_loop::FrameLoop& loop, ThreadedTick& tick) {
  if (!tick.output) {
    stop_failed_frame(loop, networked(game_mode(loop)), tick.output.error());
    // A failed frame reports no result flags, and its deferred effects are dropped with it.
    return 0;
  }
  loop.pacer.record_worker_cost(tick.cost);
  const std::uint32_t result = finish_completed(loop, *tick.output, tick.finish, tick.cost);
  // Effects gathered on the worker reach the match and interface here, on the main thread, after
  // the frame's own finish.
  if (tick.deferred) tick.deferred->apply(loop.match, *loop.interface);
  return result;
}

// Returns the flags of frames finished during this call. When it lends a frame, that frame's flags
// come from a later call that collects it.
std::uint32_t advance_one_simulation_frame(frame_loop::FrameLoop& loop, bool paused, bool keep_on_main) {
  std::uint32_t result = 0;
  if (auto tick = take_threaded_tick(loop)) result |= finish_threaded_output(loop, *tick);
  const sim::world::Simulation* readable = loop.host.sim();
  // Checked after the collection, because finishing the previous frame may have stopped the match
  // or left the world waiting.
  if (!readable || loop.match.stopped || frame_blocked(*readable)) return result;

  const ScenarioGameMode mode = game_mode(loop);
  // Network frames and paused frames stay here; the first need the main-thread boundary chosen
  // below.
  const bool lend = !paused && !keep_on_main && !networked(mode);
  loop.host.reclaim(1);
  // A frame run here changes the world in place, so the captured picture would be stale. Before a
  // lend it is kept: it shows the world just before the frame, which is what readers need
  // meanwhile.
  if (!lend) loop.host.forget_frame();
  if (!loop.host.installed()) return result;
  sim::match::Match& match = *loop.host.home();
  sim::world::Simulation& world = match.world();
  // Must precede the advance: the recording begins from the world as it stands before this frame,
  // and it can be reached only while the match is home.
  prepare_replay_recording(loop);
  // The stamp is the binary frame before the advance, for both paths.
  const frame_loop::FrameFinish finish{.pacing_stamp = world.session.binary_frame, .lent = lend};
  world.hash_state_every(kOfflineHashInterval);

  if (lend) {
    auto handed = loop.match.take_due_commands();
    auto commands = carried(handed);
    auto client = frame_effects::DeferredClientEffects::capture(loop.match, *loop.sound, *loop.interface,
                                                                loop.clocks->wall_ms(), false, false);
    // The job holds all it needs by value and captures neither the loop nor the host, which the
    // main thread goes on using. lend refuses only without a match, and that was ruled out above.
    const bool lent = loop.host.lend([commands = std::move(commands), handed = std::move(handed), finish, paused,
                                      client = std::move(client)](
                                         sim::match::Match& lent_match) mutable -> std::unique_ptr<sim_host::JobValue> {
      auto tick = std::make_unique<ThreadedTick>();
      tick->finish = finish;
      tick->handed = handed;
      tick->start_ms = frame_pacer::wall_clock_ms();
      // The cost comes from the steady clock, so an adjustment of the wall clock between start_ms
      // and end_ms does not distort it.
      const auto started = Clock::now();
      // No owner shows a trigger movie yet, so the frame never holds for one.
      tick->deferred.emplace(std::move(client));
      auto effects = sim::world::frame_effects::FrameEffects::for_client(&*tick->deferred);
      tick->output = lent_match.runtime().advance_frame(commands, sim::replay::replay_log::kTickMs, paused, effects);
      tick->cost = Clock::now() - started;
      tick->end_ms = frame_pacer::wall_clock_ms();
      return tick;
    });
    (void)lent;
    return result;
  }

  auto handed = loop.match.take_due_commands();
  const auto commands = carried(handed);
  const auto started = Clock::now();
  // An offline frame kept here runs with the same deferred effects as a lent
  // one; the boundary serves the frames that only the main thread may run.
  std::optional<frame_effects::DeferredClientEffects> deferred;
  std::optional<frame_effects::FrameClientBoundary> boundary;
  sim::world::frame_effects::FrameClient* client = nullptr;
  if (!networked(mode)) {
    // emplace returns the object inside the optional, which lives to the end of this function and
    // so outlasts the effects that point to it.
    client = &deferred.emplace(frame_effects::DeferredClientEffects::capture(loop.match, *loop.sound, *loop.interface,
                                                                             loop.clocks->wall_ms(), false, false));
  } else {
    client = &boundary.emplace(frame_effects::MainThreadInputs{.match = loop.match,
                                                               .sound = *loop.sound,
                                                               .interface = *loop.interface,
                                                               .wall_ms = loop.clocks->wall_ms(),
                                                               .outcome_wait_offered = true,
                                                               .withholds_verdict = false,
                                                               .game_mode = mode});
  }
  auto effects = sim::world::frame_effects::FrameEffects::for_client(client);
  // A paused frame (a network game's pause) takes no session commands.
  auto output = match.runtime().advance_frame(commands, sim::replay::replay_log::kTickMs, paused, effects);
  const auto cost = Clock::now() - started;
  if (!output) {
    stop_failed_frame(loop, networked(mode), output.error());
    return 0;
  }
  // Main and worker costs go to the pacer separately.
  loop.pacer.record_main_cost(cost);
  // Same order as for a lent frame: record, finish, then apply. Recording first matters because it
  // takes the admitted commands out of the output.
  record_replay_tick(loop, *output, std::move(handed));
  result |= finish_completed(loop, *output, finish, cost);
  // Empty for a network frame, whose client was the boundary.
  if (deferred) deferred->apply(loop.match, *loop.interface);
  return result;
}

void prepare_replay_recording(frame_loop::FrameLoop& loop) {
  // Does nothing while the match is lent, because home() is null then.
  if (sim::match::Match* match = loop.host.home()) loop.diagnostics.get_or_begin_replay(match->world(), match->rules());
}

// Gives nothing both when the flush fails, which is logged as an error, and when there was nothing
// to write. A missing tick is written as 0.
std::optional<std::filesystem::path> write_replay_log(frame_loop::FrameLoop& loop, std::optional<std::uint64_t> tick) {
  auto written = loop.diagnostics.flush_to(loop.replay_folder, tick.value_or(0), match_diagnostics::write_stamp());
  if (!written) {
    util::log::error(kTarget, "Diagnostic-log flush failed: {}", written.error().message());
    return std::nullopt;
  }
  if (!*written) return std::nullopt;
  util::log::info(kTarget, "Deterministic diagnostic log flushed: {} ticks -> {}", (*written)->ticks,
                  (*written)->path.string());
  return (*written)->path;
}

namespace {

// Finishes the log with the world at home unless the match stopped on an
// error; the world's tick, or nothing without a world.
std::optional<std::uint64_t> finish_log(frame_loop::FrameLoop& loop, bool failed_frame) {
  sim::match::Match* match = loop.host.home();
  if (!match) return std::nullopt;
  auto& log = loop.diagnostics.replay();
  if (log && !loop.match.stopped && !failed_frame) log->finish(match->world());
  return match->world().session.tick;
}

}  // namespace

std::optional<std::filesystem::path> flush_replay_log(frame_loop::FrameLoop& loop) {
  bool failed_frame = false;
  // Collecting the frame also records it, so it is in the log before the log is ended and written.
  if (auto tick = take_threaded_tick(loop)) {
    if (tick->output) {
      // The world already holds the frame and the log recorded it, so the
      // log's ending still matches the frames it kept; only the frame's
      // effects on the application are dropped.
      util::log::warn(kTarget,
                      "Replay flush: the frame of tick {} from the simulation thread is kept in the log; its "
                      "effects are dropped",
                      tick->output->master.frame);
    } else {
      // This path does not call stop_failed_frame, so match.stopped stays unset and the flag has
      // to tell finish_log not to end the log with a failed world.
      failed_frame = true;
    }
  }
  return write_replay_log(loop, finish_log(loop, failed_frame));
}

void close_replay_segment_for_new_timeline(frame_loop::FrameLoop& loop) {
  // Unlike flush_replay_log, this applies the outstanding frame's effects. A failed frame sets
  // match.stopped here, which is why finish_log can be given false.
  if (auto tick = take_threaded_tick(loop)) finish_threaded_output(loop, *tick);
  const std::uint64_t at = finish_log(loop, false).value_or(0);
  auto written = loop.diagnostics.flush_to(loop.replay_folder, at, match_diagnostics::write_stamp());
  if (!written) {
    // Kept for the next flush: a segment is never discarded.
    loop.diagnostics.set_aside_replay();
    util::log::error(kTarget, "Diagnostic-log close failed at timeline boundary; segment kept for the next flush: {}",
                     written.error().message());
    return;
  }
  if (*written) {
    util::log::info(kTarget, "Deterministic diagnostic log flushed: {} ticks -> {}", (*written)->ticks,
                    (*written)->path.string());
  }
}

std::uint32_t advance_in_game_runtime(frame_loop::FrameLoop& loop) { return advance_in_game_runtime_mode(loop, false); }

// Runs the turn's frames: several for a fast skirmish, otherwise at most one. The exact mode
// ignores pacing and keeps its frame on the main thread, so the frame is complete on return.
std::uint32_t advance_in_game_runtime_mode(frame_loop::FrameLoop& loop, bool exact) {
  loop.match.sync_multiplayer_pause_clock(loop.clocks->wall_ms(), loop.host.sim());
  if (loop.match.stopped) return 0;
  const sim::world::Simulation* readable = loop.host.sim();
  if (!readable || frame_blocked(*readable)) return 0;

  const std::uint64_t now_ms = loop.clocks->wall_ms();
  const frame_pacer::LocalPacingInputs inputs = local_pacing_inputs(loop);
  const bool admits = !exact && loop.pacer.should_admit(now_ms, inputs, false);
  const std::uint32_t start =
      exact ? static_cast<std::uint32_t>(now_ms) : loop.pacer.admitted_frame_start_ms(now_ms, inputs);
  const ScenarioGameMode mode = game_mode(loop);
  const bool step = !exact && loop.match.step_request;
  // unblocked can be fixed to true because a blocked world has already returned above.
  const DecisionOutput decision = decide_runtime_pass({.exact = exact,
                                                       .focused = loop.focused,
                                                       .freeze = false,
                                                       .unblocked = true,
                                                       .step = step,
                                                       .paused = loop.match.paused(readable),
                                                       .scenario_paused = readable->session.services.scenario_paused(),
                                                       .menu = loop.match.menu_open,
                                                       .admits = admits,
                                                       .wait_present = false,
                                                       .still_waiting = false,
                                                       .game_mode = mode});
  if (step) {
    // Consumed even if the decision refuses to run, so a step asked for during a scenario pause
    // does not fire later.
    loop.match.step_request = false;
    loop.pacer.anchor(start);
  }
  if (!decision.run) return 0;
  // An admitted frame moves the pacer's reference; a step did so above and an exact step does it
  // in its own caller.
  if (decision.admitted) loop.pacer.anchor(start);

  // A frame is kept on the main thread when lending it would cost as much as
  // the frame, or when another pass follows before any hand-over was timed.
  const bool hashes_next = readable->next_frame_hashes_state();
  bool keep_on_main = false;
  if (exact || step) {
    keep_on_main = true;
  } else if (auto cost = loop.host.handover_cost(); cost && !hashes_next) {
    // With a hand-over of 3 ms and an expected frame of 2 ms the frame stays here; with an
    // expected frame of 5 ms it is lent.
    keep_on_main = *cost >= loop.pacer.expected_frame_cost();
  } else if (loop.pacer.another_pass_follows(loop.clocks->now(), loop.clocks->wall_ms(), inputs)) {
    keep_on_main = !loop.host.handover_cost() && !hashes_next;
  }

  // With 4 frames per turn extra is 3. The max guards against a count of 0, which would give -1.
  const int extra = mode == ScenarioGameMode::Skirmish && !step && !exact
                        ? std::max(0, static_cast<int>(loop.pacer.frames_per_turn()) - 1)
                        : 0;
  std::uint32_t result = advance_one_simulation_frame(loop, decision.paused_frame, keep_on_main || extra > 0);
  for (int i = 0; i < extra; ++i) {
    const sim::world::Simulation* world = loop.host.sim();
    if (loop.match.stopped || !world || frame_blocked(*world)) break;
    // Frames followed by another one stay on the main thread, since lending them would mean
    // waiting for them at once. With extra at 3, rounds 0 and 1 stay here and round 2 follows
    // keep_on_main, so the last frame may be lent.
    result |= advance_one_simulation_frame(loop, decision.paused_frame, i + 1 < extra || keep_on_main);
  }
  // Counts once per call, however many extra frames ran, and not when the call ends with the match
  // lent.
  if (!loop.host.lent()) ++loop.match.frames;
  // Repeated because the frame may have changed the pause state since the sync at the start.
  loop.match.sync_multiplayer_pause_clock(loop.clocks->wall_ms(), loop.host.sim());
  return result;
}

}  // namespace app::match_runtime::sim_tick

namespace app::match_runtime::sim_tick {

std::string ExactStepReceipt::to_json() const {
  return fmt::format(R"({{"tick_before":{},"tick_after":{},"binary_frame_before":{},"binary_frame_after":{}}})",
                     tick_before, tick_after, binary_frame_before, binary_frame_after);
}

// actual is used by the two delta kinds; the others ignore it. The empty string after the switch
// covers a value outside the enumeration.
std::string ExactStepError::message() const {
  switch (kind) {
    case Kind::MissingAdmittedWorld:
      return "exact tactical step requires an accepted match, installed campaign or committed saved world";
    case Kind::ScreenNotInGame:
      return "exact tactical step requires the InGame screen";
    case Kind::SimulationMissing:
      return "exact tactical step requires a live simulation";
    case Kind::TickDelta:
      return fmt::format("exact tactical step advanced {} ticks instead of exactly one", actual);
    case Kind::FrameDelta:
      return fmt::format("exact tactical step advanced gameplay frame by {} instead of exactly one", actual);
  }
  return {};
}

// Success is judged by the counters, not by the flags of the advance: a match that is stopped or
// blocked does not move and comes back as TickDelta with 0.
std::expected<ExactStepReceipt, ExactStepError> advance_in_game_runtime_exact_step(frame_loop::FrameLoop& loop) {
  using Kind = ExactStepError::Kind;
  if (!loop.match.admitted_world) return std::unexpected(ExactStepError{Kind::MissingAdmittedWorld, 0});
  if (loop.match.screen != state::GameScreen::InGame) return std::unexpected(ExactStepError{Kind::ScreenNotInGame, 0});
  // An outstanding frame must be finished before the first reading. With the kept copy at tick 40
  // and a frame to 41 under way, the step would end at 42 and look like two ticks.
  if (auto tick = take_threaded_tick(loop)) finish_threaded_output(loop, *tick);
  const sim::world::Simulation* before = loop.host.sim();
  if (!before) return std::unexpected(ExactStepError{Kind::SimulationMissing, 0});
  ExactStepReceipt receipt{.tick_before = before->session.tick,
                           .tick_after = 0,
                           .binary_frame_before = before->session.binary_frame,
                           .binary_frame_after = 0};
  advance_in_game_runtime_mode(loop, true);
  // The exact mode leaves the pacer alone, so normal pacing is restarted from the present moment
  // here.
  loop.pacer.anchor(static_cast<std::uint32_t>(loop.clocks->wall_ms()));
  const sim::world::Simulation* after = loop.host.sim();
  if (!after) return std::unexpected(ExactStepError{Kind::SimulationMissing, 0});
  receipt.tick_after = after->session.tick;
  receipt.binary_frame_after = after->session.binary_frame;
  // The subtraction is unsigned; a tick that went back gives 0 here instead of wrapping to a huge
  // number.
  const std::uint64_t ticks = receipt.tick_after > receipt.tick_before ? receipt.tick_after - receipt.tick_before : 0;
  if (ticks != 1) return std::unexpected(ExactStepError{Kind::TickDelta, static_cast<std::int64_t>(ticks)});
  // Signed, so a frame counter that fell from 10 to 9 is reported as -1.
  const std::int64_t frames =
      static_cast<std::int64_t>(receipt.binary_frame_after) - static_cast<std::int64_t>(receipt.binary_frame_before);
  if (frames != 1) return std::unexpected(ExactStepError{Kind::FrameDelta, frames});
  return receipt;
}

}  // namespace app::match_runtime::sim_tick
