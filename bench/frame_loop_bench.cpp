// The application's frame loop over a match of 2,000 rovers (1,000 a house
// on Guard, a clear 100 × 100 map): each iteration is one service turn that
// collects the frame the simulation thread ran and lends it the next, so
// the time per iteration is the logic rate the loop holds unpaced (the game
// speed's pace is one frame per 16-ms bucket). A second benchmark runs the
// application over the SDL event loop with the match paused and reports the
// share of one core the process used while it waited.

#include <benchmark/benchmark.h>

#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/handler.h"
#include "app/match_runtime/service_turn.h"
#include "app/platform/event_loop.h"
#include "demo_game.h"
#include "sim/match/match.h"
#include "sim/parallel/worker_pool.h"
#include "sim/replay/replay_runner.h"
#include "sim/world/simulation.h"

namespace {

namespace runner = sim::replay::replay_runner;

std::unique_ptr<sim::match::Match> crowd_match(const std::filesystem::path& folder) {
  if (!demo_game::write_game_folder(folder)) return nullptr;
  if (!demo_game::write_crowd_map(folder, 100, 1000)) return nullptr;
  auto data = runner::open_game_data(folder);
  if (!data) return nullptr;
  auto map = runner::read_map(*data, demo_game::kCrowdMapName);
  if (!map) return nullptr;
  auto match = runner::load_start(*data, *map, {.seed = demo_game::kSeed});
  return match ? std::move(*match) : nullptr;
}

double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_LentFrames(benchmark::State& state) {
  sim::parallel::start_worker_pool();
  const auto folder = std::filesystem::temp_directory_path() / ("frame_loop_bench" + std::to_string(::getpid()));
  app::match_runtime::frame_loop::FrameLoop loop;
  loop.host.install(crowd_match(folder));
  if (!loop.host.installed()) {
    state.SkipWithError("the crowd match did not load");
    return;
  }
  loop.match.game_mode_override = sim::scenario_session::ScenarioGameMode::Skirmish;
  std::uint64_t lent = 0;
  for (auto _ : state) {
    while (!loop.host.pass_may_run(false)) std::this_thread::yield();
    // Each turn is due: the pacer is anchored a bucket in the past.
    loop.pacer.anchor(static_cast<std::uint32_t>(app::match_runtime::frame_pacer::wall_clock_ms() - 200));
    const auto report = app::match_runtime::service_turn::service_match_runtime(loop, true, false, false);
    lent += report.lent ? 1 : 0;
  }
  loop.host.reclaim(0);
  state.counters["lent_share"] = static_cast<double>(lent) / static_cast<double>(state.iterations());
  state.counters["tick"] = static_cast<double>(loop.host.sim()->session.tick);
  loop.host.take_runtime();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LentFrames)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

void BM_PausedLoopCpu(benchmark::State& state) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  sim::parallel::start_worker_pool();
  const auto folder = std::filesystem::temp_directory_path() / ("frame_loop_pause" + std::to_string(::getpid()));
  auto match = crowd_match(folder);
  for (auto _ : state) {
    auto source = app::platform::event_loop::create_sdl_source();
    if (!source) {
      state.SkipWithError("no event loop");
      return;
    }
    app::handler::App app({});
    app.set_headless({640, 480});
    app.set_proxy((*source)->proxy());
    class Paused final : public app::platform::event_loop::ApplicationHandler {
     public:
      Paused(app::handler::App& a, std::unique_ptr<sim::match::Match>& m) : inner(a), match(m) {}
      void resumed(app::platform::event_loop::ActiveEventLoop& l) override {
        inner.resumed(l);
        inner.state()->frames.host.install(std::move(match));
        inner.state()->frames.match.debug_pause = true;
      }
      void window_event(app::platform::event_loop::ActiveEventLoop& l, app::platform::event_loop::WindowId id,
                        const app::platform::event_loop::WindowEvent& e) override {
        inner.window_event(l, id, e);
      }
      void about_to_wait(app::platform::event_loop::ActiveEventLoop& l) override { inner.about_to_wait(l); }
      void exited(app::platform::event_loop::ActiveEventLoop& l) override { inner.exited(l); }
      app::handler::App& inner;
      std::unique_ptr<sim::match::Match>& match;
    } paused(app, match);
    const double seconds = static_cast<double>(state.range(0));
    std::thread closer([seconds] {
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    });
    const double before = process_cpu_seconds();
    const auto started = std::chrono::steady_clock::now();
    app::platform::event_loop::run(**source, paused);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double cpu = process_cpu_seconds() - before;
    closer.join();
    state.counters["core_share"] = cpu / wall;
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PausedLoopCpu)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
