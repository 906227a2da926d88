/*
 * Drives the application from the event loop's callbacks. resumed begins start-up, about_to_wait
 * advances its job turn by turn, and accept_initialization_step installs the finished state or
 * records the failure. After that window_event updates the state, or holds events back while the
 * world is lent to the simulation thread, and about_to_wait runs the match and chooses how long to
 * sleep. A quit is asked for through one shared flag, taken at the next before-wait turn, and
 * finish_run turns what was recorded into the exit status.
 */
#include "app/handler.h"

#include <cstdlib>

#include <fmt/format.h>
#include <filesystem>
#include <variant>

#include "app/build_identity.h"
#include "app/match_runtime/service_turn.h"
#include "app/match_runtime/sim_tick.h"
#include "app/nethub/external_launch_report.h"
#include "app/system_dialog.h"
#include "sim/world/simulation.h"
#include "skirmish_modes/roster.h"
#include "util/log.h"

namespace app::handler {
namespace {

constexpr std::string_view kTarget = "tilmark::app::handler";
constexpr std::string_view kNethub = "tilmark::app::nethub";

std::atomic<bool> g_quit = false;

}  // namespace

void request_quit() { g_quit.store(true); }
// Reading clears the flag in one atomic step, so one request is answered once.
bool take_quit() { return g_quit.exchange(false); }

App::App(launch::retail_switches::RetailStartupOptions options) : startup_options_(std::move(options)) {}

namespace {

// Tells the outside client why its launch did not start.
void write_failed_spawn_result(const std::filesystem::path& result_file, const std::string& message) {
  const auto report = nethub::external_launch_report::failed(message);
  // A failed write is only logged, so the caller still returns the launch's own error.
  if (auto written = nethub::external_launch_report::write_spawn_result(result_file, report); !written) {
    util::log::error(kNethub, "Could not write {}: {}", result_file.string(), written.error().message());
  }
}

}  // namespace

util::Result<std::unique_ptr<App>> App::new_spawn(const launch::retail_switches::RetailStartupOptions& options) {
  std::error_code failed;
  // The path is made absolute at once, because the result may be written much later, after
  // start-up. If this fails there is no file to report into, and only the error is returned.
  const std::filesystem::path result_file = std::filesystem::absolute("spawn_result.json", failed);
  if (failed) return util::fail("locate spawn_result.json: {}", failed.message());
  util::Result<launch::spawn_request::SpawnRequest> request =
      std::getenv("DU2_QUICKPLAY") != nullptr ? util::fail("-SPAWN cannot be combined with DU2_QUICKPLAY")
                                              : launch::spawn_request::SpawnRequest::read("spawn.ini");
  if (!request) {
    write_failed_spawn_result(result_file, request.error().message());
    return std::unexpected(std::move(request.error()));
  }
  auto app = std::make_unique<App>(options);
  app->spawn_launch_ = true;
  // The request waits here until start-up has finished, because its session needs the loaded
  // state. Until then a set pending_spawn_ also marks a failure as one to report to the client.
  app->pending_spawn_.emplace(std::move(*request), result_file);
  return app;
}

util::Result<void> App::start_spawn_session(launch::spawn_request::SpawnRequest request) {
  namespace spawn = launch::spawn_request;
  // The list stays empty when there is no store or the roster cannot be loaded; the request is
  // then admitted or refused against an empty list.
  std::vector<skirmish_modes::game_mode::SkirmishGameMode> modes;
  if (state_ && state_->store) {
    if (auto loaded = skirmish_modes::roster::skirmish_modes_from_assets(*state_->store)) modes = std::move(*loaded);
  }
  auto admitted = spawn::SpawnRequest::admit_loaded_modes(std::move(request), modes);
  if (!admitted) return std::unexpected(std::move(admitted.error()));
  // The rules owner decides the Onyx way; no rules are read that way yet.
  if (auto limits = admitted->check_country_limits(false); !limits) return limits;
  // The client's expected version is compared with the same text that --version prints; a mismatch
  // ends the launch before any session state is touched.
  if (auto version = admitted->expectations.version_mismatch(build_identity::version_text()); !version) return version;
  if (admitted->expectations.rules_digest || admitted->expectations.map_digest) {
    return util::fail("retail assets are unavailable");
  }
  if (state_) {
    // Cleared first so that nothing of an earlier launch remains; the transport is then 2 for a
    // network game and 0 for any other.
    state_->external_launch = {};
    state_->external_launch.transport = admitted->is_network() ? 2 : 0;
  }
  // Of the kinds of game a request can hold, the offline skirmish is the one that starts; the
  // others return an error, which accept_initialization_step writes to the result file.
  if (auto* local = std::get_if<sim::session::SkirmishLaunchSession>(&admitted->game)) {
    util::log::info(kNethub, "NetHub offline skirmish: scenario={}, players={}, seed={}",
                    local->selected_map_file.value_or(""), local->humans.size() + local->opponents.size(),
                    admitted->seed ? fmt::to_string(*admitted->seed) : std::string("none"));
    // An absent seed stays absent, and spawn_seed gets the clock beside it to work from.
    std::optional<std::uint32_t> seed;
    if (admitted->seed) seed = static_cast<std::uint32_t>(*admitted->seed);
    return start_spawn_skirmish_session(std::move(*local), seed);
  }
  if (std::holds_alternative<spawn::CampaignSpawn>(admitted->game)) {
    return util::fail("retail campaign catalog unavailable");
  }
  return util::fail("direct network launches need the LAN service, which this build does not have");
}

void App::set_proxy(std::function<void()> proxy) {
  proxy_ = std::move(proxy);
  // The proxy and the state may come in either order: this covers a state that already exists, and
  // accept_initialization_step covers a proxy set earlier.
  if (state_ && proxy_) state_->frames.host.set_wake(std::make_shared<std::function<void()>>(proxy_));
}

util::Result<std::uint8_t> App::finish_run() {
  // A recorded launch failure comes first, since a failed spawn also drops the state and would
  // otherwise look like a run without one.
  if (launch_failure_) return util::fail("{}", *launch_failure_);
  // A close during start-up is a clean end too.
  if (!state_) return std::exchange(closed_while_starting_, false) ? 0 : 255;
  if (state_->external_launch_failure) return util::fail("{}", *state_->external_launch_failure);
  // Taking the code resets it to 255, the status of a run that did not end by close_game: after a
  // close the first call gives 0, a second 255.
  return std::exchange(state_->exit_code, 255);
}

void App::save_replay_after_panic() {
  if (!state_) return;
  // The log is written with the world's current tick, or with 0 when the host gives no world.
  const sim::world::Simulation* world = state_->frames.host.sim();
  (void)match_runtime::sim_tick::write_replay_log(state_->frames, world ? world->session.tick : std::uint64_t{0});
}

namespace {

util::Result<void> start_skirmish(AppState* state, sim::session::SkirmishLaunchSession session,
                                  roles::match_loading::MatchSeed seed) {
  // Session requests need the loaded state; before start-up has finished the pointer is null and
  // would be dereferenced below.
  if (!state) return util::fail("a match starts only once start-up has finished");
  return session_start::start_skirmish_session(
      {state->next_correlation, state->accepted_random_map, state->return_page, *state->loading}, std::move(session),
      seed);
}

}  // namespace

util::Result<void> App::start_skirmish_session(sim::session::SkirmishLaunchSession session) {
  return start_skirmish(state_.get(), std::move(session),
                        session_start::ordinary_seed(std::chrono::system_clock::now()));
}

util::Result<void> App::start_spawn_skirmish_session(sim::session::SkirmishLaunchSession session,
                                                     std::optional<std::uint32_t> seed) {
  return start_skirmish(state_.get(), std::move(session),
                        session_start::spawn_seed(seed, std::chrono::system_clock::now()));
}

void App::close_game(platform::event_loop::ActiveEventLoop& loop) {
  // Set before the loop ends, because finish_run reads it as the exit status; 0 marks the end as
  // intended.
  if (state_) state_->exit_code = 0;
  loop.exit();
  request_quit();
}

void App::new_events(platform::event_loop::ActiveEventLoop&) {
  // Grants the start-up job one step per turn: about_to_wait does not advance a job before this is
  // set.
  if (initialization_) initialization_->may_advance = true;
}

void App::resumed(platform::event_loop::ActiveEventLoop& loop) {
  // A further resume during start-up or a running game must not create a second window.
  if (initialization_ || state_) return;
  util::log::info(kTarget, "Application resumed — creating window and GPU context");
  initialize::InitializeInputs inputs;
  inputs.options = startup_options_;
  inputs.headless = headless_.has_value();
  if (headless_) inputs.saved_size = *headless_;
  auto outcome = initialize::initialize(inputs, loop);
  // A run without a visible window finishes start-up at once.
  if (headless_ && outcome) {
    // The finished result is wrapped as a step again, so a run without a window goes through the
    // same acceptance and error handling as a visible one. If initialize itself failed, the error
    // takes the path below.
    auto ready = initialize::InitializationStep::finish_synchronously(std::move(outcome));
    if (!ready) {
      accept_initialization_step(loop, std::unexpected(std::move(ready.error())));
    } else {
      accept_initialization_step(
          loop, initialize::InitializationStep::ready(std::move(ready->state), std::move(ready->events)));
    }
    return;
  }
  accept_initialization_step(loop, std::move(outcome));
}

void App::accept_initialization_step(platform::event_loop::ActiveEventLoop& loop,
                                     util::Result<initialize::InitializationStep> outcome) {
  if (!outcome) {
    const util::Error& error = outcome.error();
    util::log::error(kTarget, "Failed to initialize: {}", error.message());
    if (pending_spawn_) {
      // A spawn launch shows no dialog; its client reads the result file.
      launch_failure_ = fmt::format("NetHub initialization failed: {}", error.message());
      write_failed_spawn_result(pending_spawn_->second, *launch_failure_);
    } else {
      // A run without a visible window shows no dialog.
      if (!headless_) system_dialog::report_startup_failure(error);
      launch_failure_ = fmt::format("Startup failed: {}", error.message());
    }
    loop.exit();
    // The run is over: the next before-wait turn ends it.
    request_quit();
    return;
  }
  if (outcome->is_pending()) {
    // The unfinished job is kept for about_to_wait, and Poll keeps the turns coming even when no
    // events arrive.
    initialization_ = std::move(outcome->job);
    loop.set_control_flow(platform::event_loop::Poll{});
    return;
  }
  initialize::Ready ready = std::move(*outcome->finished);
  state_ = std::move(ready.state);
  if (pending_spawn_) {
    // Moved out and reset before the session starts, so the request cannot be used twice; the
    // local result_file is still there for the failure report.
    auto [request, result_file] = std::move(*pending_spawn_);
    pending_spawn_.reset();
    if (auto started = start_spawn_session(std::move(request)); !started) {
      launch_failure_ = fmt::format("NetHub startup failed: {}", started.error().message());
      util::log::error(kNethub, "{}", *launch_failure_);
      write_failed_spawn_result(result_file, *launch_failure_);
      // Nothing of the start is installed.
      state_.reset();
      loop.exit();
      request_quit();
      return;
    }
  }
  // The state is new, so its frame host has not yet got the proxy that set_proxy stored before the
  // loop.
  if (proxy_) state_->frames.host.set_wake(std::make_shared<std::function<void()>>(proxy_));
  const platform::event_loop::WindowId id = state_->window.id();
  // Events held during start-up, such as a resize, are played back now that the state is installed
  // to receive them.
  for (const auto& event : ready.events) window_event(loop, id, event);
  util::log::info(kTarget, "Initialization complete");
}

void App::window_event(platform::event_loop::ActiveEventLoop& loop, platform::event_loop::WindowId window,
                       const platform::event_loop::WindowEvent& event) {
  namespace el = platform::event_loop;
  // During start-up only the job's own window is listened to, and the state does not exist yet.
  if (initialization_ && window == initialization_->window.id()) {
    if (std::holds_alternative<el::CloseRequested>(event)) {
      // Closed while starting: the start-up ends and so does the run.
      util::log::info(kTarget, "Close requested during start-up");
      initialization_.reset();
      // finish_run reads this to return 0 instead of 255, although no state was ever made.
      closed_while_starting_ = true;
      loop.exit();
      request_quit();
      return;
    }
    // The window's own changes wait for the state; input and redraws are
    // dropped.
    if (std::holds_alternative<el::Resized>(event) || std::holds_alternative<el::Focused>(event) ||
        std::holds_alternative<el::CursorMoved>(event) || std::holds_alternative<el::Occluded>(event)) {
      initialization_->held_events.push_back(event);
    }
    return;
  }
  // Another window's event while starting is dropped.
  if (initialization_) return;
  if (state_) {
    const bool redraw = std::holds_alternative<el::RedrawRequested>(event);
    const bool cursor = std::holds_alternative<el::CursorMoved>(event);
    // Noted on arrival, even for an event that is held back below.
    if (cursor) {
      state_->pointer_moved = true;
    } else if (!redraw) {
      state_->input_seen = true;
    }
    // Nothing that could change the world reaches it while the frame runs
    // on the simulation thread; a lone cursor move goes on at once.
    if (state_->frames.host.lent() && !redraw && !(cursor && held_while_lent_.empty())) {
      // Order is kept: once a click is held, later cursor moves queue behind it rather than
      // overtake it.
      held_while_lent_.emplace_back(window, event);
      state_->held_input = true;
      return;
    }
    if (redraw) {
      // A redraw is never held; it serves as a chance to deliver what is.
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
  if (const auto* focus = std::get_if<el::Focused>(&event)) state_->frames.focused = focus->focused;
  if (const auto* resized = std::get_if<el::Resized>(&event)) {
    // Either sign is enough: a size of 1280 by 0 counts as hidden, and so does a minimized window
    // with a full size. An unknown minimized state counts as not minimized.
    const bool zero = resized->size.width == 0 || resized->size.height == 0;
    state_->window_hidden = zero || state_->window.is_minimized().value_or(false);
  }
  if (const auto* occluded = std::get_if<el::Occluded>(&event)) {
    const bool invisible_spawn = session_start::invisible_spawn_window(state_->window, spawn_launch_,
                                                                       session_start::spawn_switches().hidden_window);
    // A spawn window that is invisible by design would be reported as covered for good, so it does
    // not count as hidden and its match goes on.
    state_->window_hidden = occluded->occluded && !invisible_spawn;
  }
}

bool match_screen_runs_while_hidden(const match_runtime::frame_loop::FrameLoop& frames, bool hidden_start) {
  if (hidden_start) return true;
  // The one case that answers false: a screen other than InGame without a hidden start.
  if (frames.match.screen != match_runtime::state::GameScreen::InGame) return false;
  const sim::world::Simulation* world = frames.host.sim();
  if (world && world->pending_outcome_wait()) return true;
  // The platform's two hidden-run flags are never set yet, so every match
  // runs.
  return true;
}

platform::event_loop::ControlFlow match_control_flow(const match_runtime::frame_loop::FrameLoop& frames,
                                                     platform::event_loop::Instant now, std::uint64_t now_ms) {
  // No local frame can be scheduled when the world is lent out, absent or stopped, so the loop
  // sleeps until something wakes it.
  if (frames.host.lent() || !frames.host.installed() || frames.match.stopped) return platform::event_loop::Wait{};
  // A pending single step overrides the pause, because its frame still has to run.
  if (frames.match.paused(frames.host.sim()) && !frames.match.step_request) return platform::event_loop::Wait{};
  const auto inputs = match_runtime::sim_tick::local_pacing_inputs(frames);
  // Speed 0 without a fixed rate has no frame delay, so the loop does not sleep at all.
  if (inputs.game_speed == 0 && !inputs.fixed_rate) return platform::event_loop::Poll{};
  const auto& pacer = frames.pacer;
  // A pacer that has not started yields no due time, and match_service_wake then falls back to its
  // 8 ms limit.
  const auto due = next_local_frame_due(pacer.started() ? std::optional(pacer.last_start_ms()) : std::nullopt, true,
                                        inputs, now, now_ms);
  return platform::event_loop::WaitUntil{match_service_wake(due, now)};
}

std::optional<platform::event_loop::Instant> next_local_frame_due(
    std::optional<std::uint32_t> last_start_ms, bool match_screen,
    const match_runtime::frame_pacer::LocalPacingInputs& in, platform::event_loop::Instant now, std::uint64_t wall_ms) {
  if (!match_screen || !last_start_ms) return std::nullopt;
  const std::uint32_t last = *last_start_ms;
  auto grid = [](std::uint32_t at) {
    // Steps to the next point of a 90 per second grid in whole milliseconds. For 1000 the
    // remainder is 0, the step 1088 and (1088 * 1457) >> 17 = 12, giving 1012. For 1012 the
    // remainder is 80, the step 1008 and the advance 11, giving 1023.
    const std::uint32_t step = (1088 - ((static_cast<std::uint64_t>(at) * 90) % 1000)) & ~1u;
    return at + static_cast<std::uint32_t>((static_cast<std::uint64_t>(step) * 1457) >> 17);
  };
  std::uint32_t due = 0;
  // A fixed rate takes precedence over the game speed. Rate 90 uses the grid; rate 60 adds 1000 /
  // 60 = 16 ms; rate 0 adds 33 ms, which also avoids the division by zero.
  if (in.fixed_rate) {
    if (*in.fixed_rate == 90) {
      due = grid(last);
    } else {
      due = last + (*in.fixed_rate == 0 ? 33 : 1000 / *in.fixed_rate);
    }
  } else {
    const auto speed = static_cast<std::uint8_t>(in.game_speed);
    if (speed == 0) return std::nullopt;
    if (speed == 8) {
      due = grid(last);
    } else {
      // A higher speed number means a longer wait, in steps of 16 ms, and 7 waits as long as 6.
      const std::uint32_t buckets = std::min<std::uint32_t>(speed, 6);
      // Rounded down to a multiple of 16, so frames keep to fixed 16 ms buckets and lateness does
      // not add up: last = 1000 at speed 3 gives 1048, rounded to 1040.
      due = (last + 16 * buckets) & ~15u;
    }
  }
  // The wall clock is cut to 32 bits to match the pacer's stamps, and the signed difference lets a
  // late frame show as negative. Due 1040 at wall 1050 gives -10, which is raised to 0, meaning
  // now.
  const auto wall = static_cast<std::uint32_t>(wall_ms);
  const std::int64_t ahead = static_cast<std::int64_t>(due) - static_cast<std::int64_t>(wall);
  return now + std::chrono::milliseconds(std::max<std::int64_t>(ahead, 0));
}

platform::event_loop::Instant match_service_wake(std::optional<platform::event_loop::Instant> due,
                                                 platform::event_loop::Instant now) {
  const auto limit = now + std::chrono::milliseconds(8);
  // Sleeps at most 8 ms so that the match is serviced regularly: due in 3 ms wakes after 3, due in
  // 40 ms after 8. A due time that is not in the future counts like none.
  if (due && *due > now) return std::min(*due, limit);
  return limit;
}

void App::suspended(platform::event_loop::ActiveEventLoop&) { util::log::info(kTarget, "Application suspended"); }

void App::release_held_events(platform::event_loop::ActiveEventLoop& loop) {
  // Needs held events, a state and a host that lets a pass run; otherwise the events stay queued
  // for a later redraw or turn.
  if (held_while_lent_.empty() || !state_ || !state_->frames.host.pass_may_run(false)) return;
  // A finished tick's output is completed first, so the held events act on the world as it stands
  // after that tick.
  if (auto tick = match_runtime::sim_tick::take_threaded_tick(state_->frames)) {
    match_runtime::sim_tick::finish_threaded_output(state_->frames, *tick);
  }
  state_->held_input = false;
  // The list is emptied before the playback, because window_event tests it and may append to it
  // again; walking the member itself could then break the loop.
  auto held = std::exchange(held_while_lent_, {});
  for (const auto& [window, event] : held) window_event(loop, window, event);
}

void App::about_to_wait(platform::event_loop::ActiveEventLoop& loop) {
  // Tested before any work, so a quit asked for since the last turn runs no further start-up step
  // or match frame.
  if (take_quit()) {
    loop.exit();
    return;
  }
  if (initialization_) {
    if (!initialization_->may_advance) {
      loop.set_control_flow(platform::event_loop::Poll{});
      return;
    }
    // Taken out of the member first, since accept_initialization_step stores a job there again if
    // start-up is still unfinished.
    auto job = std::move(initialization_);
    accept_initialization_step(loop, initialize::InitializationJob::advance(std::move(*job)));
    return;
  }
  release_held_events(loop);
  // Tested again because a held close request may just have been played back and asked to quit.
  if (take_quit()) {
    loop.exit();
    return;
  }
  if (!state_) {
    loop.set_control_flow(platform::event_loop::Wait{});
    return;
  }
  ++state_->turns;
  auto& frames = state_->frames;
  const bool serviced = !state_->window_hidden || match_screen_runs_while_hidden(frames, false);
  if (serviced && (frames.host.installed() || frames.host.lent())) {
    const auto report = match_runtime::service_turn::service_match_runtime(frames, true, true, false);
    // Added in 64 bits and capped, so the 32-bit counter stops at its maximum instead of wrapping
    // to a small number.
    const std::uint64_t counted = std::uint64_t{state_->frames_counted} + report.exact_passes;
    state_->frames_counted = static_cast<std::uint32_t>(std::min<std::uint64_t>(counted, UINT32_MAX));
  }
  // Read after the match was serviced, so the wake times below count from the end of that work.
  const platform::event_loop::Instant now = frames.clocks->now();
  // The services are polled even when the window is hidden and the match is not serviced.
  const auto services = roles::turn_services::poll_all(state_->services, now, headless_.has_value());
  const platform::event_loop::ControlFlow flow =
      serviced ? match_control_flow(frames, now, frames.clocks->wall_ms()) : platform::event_loop::Wait{};
  loop.set_control_flow(with_services(flow, services));
}

platform::event_loop::ControlFlow with_services(platform::event_loop::ControlFlow flow,
                                                std::optional<platform::event_loop::Instant> services) {
  // Poll already returns at once, so a service deadline cannot make it any earlier.
  if (!services || std::holds_alternative<platform::event_loop::Poll>(flow)) return flow;
  if (const auto* until = std::get_if<platform::event_loop::WaitUntil>(&flow)) {
    // The earlier deadline wins: a frame in 8 ms and a service in 5 ms wake the loop after 5.
    return platform::event_loop::WaitUntil{std::min(until->deadline, *services)};
  }
  // A plain Wait has no deadline of its own and would sleep past the service, so it takes the
  // service's.
  return platform::event_loop::WaitUntil{*services};
}

void App::exited(platform::event_loop::ActiveEventLoop&) {
  // The run is over: a quit asked for on the way out is answered by it.
  (void)take_quit();
  // The replay log is flushed before the text log, so that anything logged on the way is still
  // written out.
  if (state_) (void)match_runtime::sim_tick::flush_replay_log(state_->frames);
  util::log::flush();
}

}  // namespace app::handler
