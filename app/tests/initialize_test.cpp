/*
 * Checks start-up as a chain of steps. A pending step carries a job with the window, the next
 * piece of work and the events held so far; a ready one carries the finished state and the events
 * to replay into it. App advances one job per event-loop iteration and holds its window's input
 * meanwhile. Other tests cover failed and closed starts, error texts, the splash and the first
 * window size.
 */
#include "app/initialize.h"

#include <gtest/gtest.h>

#include "active_loop_fake.h"
#include "app/handler.h"
#include "i18n/catalog.h"

namespace {

namespace loop = app::platform::event_loop;
using app::handler::App;
using app::initialize::InitializationJob;
using app::initialize::InitializationStep;
using app::initialize::PlatformWindow;

using FakeActive = active_loop_fake::ActiveLoop;

// A start-up of the given number of pending steps after the first.
InitializationStep steps(int pending, std::vector<std::string>* ran) {
  // The closure keeps the bare pointer, so the vector must outlive the whole chain. Each run logs
  // its number before it returns the next step: steps(2) logs 2, 1, 0 and is ready after three
  // advances.
  return InitializationStep::pending(
      PlatformWindow::headless({4, 4}), [pending, ran]() -> util::Result<InitializationStep> {
        ran->push_back(fmt::format("step {}", pending));
        if (pending == 0)
          return InitializationStep::ready(
              std::make_unique<app::initialize::AppState>(PlatformWindow::headless({4, 4})), {loop::Focused{true}});
        return steps(pending - 1, ran);
      });
}

TEST(Initialization, HeldEventsSurviveEveryStepInArrivalOrderBeforeTheLastStepsOwn) {
  std::vector<std::string> ran;
  auto step = steps(2, &ran);
  ASSERT_TRUE(step.is_pending());
  step.job->held_events.push_back(loop::Focused{false});
  // Advancing consumes the job, so its held events have to be carried into the next one or they
  // are lost.
  auto next = InitializationJob::advance(std::move(*step.job));
  ASSERT_TRUE(next && next->is_pending());
  EXPECT_FALSE(next->job->may_advance) << "each step waits for a fresh iteration";
  next->job->held_events.push_back(loop::CursorMoved{1, 2});
  auto last = InitializationJob::advance(std::move(*next->job));
  ASSERT_TRUE(last && last->is_pending());
  auto ready = InitializationJob::advance(std::move(*last->job));
  ASSERT_TRUE(ready && !ready->is_pending());
  // Two held events plus the ready step's own. The own one is Focused true and the first held one
  // Focused false, so the values checked below reveal the order.
  ASSERT_EQ(ready->finished->events.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<loop::Focused>(ready->finished->events[0]));
  EXPECT_FALSE(std::get<loop::Focused>(ready->finished->events[0]).focused);
  EXPECT_TRUE(std::holds_alternative<loop::CursorMoved>(ready->finished->events[1]));
  EXPECT_TRUE(std::get<loop::Focused>(ready->finished->events[2]).focused);
  EXPECT_EQ(ran, (std::vector<std::string>{"step 2", "step 1", "step 0"}));

  ran.clear();
  // Drives the chain to its end with no event loop in between; steps(3) does four runs.
  auto all = InitializationStep::finish_synchronously(steps(3, &ran));
  ASSERT_TRUE(all);
  EXPECT_EQ(ran.size(), 4u);
  EXPECT_NE(all->state, nullptr);
  auto failed = InitializationStep::finish_synchronously(InitializationStep::pending(
      PlatformWindow::headless({1, 1}), []() -> util::Result<InitializationStep> { return util::fail("broken"); }));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "broken");
}

