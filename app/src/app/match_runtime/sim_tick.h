#pragma once

// Running the frames of one service turn: the pure decision of what a pass
// does, whether a frame is lent to the simulation thread or advanced on the
// main thread, the lent job, collecting a lent frame and recording replay
// ticks.
//
// Only the plain frame tick is built: a world suspended in a network wait,
// an outcome wait or a trigger movie runs no frame here, since the runtime
// has no resumption of those yet. An offline frame runs with deferred client
// effects, lent or not; a networked frame on the main thread runs with the
// frame client boundary.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/match_runtime/frame_effects.h"
#include "app/match_runtime/frame_loop.h"
#include "app/match_runtime/frame_pacer.h"
#include "sim/command/command.h"
#include "sim/diagnostics/frame_error.h"
#include "sim/world/frame_completion.h"

namespace app::match_runtime::sim_tick {

// The value a lent frame returns.
class ThreadedTick final : public sim_host::JobValue {
 public:
  std::expected<sim::world::SimFrameOutput, sim::world::FrameAdvanceError> output;
  frame_loop::FrameFinish finish;
  // The staged commands handed to the frame.
  std::vector<sim::command::CommandEnvelope> handed;
  // The frame's client; replayed on the main thread once the frame is in.
  std::optional<frame_effects::DeferredClientEffects> deferred;
  std::chrono::nanoseconds cost{};
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
};

struct DecisionInput {
  bool exact = false;
  bool focused = true;
  bool freeze = false;
  bool unblocked = true;
  bool step = false;
  bool paused = false;
  bool scenario_paused = false;
  bool menu = false;
  bool admits = false;
  bool wait_present = false;
  bool still_waiting = false;
  sim::scenario_session::ScenarioGameMode game_mode = sim::scenario_session::ScenarioGameMode::Skirmish;
};

struct DecisionOutput {
  bool run = false;
  bool paused_frame = false;
  bool admitted = false;
  bool zoom = false;
  bool mouse = false;
  bool scroll_steps = false;
  bool scroll_run = false;
  bool sidebar_visits = false;
  friend bool operator==(const DecisionOutput&, const DecisionOutput&) = default;
};

DecisionOutput decide_runtime_pass(const DecisionInput& in);

// The game speed of the readable world (the match's launch speed without
// one) and the session's fixed frame rate, if it has one.
frame_pacer::LocalPacingInputs local_pacing_inputs(const frame_loop::FrameLoop& loop);

// The game mode frames run in: the match record's override, else the
// session's.
sim::scenario_session::ScenarioGameMode game_mode(const frame_loop::FrameLoop& loop);

// The in-game frames of one pass; pass result flags.
std::uint32_t advance_in_game_runtime(frame_loop::FrameLoop& loop);
// The same; an exact step admits no paced frame, runs its one frame on the
// main thread and ignores the step request.
std::uint32_t advance_in_game_runtime_mode(frame_loop::FrameLoop& loop, bool exact);

struct ExactStepReceipt {
  std::uint64_t tick_before = 0;
  std::uint64_t tick_after = 0;
  std::uint32_t binary_frame_before = 0;
  std::uint32_t binary_frame_after = 0;
  // {"tick_before":…,"tick_after":…,"binary_frame_before":…,"binary_frame_after":…}
  std::string to_json() const;
  friend bool operator==(const ExactStepReceipt&, const ExactStepReceipt&) = default;
};

struct ExactStepError {
  enum class Kind : std::uint8_t { MissingAdmittedWorld, ScreenNotInGame, SimulationMissing, TickDelta, FrameDelta };
  Kind kind = Kind::SimulationMissing;
  std::int64_t actual = 0;
  std::string message() const;
};

// Advances the running match by exactly one frame (the capture harness's
// step), whatever the pacer says.
std::expected<ExactStepReceipt, ExactStepError> advance_in_game_runtime_exact_step(frame_loop::FrameLoop& loop);

// One frame: lent when it may be, else on the main thread.
std::uint32_t advance_one_simulation_frame(frame_loop::FrameLoop& loop, bool paused, bool keep_on_main);

// The lent frame's result, when the worker has returned one.
std::unique_ptr<ThreadedTick> take_threaded_tick(frame_loop::FrameLoop& loop);
std::uint32_t finish_threaded_output(frame_loop::FrameLoop& loop, ThreadedTick& tick);

// Logs the failure and stops the match.
void stop_failed_frame(frame_loop::FrameLoop& loop, bool networked, const sim::world::FrameAdvanceError& error);

// Begins the replay log of the world at home unless one runs.
void prepare_replay_recording(frame_loop::FrameLoop& loop);
// Writes the log as a segment file at the tick; its path, or nothing when
// nothing was recorded or the write failed (logged).
std::optional<std::filesystem::path> write_replay_log(frame_loop::FrameLoop& loop, std::optional<std::uint64_t> tick);
// At a match's end or the exit: collects a lent frame (recorded, its effects
// dropped), finishes the log with the world and writes it.
std::optional<std::filesystem::path> flush_replay_log(frame_loop::FrameLoop& loop);
// Before the world's timeline is replaced: collects and applies a lent
// frame, finishes the log and writes it; the next frame begins a new one.
void close_replay_segment_for_new_timeline(frame_loop::FrameLoop& loop);

// A world that no frame may advance now: it waits on something no owner
// answers yet, or it holds a network failure.
bool frame_blocked(const sim::world::Simulation& world);

}  // namespace app::match_runtime::sim_tick
