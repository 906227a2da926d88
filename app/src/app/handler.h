#pragma once

// The application object handed to the window shell: it holds the launch
// (the retail switches, the mod choice, a pending spawn), creates the
// window on the first resume, answers the window events, runs the match's
// service turn before every wait, and owns the clean exit: whoever wants the
// process to end stores the quit flag, the next before-wait turn ends the
// loop, and `finish_run` gives the run's status.
//
// Start-up is not built in steps yet: the first resume builds the state at
// once with its window and frame loop (no settings profile, GPU context,
// asset store or shell); what drawing and the shell would do with it waits
// for those owners.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/launch/mod_switch.h"
#include "app/launch/retail_switches.h"
#include "app/match_runtime/frame_loop.h"
#include "app/platform/event_loop.h"
#include "app/state/platform_window.h"
#include "util/error.h"

namespace app::handler {

// The process-wide quit flag.
void request_quit();
// Reads and clears it.
bool take_quit();

inline constexpr std::string_view kWindowTitle = "Zar Idari 2";
inline constexpr std::string_view kHiddenRunTitle = "TILMARK hidden run 0.4.8";
inline constexpr platform::event_loop::Size kDefaultWindowSize{1024, 768};

// What the running application owns after start-up (the share built so far).
struct AppState {
  explicit AppState(state::platform_window::PlatformWindow shown_window) : window(std::move(shown_window)) {}
  state::platform_window::PlatformWindow window;
  match_runtime::frame_loop::FrameLoop frames;
  // 255 until a clean quit sets 0.
  std::uint8_t exit_code = 255;
  // Set while window events are held behind a lent frame.
  bool held_input = false;
  // Input seen and pointer moved since the last frame.
  bool input_seen = false;
  bool pointer_moved = false;
  std::optional<std::string> external_launch_failure;
};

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
  // A run without a visible window: the window is the headless stand-in.
  void set_headless(platform::event_loop::Size size) { headless_ = size; }

  // The run's status: an error when the launch failed, else the state's
  // exit code (reset to 255); 255 without a state.
  util::Result<std::uint8_t> finish_run();
  // Quits: the state's exit code becomes 0, the loop is asked to exit and
  // the quit flag is set.
  void close_game(platform::event_loop::ActiveEventLoop& loop);

  // Writes the replay log at the world's tick; a failure is ignored.
  void save_replay_after_panic();

  AppState* state() { return state_.get(); }
  const launch::retail_switches::RetailStartupOptions& startup_options() const { return startup_options_; }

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
  std::unique_ptr<AppState> state_;
  std::vector<std::pair<platform::event_loop::WindowId, platform::event_loop::WindowEvent>> held_while_lent_;
};

// The control flow after a before-wait turn: wait for the worker's wake-up
// while a frame is lent or nothing runs, poll an unpaced match, else wake at
// the next 16-millisecond bucket.
platform::event_loop::ControlFlow match_control_flow(const match_runtime::frame_loop::FrameLoop& frames,
                                                     platform::event_loop::Instant now, std::uint64_t now_ms);

}  // namespace app::handler
