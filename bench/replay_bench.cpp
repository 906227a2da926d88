// Headless playback of the demo replay: the whole road of the replay
// verification tool (game folder, match at frame zero, every tick fed and
// checked), reported as frames per second.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>

#include "demo_game.h"
#include "sim/replay/replay_runner.h"

namespace {

void BM_DemoReplayPlayback(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tilmark-replay-bench-" + std::to_string(::getpid()));
  if (!demo_game::write_game_folder(folder)) {
    state.SkipWithError("cannot write the demo folder");
    return;
  }
  auto log = demo_game::record(folder, demo_game::skirmish_script());
  if (!log) {
    state.SkipWithError(log.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    auto verified = sim::replay::replay_runner::verify(folder, *log);
    if (!verified) {
      state.SkipWithError(verified.error().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(verified->final_state_hash);
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * log->ticks.size()), benchmark::Counter::kIsRate);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_DemoReplayPlayback)->Unit(benchmark::kMillisecond);

}  // namespace