TEST(Initialization, AnOrdinaryStartAdvancesOneStepPerIterationAndReplaysItsHeldEvents) {
  // Without a display the window comes from a shell that makes scripted ones.
  class Windows final : public active_loop_fake::ActiveLoop {
   public:
    class Window final : public loop::ShellWindow {
     public:
      // Events sent with id 3 below belong to this window, and those with id 9 do not.
      loop::WindowId id() const override { return 3; }
      loop::Size outer_size() const override { return {1024, 768}; }
      bool is_visible() const override { return true; }
      void set_visible(bool) override {}
      bool is_minimized() const override { return false; }
      bool has_focus() const override { return true; }
      bool fullscreen() const override { return false; }
      void set_fullscreen(bool) override {}
      util::Result<void> set_cursor_grab(bool) override { return {}; }
      void set_cursor_visible(bool) override {}
      void request_redraw() override {}
      std::optional<loop::Size> request_inner_size(loop::Size s) override { return s; }
      std::string title() const override { return "w"; }
    };
    util::Result<std::shared_ptr<loop::ShellWindow>> create_window(const loop::WindowAttributes&) override {
      ++made;
      return std::make_shared<Window>();
    }
    int made = 0;
  } active;
  App app({});
  // Each simulated iteration runs new_events, then the events, then about_to_wait. A job moves on
  // only in an about_to_wait that follows a new_events later than its creation.
  app.new_events(active);
  app.resumed(active);
  ASSERT_NE(app.initialization(), nullptr);
  EXPECT_EQ(app.state(), nullptr);
  // Polling brings the loop round again without waiting for input, so the next step does not
  // depend on the user doing something.
  EXPECT_TRUE(std::holds_alternative<loop::Poll>(active.flow));
  // Same iteration: the job created during resume does not advance.
  app.about_to_wait(active);
  ASSERT_NE(app.initialization(), nullptr);
  app.resumed(active);
  EXPECT_EQ(active.made, 1) << "a second resume makes no second window";

  app.new_events(active);
  app.window_event(active, 3, loop::Focused{false});
  app.window_event(active, 9, loop::Focused{true});  // another window's: not held
  app.about_to_wait(active);                         // the sources step
  ASSERT_NE(app.initialization(), nullptr);
  app.new_events(active);
  app.window_event(active, 3, loop::CursorMoved{5, 6});
  app.window_event(active, 3, loop::RedrawRequested{});  // dropped while starting
  // The focus loss and the cursor move are held; the other window's event and the redraw are not.
  EXPECT_EQ(app.initialization()->held_events.size(), 2u);
  app.about_to_wait(active);  // the state step
  // The last step's about_to_wait does everything at once: it drops the job, installs the state
  // and replays the held events into it.
  EXPECT_EQ(app.initialization(), nullptr);
  ASSERT_NE(app.state(), nullptr);
  EXPECT_FALSE(app.state()->frames.focused) << "the held focus loss was replayed";
  EXPECT_TRUE(app.state()->pointer_moved);
  EXPECT_FALSE(active.exiting());
  app.close_game(active);
  app.about_to_wait(active);
  EXPECT_TRUE(active.exiting());
  EXPECT_EQ(*app.finish_run(), 0);
}

// Both endings stop the loop and raise the quit flag. They differ in finish_run, which returns an
// error for a failed start and 0 for a closed one.
TEST(Initialization, AStartThatFailsOrIsClosedEndsTheRun) {
  {
    // This fake cannot create windows, so the start fails inside resumed, before there is any job.
    FakeActive active;
    App app({});
    app.resumed(active);
    EXPECT_TRUE(active.exiting());
    auto status = app.finish_run();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), "Startup failed: no windows here");
    EXPECT_TRUE(app::handler::take_quit()) << "the failed start ends the process";
  }
  {
    FakeActive active;
    App app({});
    // The job is handed in directly because the fake makes no window. Its work would fail with "x"
    // if it ran, so the clean 0 below also shows that closing drops the job without advancing it.
    app.accept_initialization_step(
        active, InitializationStep::pending(PlatformWindow::headless({1, 1}),
                                            []() -> util::Result<InitializationStep> { return util::fail("x"); }));
    ASSERT_NE(app.initialization(), nullptr);
    app.window_event(active, 0, loop::CloseRequested{});
    EXPECT_EQ(app.initialization(), nullptr);
    EXPECT_TRUE(active.exiting());
    EXPECT_TRUE(app::handler::take_quit());
    EXPECT_EQ(*app.finish_run(), 0) << "closing while starting is a clean end";
  }
}

