#include "app/handler.h"

#include <cstdlib>
#include <filesystem>
#include <variant>

#include "app/match_runtime/service_turn.h"
#include "app/match_runtime/sim_tick.h"
#include "app/nethub/external_launch_report.h"
#include "app/system_dialog.h"
#include "sim/world/simulation.h"
#include "util/log.h"

namespace app::handler {
namespace {

constexpr std::string_view kTarget = "tilmark::app::handler";
constexpr std::string_view kNethub = "tilmark::app::nethub";

std::atomic<bool> g_quit = false;

}  // namespace

void request_quit() { g_quit.store(true); }
bool take_quit() { return g_quit.exchange(false); }

App::App(launch::retail_switches::RetailStartupOptions options) : startup_options_(std::move(options)) {}

util::Result<std::unique_ptr<App>> App::new_spawn(const launch::retail_switches::RetailStartupOptions& options) {
  std::error_code failed;
  const std::filesystem::path result_file = std::filesystem::absolute("spawn_result.json", failed);
  if (failed) return util::fail("locate spawn_result.json: {}", failed.message());
  util::Error error = std::getenv("DU2_QUICKPLAY") != nullptr
                          ? util::Error("-SPAWN cannot be combined with DU2_QUICKPLAY")
                          : util::Error("reading spawn.ini is not built yet");
  (void)options;
  // The outside client learns why the launch did not start.
  const auto report = nethub::external_launch_report::failed(error.message());
  if (auto written = nethub::external_launch_report::write_spawn_result(result_file, report); !written) {
    util::log::error(kNethub, "Could not write {}: {}", result_file.string(), written.error().message());
  }
  return std::unexpected(std::move(error));
}

void App::set_proxy(std::function<void()> proxy) {
  proxy_ = std::move(proxy);
  if (state_ && proxy_) state_->frames.host.set_wake(std::make_shared<std::function<void()>>(proxy_));
}

util::Result<std::uint8_t> App::finish_run() {
  if (launch_failure_) return util::fail("{}", *launch_failure_);
  if (!state_) return 255;
  if (state_->external_launch_failure) return util::fail("{}", *state_->external_launch_failure);
  return std::exchange(state_->exit_code, 255);
}

void App::save_replay_after_panic() {
  if (!state_) return;
  const sim::world::Simulation* world = state_->frames.host.sim();
  (void)match_runtime::sim_tick::write_replay_log(state_->frames, world ? world->session.tick : std::uint64_t{0});
}

void App::close_game(platform::event_loop::ActiveEventLoop& loop) {
  if (state_) state_->exit_code = 0;
  loop.exit();
  request_quit();
}

void App::resumed(platform::event_loop::ActiveEventLoop& loop) {
  if (state_) return;
  util::log::info(kTarget, "Application resumed — creating window and GPU context");
  if (headless_) {
    state_ = std::make_unique<AppState>(state::platform_window::PlatformWindow::headless(*headless_));
  } else {
    platform::event_loop::WindowAttributes attributes{
        .title = std::string(kWindowTitle), .inner_size = kDefaultWindowSize, .visible = true, .fullscreen = false};
    auto window = loop.create_window(attributes);
    if (!window) {
      util::log::error(kTarget, "Start-up failed: {}", window.error().message());
      system_dialog::report_startup_failure(window.error());
      launch_failure_ = window.error().message();
      loop.exit();
      return;
    }
    (*window)->set_cursor_visible(false);
    state_ = std::make_unique<AppState>(state::platform_window::PlatformWindow::windowed(std::move(*window)));
  }
  if (proxy_) state_->frames.host.set_wake(std::make_shared<std::function<void()>>(proxy_));
}

void App::window_event(platform::event_loop::ActiveEventLoop& loop, platform::event_loop::WindowId window,
                       const platform::event_loop::WindowEvent& event) {
  namespace el = platform::event_loop;
  if (state_) {
    const bool redraw = std::holds_alternative<el::RedrawRequested>(event);
    const bool cursor = std::holds_alternative<el::CursorMoved>(event);
    if (cursor) {
      state_->pointer_moved = true;
    } else if (!redraw) {
      state_->input_seen = true;
    }
    // Nothing that could change the world reaches it while the frame runs
    // on the simulation thread; a lone cursor move goes on at once.
    if (state_->frames.host.lent() && !redraw && !(cursor && held_while_lent_.empty())) {
      held_while_lent_.emplace_back(window, event);
      state_->held_input = true;
      return;
    }
    if (redraw) {
      release_held_events(loop);
      return;
    }
  }
  if (std::holds_alternative<platform::event_loop::CloseRequested>(event)) {
    util::log::info(kTarget, "Close requested");
    close_game(loop);
    return;
  }
  if (!state_) return;
  if (const auto* focus = std::get_if<platform::event_loop::Focused>(&event)) state_->frames.focused = focus->focused;
}

platform::event_loop::ControlFlow match_control_flow(const match_runtime::frame_loop::FrameLoop& frames,
                                                     platform::event_loop::Instant now, std::uint64_t now_ms) {
  if (frames.host.lent() || !frames.host.installed() || frames.match.stopped) return platform::event_loop::Wait{};
  if (frames.match.paused(frames.host.sim()) && !frames.match.step_request) return platform::event_loop::Wait{};
  const auto inputs = match_runtime::sim_tick::local_pacing_inputs(frames);
  if (inputs.game_speed == 0 && !inputs.fixed_rate) return platform::event_loop::Poll{};
  const auto to_bucket = std::chrono::milliseconds(16 - now_ms % 16);
  return platform::event_loop::WaitUntil{now + to_bucket};
}

void App::suspended(platform::event_loop::ActiveEventLoop&) { util::log::info(kTarget, "Application suspended"); }

void App::release_held_events(platform::event_loop::ActiveEventLoop& loop) {
  if (held_while_lent_.empty() || !state_ || !state_->frames.host.pass_may_run(false)) return;
  if (auto tick = match_runtime::sim_tick::take_threaded_tick(state_->frames)) {
    match_runtime::sim_tick::finish_threaded_output(state_->frames, *tick);
  }
  state_->held_input = false;
  auto held = std::exchange(held_while_lent_, {});
  for (const auto& [window, event] : held) window_event(loop, window, event);
}

void App::about_to_wait(platform::event_loop::ActiveEventLoop& loop) {
  if (take_quit()) {
    loop.exit();
    return;
  }
  release_held_events(loop);
  if (take_quit()) {
    loop.exit();
    return;
  }
  if (!state_) {
    loop.set_control_flow(platform::event_loop::Wait{});
    return;
  }
  auto& frames = state_->frames;
  if (frames.host.installed() || frames.host.lent()) {
    match_runtime::service_turn::service_match_runtime(frames, true, true, false);
  }
  loop.set_control_flow(match_control_flow(frames, frames.clocks->now(), frames.clocks->wall_ms()));
}

void App::exited(platform::event_loop::ActiveEventLoop&) {
  // The run is over: a quit asked for on the way out is answered by it.
  (void)take_quit();
  if (state_) (void)match_runtime::sim_tick::flush_replay_log(state_->frames);
  util::log::flush();
}

}  // namespace app::handler
