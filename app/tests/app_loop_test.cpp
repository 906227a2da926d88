/*
 * Drives the application handler in two ways: through loop::run with a scripted or SDL event
 * source, and by calling its methods directly with the fake active loop. The scripted source
 * records the control flow asked for at each wait, which is how the tests tell polling from
 * sleeping. Tests with a lent match block the worker's job on a promise, so they decide when the
 * frame ends and can look at the held events before and after. The rest check the pacing
 * arithmetic, the service deadlines and the spawn launch's result file without running a loop.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <SDL.h>

#include "active_loop_fake.h"
#include "app/handler.h"
#include "app/match_runtime/sim_tick.h"
#include "app/platform/event_loop.h"
#include "match_runtime_support.h"
#include "sim/world/simulation.h"
#include "test_support/temp_dir.h"

namespace {

namespace loop = app::platform::event_loop;
using app::handler::App;

// A window that exists only in the script.
class ScriptedWindow final : public loop::ShellWindow {
 public:
  explicit ScriptedWindow(loop::WindowAttributes a) : attributes_(std::move(a)) {}
  // The same id that the scripted window events carry.
  loop::WindowId id() const override { return 7; }
  loop::Size outer_size() const override { return attributes_.inner_size; }
  bool is_visible() const override { return attributes_.visible; }
  void set_visible(bool visible) override { attributes_.visible = visible; }
  bool is_minimized() const override { return false; }
  bool has_focus() const override { return true; }
  bool fullscreen() const override { return attributes_.fullscreen; }
  void set_fullscreen(bool on) override { attributes_.fullscreen = on; }
  util::Result<void> set_cursor_grab(bool) override { return {}; }
  void set_cursor_visible(bool visible) override { cursor_visible = visible; }
  void request_redraw() override {}
  // Answers as if the size were granted, but leaves the attributes alone, so outer_size keeps
  // reporting the size given at creation.
  std::optional<loop::Size> request_inner_size(loop::Size size) override { return size; }
  std::string title() const override { return attributes_.title; }
  bool cursor_visible = true;

 private:
  loop::WindowAttributes attributes_;
};

// The scripted event shell: hands out its events one per wait, records the
// control flow each wait was asked for, and ends the script with nothing.
class ScriptedSource final : public loop::EventSource {
 public:
  util::Result<std::shared_ptr<loop::ShellWindow>> create_window(const loop::WindowAttributes& a) override {
    ++windows_made;
    // The source keeps its own reference, so a test can still look at the window after the run.
    window = std::make_shared<ScriptedWindow>(a);
    return std::shared_ptr<loop::ShellWindow>(window);
  }
  std::optional<loop::ShellEvent> next(const loop::ControlFlow& flow) override {
    // Recorded before the hook runs, so a change made by the hook can show up in the next entry at
    // the earliest.
    flows.push_back(flow);
    if (before_each_wait) before_each_wait();
    if (script.empty()) {
      // A script that ran out would spin: end the run as a close would.
      return loop::WindowEventFor{7, loop::CloseRequested{}};
    }
    auto event = script.front();
    script.pop_front();
    return event;
  }
  std::optional<loop::ShellEvent> poll() override { return std::nullopt; }
  std::function<void()> proxy() override {
    // The returned function holds a bare pointer to the source, which must therefore outlive it.
    // The counter is atomic so that other threads may call the function too.
    return [this] { ++wakes; };
  }

  std::deque<loop::ShellEvent> script;
  std::vector<loop::ControlFlow> flows;
  std::function<void()> before_each_wait;
  std::shared_ptr<ScriptedWindow> window;
  int windows_made = 0;
  std::atomic<int> wakes = 0;
};

TEST(AppLoop, AResumeOpensTheWindowAndACloseEndsTheRunCleanly) {
  ScriptedSource source;
  // The event after the close is there to be left over: reading it would empty the script and set
  // the focus back to true, and both are checked below.
  source.script = {loop::WindowEventFor{7, loop::Focused{false}}, loop::UserEvent{},
                   loop::WindowEventFor{7, loop::CloseRequested{}}, loop::WindowEventFor{7, loop::Focused{true}}};
  App app({});
  app.set_proxy(source.proxy());
  loop::run(source, app);
  EXPECT_EQ(source.windows_made, 1);
  ASSERT_NE(source.window, nullptr);
  EXPECT_EQ(source.window->title(), "Zar Idari 2");
  EXPECT_EQ(source.window->outer_size(), (loop::Size{1024, 768}));
  EXPECT_FALSE(source.window->cursor_visible);
  // The close ends the loop at the next before-wait turn: the last event is
  // never read.
  EXPECT_EQ(source.script.size(), 1u);
  ASSERT_NE(app.state(), nullptr);
  EXPECT_FALSE(app.state()->frames.focused);
  // Start-up polls through its two steps; then nothing runs and every wait
  // is a plain wait, never a spin.
  ASSERT_GE(source.flows.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<loop::Poll>(source.flows[0]));
  EXPECT_TRUE(std::holds_alternative<loop::Poll>(source.flows[1]));
  for (std::size_t i = 3; i < source.flows.size(); ++i)
    EXPECT_TRUE(std::holds_alternative<loop::Wait>(source.flows[i]));
  auto status = app.finish_run();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  // The code is handed out once.
  EXPECT_EQ(*app.finish_run(), 255);
  // take_quit is asked without naming an App, so a flag left set here could reach a later test in
  // the same process.
  EXPECT_FALSE(app::handler::take_quit());
}

TEST(AppLoop, AWindowThatCannotBeCreatedEndsTheRunWithItsError) {
  class NoWindows final : public loop::EventSource {
   public:
    util::Result<std::shared_ptr<loop::ShellWindow>> create_window(const loop::WindowAttributes&) override {
      return util::fail("no display");
    }
    std::optional<loop::ShellEvent> next(const loop::ControlFlow&) override {
      ++waits;
      return std::nullopt;
    }
    std::optional<loop::ShellEvent> poll() override { return std::nullopt; }
    std::function<void()> proxy() override {
      return [] {};
    }
    int waits = 0;
  } source;
  App app({});
  loop::run(source, app);
  // The failed window has to end the run before the loop waits even once.
  EXPECT_EQ(source.waits, 0);
  EXPECT_EQ(app.state(), nullptr);
  auto status = app.finish_run();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "Startup failed: no display");
  EXPECT_FALSE(app::handler::take_quit()) << "the exit took the quit flag";
}

TEST(AppLoop, ARunningMatchIsPacedAndAPausedOneSleeps) {
  ScriptedSource source;
  App app({});
  app.set_headless({640, 480});
  int waits = 0;
  source.before_each_wait = [&] {
    // A wait ends with the worker's wake-up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The time limit bounds this wait should the worker not finish.
    while (app.state() && !app.state()->frames.host.pass_may_run(false) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // The host lives in the application's state, so the match can go in only once that state
    // exists, as it does by the first wait.
    if (++waits == 1) app.state()->frames.host.install(match_runtime_support::demo_match());
    // Set one wait before the reclaim below, so that a frame already lent when the pause begins is
    // taken back afterwards.
    if (waits == 40) app.state()->frames.match.debug_pause = true;
    if (waits == 41) {
      // Let a lent frame come back before the pause is looked at.
      app.state()->frames.host.reclaim(0);
    }
    // The hook runs before the script is looked at, so waits 1 to 44 each add the event they then
    // hand out. Wait 45 adds none, finds the script empty and gets the close that ends the run.
    if (waits < 45) source.script.push_back(loop::UserEvent{});
  };
  loop::run(source, app);
  EXPECT_EQ(source.windows_made, 0) << "a headless run opens no window";
  ASSERT_NE(app.state(), nullptr);
  EXPECT_TRUE(app.state()->window.is_headless());
  EXPECT_EQ(app.state()->window.outer_size(), (loop::Size{640, 480}));
  const auto* world = app.state()->frames.host.sim();
  ASSERT_NE(world, nullptr);
  EXPECT_GT(world->session.tick, 0u);
  // While the match ran the loop woke for its frames; paused, it waits.
  bool paced = false;
  // Entry 0 was recorded before the match was installed, and entry 39 belongs to wait 40, recorded
  // just before that wait's hook sets the pause. Entries 1 to 39 thus cover the unpaused match
  // alone.
  for (std::size_t i = 1; i < 40 && i < source.flows.size(); ++i) {
    paced = paced || !std::holds_alternative<loop::Wait>(source.flows[i]);
  }
  EXPECT_TRUE(paced);
  EXPECT_TRUE(std::holds_alternative<loop::Wait>(source.flows.back()));
  EXPECT_EQ(*app.finish_run(), 0);
}

TEST(AppLoop, TheSdlWindowOpensAndClosesUnderTheOffscreenDriver) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // SDL picks its video driver from the environment when video starts, so the variable has to be
  // set before the source is created.
  auto source = loop::create_sdl_source();
  ASSERT_TRUE(source) << source.error().message();
  // Asked for while the first source is still alive; the refusal must leave that first source
  // usable, as the rest of the test runs on it.
  auto second = loop::create_sdl_source();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message(), "an event loop already runs in this process");

  App app({});
  auto proxy = (*source)->proxy();
  app.set_proxy(proxy);
  // Another thread wakes the loop; the close comes through SDL's queue.
  std::thread waker([proxy] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    proxy();
  });
  // Passes the callbacks on to the App as they come. Only user_event does more: it counts the wake
  // and then queues SDL_QUIT, so the run can end only after the other thread's wake has come
  // through the loop.
  class Closing final : public loop::ApplicationHandler {
   public:
    explicit Closing(App& inner) : app(inner) {}
    void new_events(loop::ActiveEventLoop& l) override { app.new_events(l); }
    void resumed(loop::ActiveEventLoop& l) override { app.resumed(l); }
    void window_event(loop::ActiveEventLoop& l, loop::WindowId id, const loop::WindowEvent& e) override {
      app.window_event(l, id, e);
    }
    void user_event(loop::ActiveEventLoop& l) override {
      ++woken;
      app.user_event(l);
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
    void about_to_wait(loop::ActiveEventLoop& l) override { app.about_to_wait(l); }
    void exited(loop::ActiveEventLoop& l) override { app.exited(l); }
    App& app;
    int woken = 0;
  } closing(app);
  loop::run(**source, closing);
  // Joined before the first ASSERT that could leave the test, because destroying a thread that is
  // still joinable ends the process.
  waker.join();
  EXPECT_EQ(closing.woken, 1);
  ASSERT_NE(app.state(), nullptr);
  EXPECT_FALSE(app.state()->window.is_headless());
  EXPECT_EQ(app.state()->window.outer_size(), (loop::Size{1024, 768}));
  EXPECT_EQ(*app.finish_run(), 0);
}

using FakeActive = active_loop_fake::ActiveLoop;

// Lends the match a job that runs one frame once the gate opens.
std::shared_ptr<std::promise<void>> lend_gated(App& app) {
  // The job waits on a shared_future, which can be copied into the lambda and outlive this
  // function. The caller must hold on to the returned promise until the frame may run: dropping
  // the last reference also makes the future ready and opens the gate.
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> gate = release->get_future().share();
  const bool lent = app.state()->frames.host.lend(
      [gate](sim::match::Match& match) -> std::unique_ptr<app::match_runtime::sim_host::JobValue> {
        gate.wait();
        auto tick = std::make_unique<app::match_runtime::sim_tick::ThreadedTick>();
        // One advance is one tick, which the caller can read from the session's tick count.
        tick->output = match.advance();
        return tick;
      });
  EXPECT_TRUE(lent);
  return release;
}

void wait_for_worker(App& app) {
  // Waits only until the worker is done and does not take the frame back; the next handler call
  // does that. Running into the limit is not reported here, so the checks that follow have to
  // notice it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!app.state()->frames.host.pass_may_run(false) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

TEST(AppLoop, EventsWaitBehindALentFrameAndComeBackInOrder) {
  FakeActive active;
  App app({});
  // Chosen before resumed, since the fake loop refuses to create a window and a windowed start
  // would fail.
  app.set_headless({800, 600});
  app.resumed(active);
  app.state()->frames.host.install(match_runtime_support::demo_match());
  auto release = lend_gated(app);

  app.window_event(active, 0, loop::CursorMoved{1, 2});
  EXPECT_EQ(app.held_events(), 0u) << "a lone cursor move goes on at once";
  EXPECT_TRUE(app.state()->pointer_moved);
  app.window_event(active, 0, loop::Focused{false});
  app.window_event(active, 0, loop::CursorMoved{3, 4});
  EXPECT_EQ(app.held_events(), 2u) << "a cursor move waits behind a held event";
  EXPECT_TRUE(app.state()->held_input);
  // Still true because the loss of focus is held, not yet delivered.
  EXPECT_TRUE(app.state()->frames.focused);
  // A redraw is never held; while the frame runs nothing is released.
  app.window_event(active, 0, loop::RedrawRequested{});
  EXPECT_EQ(app.held_events(), 2u);

  release->set_value();
  wait_for_worker(app);
  // The finished worker alone releases nothing. This redraw takes the frame back and lets the two
  // held events through, which is why the focus changes only now.
  app.window_event(active, 0, loop::RedrawRequested{});
  EXPECT_EQ(app.held_events(), 0u);
  EXPECT_FALSE(app.state()->held_input);
  EXPECT_FALSE(app.state()->frames.focused);
  EXPECT_FALSE(app.state()->frames.host.lent());
  // The gated job's single advance; letting the held events through added no tick.
  EXPECT_EQ(app.state()->frames.host.sim()->session.tick, 1u);
}

TEST(AppLoop, AHiddenWindowRunsOnlyTheMatchScreen) {
  FakeActive active;
  App app({});
  app.set_headless({800, 600});
  app.resumed(active);
  auto& frames = app.state()->frames;
  frames.host.install(match_runtime_support::demo_match());
  app.window_event(active, 0, loop::Occluded{true});
  EXPECT_TRUE(app.state()->window_hidden);
  // Not on the match screen: nothing runs and the loop sleeps.
  app.about_to_wait(active);
  EXPECT_FALSE(frames.host.lent());
  EXPECT_EQ(frames.host.sim()->session.tick, 0u);
  EXPECT_TRUE(std::holds_alternative<loop::Wait>(active.flow));
  EXPECT_FALSE(app::handler::match_screen_runs_while_hidden(frames, false));
  EXPECT_TRUE(app::handler::match_screen_runs_while_hidden(frames, true)) << "a hidden network start runs";
  // With the screen changed, the same call that answered false above now answers true.
  frames.match.screen = app::match_runtime::state::GameScreen::InGame;
  EXPECT_TRUE(app::handler::match_screen_runs_while_hidden(frames, false));
  app.window_event(active, 0, loop::Occluded{false});
  EXPECT_FALSE(app.state()->window_hidden);
  // One zero side is enough: the height here is still 600.
  app.window_event(active, 0, loop::Resized{{0, 600}});
  EXPECT_TRUE(app.state()->window_hidden) << "a zero size is minimized";
}

TEST(AppLoop, AClosePressedWhileAFrameIsLentEndsTheRunAfterIt) {
  FakeActive active;
  App app({});
  app.set_headless({800, 600});
  app.resumed(active);
  app.state()->frames.host.install(match_runtime_support::demo_match());
  auto release = lend_gated(app);
  app.window_event(active, 0, loop::CloseRequested{});
  // The close is held like other input, so the loop must not be leaving while the worker still has
  // the match.
  EXPECT_FALSE(active.exiting());
  EXPECT_EQ(app.held_events(), 1u);
  release->set_value();
  wait_for_worker(app);
  // One turn has to do both: release the held close and act on it by ending the loop.
  app.about_to_wait(active);
  EXPECT_TRUE(active.exiting());
  app.exited(active);
  EXPECT_EQ(*app.finish_run(), 0);
  EXPECT_FALSE(app::handler::take_quit());
}

TEST(AppLoop, TheNextLocalFrameIsDueOnItsSchedule) {
  const auto now = loop::Instant{} + std::chrono::seconds(10);
  // Passes a wall time in milliseconds that stands for the same moment as `now`, then turns the
  // due instant back into wall milliseconds. The expected values below can thus be read on the
  // same scale as the last frame's time.
  auto due_ms = [&](std::optional<std::uint32_t> last, app::match_runtime::frame_pacer::LocalPacingInputs in,
                    std::uint64_t wall) -> std::optional<std::int64_t> {
    auto due = app::handler::next_local_frame_due(last, true, in, now, wall);
    if (!due) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(*due - now).count() + static_cast<std::int64_t>(wall);
  };
  // The expected values fit buckets of 16 ms. Time 1000 lies in bucket 62, which begins at 992;
  // three buckets on begins at 65 × 16 = 1040, and six on at 68 × 16 = 1088.
  EXPECT_EQ(due_ms(1000, {.game_speed = 3}, 1000), 1040);
  EXPECT_EQ(due_ms(1000, {.game_speed = 7}, 1000), 1088) << "speeds above 6 take six buckets";
  // At 90 frames a second the expected times fit multiples of 1000/90 ms, rounded up. After 100
  // comes 10 × 11.11, so 112; after 12 comes 2 × 11.11, so 23. The step is therefore 12 ms in one
  // case and 11 ms in the other.
  EXPECT_EQ(due_ms(100, {.fixed_rate = 90}, 100), 112);
  EXPECT_EQ(due_ms(12, {.fixed_rate = 90}, 12), 23);
  EXPECT_EQ(due_ms(12, {.game_speed = 8}, 12), 23);
  EXPECT_EQ(due_ms(100, {.fixed_rate = 20}, 100), 150);
  EXPECT_EQ(due_ms(100, {.fixed_rate = 0}, 100), 133);
  // The schedule gives 1040, which is 960 ms behind the wall time of 2000, so the answer is moved
  // up to the present.
  EXPECT_EQ(due_ms(1000, {.game_speed = 3}, 2000), 2000) << "a due time passed is now";
  // There is no due time at speed 0, without a last frame, or when the second argument is false.
  EXPECT_FALSE(due_ms(1000, {.game_speed = 0}, 1000));
  EXPECT_FALSE(due_ms(std::nullopt, {.game_speed = 3}, 1000));
  EXPECT_FALSE(app::handler::next_local_frame_due(1000, false, {.game_speed = 3}, now, 1000));

  using std::chrono::milliseconds;
  // A deadline 3 ms away is kept, while one 30 ms away is cut to 8 ms. A deadline that equals
  // `now` also becomes 8 ms, so it cannot make the loop spin.
  EXPECT_EQ(app::handler::match_service_wake(now + milliseconds(3), now), now + milliseconds(3));
  EXPECT_EQ(app::handler::match_service_wake(now + milliseconds(30), now), now + milliseconds(8));
  EXPECT_EQ(app::handler::match_service_wake(now, now), now + milliseconds(8));
  EXPECT_EQ(app::handler::match_service_wake(std::nullopt, now), now + milliseconds(8));
}

TEST(AppLoop, TheEarliestServiceDeadlineBoundsTheWaitWhereverItIsPolled) {
  namespace ts = app::roles::turn_services;
  class Service final : public ts::TurnService {
   public:
    Service(std::optional<ts::Instant> d, bool captures) : deadline(d), captures_(captures) {}
    std::optional<ts::Instant> poll(ts::Instant) override {
      ++polls;
      return deadline;
    }
    bool during_captures() const override { return captures_; }
    std::optional<ts::Instant> deadline;
    bool captures_;
    int polls = 0;
  };
  const auto now = ts::Instant{} + std::chrono::seconds(1);
  using std::chrono::milliseconds;
  std::vector<std::unique_ptr<ts::TurnService>> services;
  // Deadlines of 50 ms, none and 5 ms; only the last service declines to be polled during
  // captures.
  services.push_back(std::make_unique<Service>(now + milliseconds(50), true));
  services.push_back(std::make_unique<Service>(std::nullopt, true));
  services.push_back(std::make_unique<Service>(now + milliseconds(5), false));
  EXPECT_EQ(ts::poll_all(services, now, false), now + milliseconds(5)) << "the last polled decides";
  // With the third service left out, the earliest deadline is the first one's 50 ms. Its poll
  // count therefore stays at the 1 from the call before.
  EXPECT_EQ(ts::poll_all(services, now, true), now + milliseconds(50)) << "it rests during captures";
  EXPECT_EQ(static_cast<Service&>(*services[2]).polls, 1);

  // std::get throws when the flow is of another kind, so a wrong kind fails the test too.
  auto until = [](const loop::ControlFlow& f) { return std::get<loop::WaitUntil>(f).deadline; };
  // A service deadline turns a plain wait into a timed one and can only shorten a timed one: of 3
  // ms and 5 ms, 3 stays. Polling is left as it is, and so is a wait when no service has a
  // deadline.
  EXPECT_EQ(until(app::handler::with_services(loop::Wait{}, now + milliseconds(5))), now + milliseconds(5));
  EXPECT_EQ(until(app::handler::with_services(loop::WaitUntil{now + milliseconds(3)}, now + milliseconds(5))),
            now + milliseconds(3));
  EXPECT_TRUE(std::holds_alternative<loop::Poll>(app::handler::with_services(loop::Poll{}, now)));
  EXPECT_TRUE(std::holds_alternative<loop::Wait>(app::handler::with_services(loop::Wait{}, std::nullopt)));
}

TEST(AppLoop, ASpawnLaunchThatCannotStartLeavesItsResultFile) {
  test_support::TempDir temp;
  const auto home = std::filesystem::current_path();
  // The launch looks for its files and writes its result in the current folder, so the test moves
  // into the temporary one.
  std::filesystem::current_path(temp.path());
  ::setenv("DU2_QUICKPLAY", "1", 1);
  auto quick = App::new_spawn({});
  ::unsetenv("DU2_QUICKPLAY");
  // Made without the variable, so it gets past the first refusal and fails in a folder that holds
  // no spawn files yet. Its message is the reason expected in the result file.
  auto missing = App::new_spawn({});
  // Restored before the first ASSERT, so a failure cannot leave later tests in a folder that is
  // about to be removed.
  std::filesystem::current_path(home);
  ASSERT_FALSE(quick);
  EXPECT_EQ(quick.error().message(), "-SPAWN cannot be combined with DU2_QUICKPLAY");
  ASSERT_FALSE(missing);
  std::ifstream in(temp.path() / "spawn_result.json");
  std::stringstream text;
  text << in.rdbuf();
  // Doubled braces stand for single ones in the format. The text is compared as a whole, so key
  // order, indentation and the final line end all count.
  EXPECT_EQ(text.str(), fmt::format(R"({{
  "result": "failed",
  "exit_code": 1,
  "mode": "single",
  "match_id": null,
  "source_index": null,
  "frames": 0,
  "duration_seconds": 0.0,
  "opponents_left": false,
  "reason": "{}",
  "network_quality": null
}}
)",
                                    missing.error().message()));
  // No temporary file named with this process's id may stay beside the finished result.
  EXPECT_FALSE(std::filesystem::exists(temp.path() / fmt::format("spawn_result.json.{}.tmp", ::getpid())));

  // A file that reads, with its map beside it, waits for start-up.
  std::ofstream(temp.path() / "spawn.ini") << "[Settings]\nSpecialHouseIsAlly=No\nSide=0\nColor=1\n";
  // The unnamed stream closes at the end of the statement, so the text is on disk before the
  // launch reads it.
  std::ofstream(temp.path() / "spawnmap.ini") << "[Basic]\n";
  std::filesystem::current_path(temp.path());
  auto read = App::new_spawn({});
  std::filesystem::current_path(home);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_TRUE((*read)->has_pending_spawn());
}

}  // namespace