TEST(Initialization, StartupErrorsAreDescribedForTheUser) {
  util::Error repeated = util::Error("disk gone").context("disk gone").context("cannot open");
  // The outermost context comes first, and the repeated "disk gone" is printed once.
  EXPECT_EQ(app::initialize::describe_startup_error(repeated), "cannot open: disk gone");
  util::Error io = util::Error("Permission denied (os error 13)").context("TILM:CannotLoadArchives");
  // With the I/O error passed along, the raw system text gives way to a translated one with code
  // 13 filled in, while the context stays in front.
  const std::string denied = app::initialize::describe_startup_error(io, util::IoError::from_errno(13));
  EXPECT_EQ(denied, fmt::format("TILM:CannotLoadArchives: {}",
                                i18n::tr_fill("TILM:IoOsError",
                                              {{"text", i18n::tr("TILM:IoPermissionDenied")}, {"code", 13}})));
  // For a file that ends too early the translated text stands alone: neither "x" nor "short"
  // appears.
  EXPECT_EQ(app::initialize::describe_startup_error(util::Error("x"),
                                                    util::IoError::custom(util::IoErrorKind::UnexpectedEof, "short")),
            i18n::tr("TILM:IoTruncated"));

  std::optional<std::string> first;
  // A failure yields an empty value and stores its message in `first` if that is still empty.
  // Loading can therefore go on past it: the later 7 passes through, and "second" does not replace
  // "first".
  EXPECT_FALSE(app::initialize::startup_asset_or_error<int>(util::fail("first"), first));
  EXPECT_EQ(app::initialize::startup_asset_or_error<int>(7, first), 7);
  EXPECT_FALSE(app::initialize::startup_asset_or_error<int>(util::fail("second"), first));
  EXPECT_EQ(first, "first");
}

TEST(Initialization, TheSplashHoldsSixSecondsFromItsFirstPresentation) {
  app::state::app_state::Startup startup;
  // There must be a splash before it can be marked as presented.
  EXPECT_DEATH(startup.mark_splash_presented({}), "active startup splash exists");
  startup.splash.emplace();
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::seconds(100);
  startup.mark_splash_presented(t0);
  // Only the first mark counts. With t0 at 100 s the splash may leave at 106 s; if this second
  // mark counted, it would be 107 s.
  startup.mark_splash_presented(t0 + std::chrono::seconds(1));
  EXPECT_EQ(startup.splash->leave_not_before, t0 + std::chrono::seconds(6));

  using app::initialize::InitializeInputs;
  InitializeInputs ordinary;
  EXPECT_TRUE(app::initialize::splash_wanted(ordinary, false, false));
  EXPECT_FALSE(app::initialize::splash_wanted(ordinary, true, false)) << "DU2_QUICKPLAY";
  EXPECT_FALSE(app::initialize::splash_wanted(ordinary, false, true)) << "an error is already recorded";
  InitializeInputs external{.external_launch_pending = true};
  EXPECT_FALSE(app::initialize::splash_wanted(external, false, false));
  // An explicitly requested size turns the splash off, and further down it is used as the window
  // size unchanged.
  InitializeInputs capture{.requested_size = loop::Size{2048, 2048}};
  EXPECT_FALSE(app::initialize::splash_wanted(capture, false, false));

  // A saved 800 by 600 is raised to 1024 by 768, yet 1280 by 720 is kept although 720 is below
  // 768, so the height is not raised on its own.
  EXPECT_EQ(app::initialize::launch_window_size({.saved_size = loop::Size{800, 600}}), (loop::Size{1024, 768}));
  EXPECT_EQ(app::initialize::launch_window_size({.saved_size = loop::Size{1280, 720}}), (loop::Size{1280, 720}));
  EXPECT_EQ(app::initialize::launch_window_size(capture), (loop::Size{2048, 2048}));
}

}  // namespace
