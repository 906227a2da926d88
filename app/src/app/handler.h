#pragma once

// The application object handed to the window shell: it holds the launch
// (the retail switches, the mod choice, a pending spawn), creates the
// window on the first resume, answers the window events, runs the match's
// service turn before every wait, and owns the clean exit: whoever wants the
// process to end stores the quit flag, the next before-wait turn ends the
// loop, and `finish_run` gives the run's status.
//
// The first resume runs start-up's step 0 and holds the rest as a job that
// advances one step per loop iteration (a run without a visible window
// finishes it at once); the window events of those iterations wait in the
// job and are replayed once the state is installed.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/initialize.h"
#include "app/launch/mod_switch.h"
#include "app/launch/retail_switches.h"
#include "app/launch/spawn_request.h"
#include "app/match_runtime/frame_loop.h"
#include "app/platform/event_loop.h"
#include "app/state/app_state.h"
#include "app/state/platform_window.h"
#include "util/error.h"

namespace app::handler {

// The process-wide quit flag.
void request_quit();
// Reads and clears it.
bool take_quit();

using AppState = state::app_state::AppState;

class App final : public platform::event_loop::ApplicationHandler {
 public:
  // The Normal launch.
  explicit App(launch::retail_switches::RetailStartupOptions options);
  // The spawn launch: needs "spawn.ini" in the working folder.
  static util::Result<std::unique_ptr<App>> new_spawn(const launch::retail_switches::RetailStartupOptions& options);

  void set_mod_switch(std::optional<launch::mod_switch::ModSwitch> mod) { mod_switch_ = std::move(mod); }
  const std::optional<launch::mod_switch::ModSwitch>& mod_switch() const { return mod_switch_; }
  // Wakes the loop from any thread; the simulation thread calls it after
  // each frame.
  void set_proxy(std::function<void()> proxy);
  // A run without a visible window: the window is the headless stand-in
  // and start-up finishes at once.
  void set_headless(platform::event_loop::Size size) { headless_ = size; }

  // Installs a pending job (the loop then polls), a finished state with its
  // events replayed, or ends the run on a failure.
  void accept_initialization_step(platform::event_loop::ActiveEventLoop& loop,
                                  util::Result<initialize::InitializationStep> outcome);
  const initialize::InitializationJob* initialization() const { return initialization_.get(); }

  // The run's status: an error when the launch failed, else the state's
  // exit code (reset to 255); 255 without a state.
  util::Result<std::uint8_t> finish_run();
  // Quits: the state's exit code becomes 0, the loop is asked to exit and
  // the quit flag is set.
  void close_game(platform::event_loop::ActiveEventLoop& loop);

  // Starts loading a skirmish: from the shell (seeded by the clock), or from
  // a spawn file (seeded by the file's seed when it has one).
  util::Result<void> start_skirmish_session(sim::session::SkirmishLaunchSession session);
  util::Result<void> start_spawn_skirmish_session(sim::session::SkirmishLaunchSession session,
                                                  std::optional<std::uint32_t> seed);
  // Starts a read spawn file once start-up has finished: its modes
  // admitted, its countries and expectations checked, then its match.
  util::Result<void> start_spawn_session(launch::spawn_request::SpawnRequest request);
  bool has_pending_spawn() const { return pending_spawn_.has_value(); }

  // Writes the replay log at the world's tick; a failure is ignored.
  void save_replay_after_panic();

  AppState* state() { return state_.get(); }
  const launch::retail_switches::RetailStartupOptions& startup_options() const { return startup_options_; }

  void new_events(platform::event_loop::ActiveEventLoop& loop) override;
  void resumed(platform::event_loop::ActiveEventLoop& loop) override;
  void window_event(platform::event_loop::ActiveEventLoop& loop, platform::event_loop::WindowId window,
                    const platform::event_loop::WindowEvent& event) override;
  void about_to_wait(platform::event_loop::ActiveEventLoop& loop) override;
  void suspended(platform::event_loop::ActiveEventLoop& loop) override;

  // Feeds the events held behind a lent frame back in arrival order once
  // the frame came back (collecting it first); nothing while it runs.
  void release_held_events(platform::event_loop::ActiveEventLoop& loop);
  std::size_t held_events() const { return held_while_lent_.size(); }
  void exited(platform::event_loop::ActiveEventLoop& loop) override;

 private:
  launch::retail_switches::RetailStartupOptions startup_options_;
  std::optional<launch::mod_switch::ModSwitch> mod_switch_;
  std::function<void()> proxy_;
  std::optional<platform::event_loop::Size> headless_;
  std::optional<std::string> launch_failure_;
  std::unique_ptr<initialize::InitializationJob> initialization_;
  bool closed_while_starting_ = false;
  // A launch from a spawn file, and the file read for it with the result
  // file the outside client reads, until start-up has finished.
  bool spawn_launch_ = false;
  std::optional<std::pair<launch::spawn_request::SpawnRequest, std::filesystem::path>> pending_spawn_;
  std::unique_ptr<AppState> state_;
  std::vector<std::pair<platform::event_loop::WindowId, platform::event_loop::WindowEvent>> held_while_lent_;
};

// When the next local frame is due, for the match screen only: with a fixed
// rate of 90 or speed 8 on the 90-per-second grid, with another fixed rate
// every 1000 / rate ms (33 ms for 0), else (last + 16 x min(speed, 6)) with
// the low four bits cleared; none for speed 0 or without a last frame
// start. The instant is now plus the due time less the wall clock, never in
// the past.
std::optional<platform::event_loop::Instant> next_local_frame_due(
    std::optional<std::uint32_t> last_start_ms, bool match_screen,
    const match_runtime::frame_pacer::LocalPacingInputs& in, platform::event_loop::Instant now, std::uint64_t wall_ms);
// The match service's wake-up: the earlier of now plus 8 ms and a due
// instant that lies in the future.
platform::event_loop::Instant match_service_wake(std::optional<platform::event_loop::Instant> due,
                                                 platform::event_loop::Instant now);

// The control flow after a before-wait turn: wait for the worker's wake-up
// while a frame is lent, nothing runs or the match is paused, poll an
// unpaced match, else wake for the match service.
platform::event_loop::ControlFlow match_control_flow(const match_runtime::frame_loop::FrameLoop& frames,
                                                     platform::event_loop::Instant now, std::uint64_t now_ms);

// Whether the match runs while the window is hidden: a network start that
// runs hidden does; otherwise only the match screen, always while its world
// waits for an outcome.
bool match_screen_runs_while_hidden(const match_runtime::frame_loop::FrameLoop& frames, bool hidden_start);

// The control flow bounded by the services' earliest deadline: a wait ends
// by it, a poll stays a poll.
platform::event_loop::ControlFlow with_services(platform::event_loop::ControlFlow flow,
                                                std::optional<platform::event_loop::Instant> services);

}  // namespace app::handler
