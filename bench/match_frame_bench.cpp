// One frame of a match of 2,000 rovers, 1,000 a house, on a clear 100 × 100
// map, built through the composition root from the demo's game folder. The
// frame before the timing gives every rover a move order across the map, so
// the two blocks march through each other; each timed iteration is the next
// frame of that march (the object pass with its movement and fire visits,
// the late stages and the state hash) on the calling thread alone.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "demo_game.h"
#include "sim/command/command.h"
#include "sim/match/match.h"
#include "sim/parallel/worker_pool.h"
#include "sim/replay/replay_runner.h"
#include "sim/world/simulation.h"

namespace {

namespace runner = sim::replay::replay_runner;

constexpr int kSide = 100;
constexpr int kPerHouse = 1000;
constexpr int kMarch = 40;
constexpr int kHuntersPerHouse = 500;

void BM_MatchFrameOf2000Rovers(benchmark::State& state) {
  static auto* pool = sim::parallel::WorkerPool::build(sim::parallel::worker_pool()).value().release();
  sim::parallel::PoolOverride alone(*pool, 0);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tilmark-match-frame-bench-" + std::to_string(::getpid()));
  const auto fail = [&](const util::Error& error) {
    state.SkipWithError(error.message().c_str());
    std::filesystem::remove_all(folder);
  };
  if (auto written = demo_game::write_game_folder(folder); !written) return fail(written.error());
  if (auto written = demo_game::write_crowd_map(folder, kSide, kPerHouse); !written) return fail(written.error());
  auto data = runner::open_game_data(folder);
  if (!data) return fail(data.error());
  auto map = runner::read_map(*data, demo_game::kCrowdMapName);
  if (!map) return fail(map.error());
  auto match = runner::load_start(*data, *map, {.seed = demo_game::kSeed});
  if (!match) return fail(match.error());
  sim::world::Simulation& world = (*match)->world();
  const auto azure = world.interner.get("Azure");
  std::vector<sim::command::CommandEnvelope> orders;
  const std::uint64_t tick = world.session.tick + 1;
  for (const auto& e : world.substrate.store.values_of_category(map::entities::EntityCategory::Unit)) {
    const bool east = azure && e.owner == *azure;
    const int shift = east ? kMarch : -kMarch;
    orders.push_back({e.owner.value, tick,
                      sim::command::Move{e.stable_id, static_cast<std::uint16_t>(e.position.rx + shift),
                                         static_cast<std::uint16_t>(e.position.ry + shift)}});
  }
  if (orders.size() != 2 * kPerHouse) {
    state.SkipWithError("the crowd map's rovers are not all on the field");
    std::filesystem::remove_all(folder);
    return;
  }
  if (auto played = runner::play_frame(**match, orders, 0); !played) return fail(played.error());
  std::uint64_t last_hash = 0;
  for (auto _ : state) {
    auto played = runner::play_frame(**match, {}, 0);
    if (!played) {
      state.SkipWithError(played.error().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(played->state_hash);
    last_hash = played->state_hash.value_or(0);
  }
  // The last frame's state hash, in two halves, so that a faster frame can be
  // seen to compute the same world.
  state.counters["hash_hi"] = static_cast<double>(last_hash >> 32);
  state.counters["hash_lo"] = static_cast<double>(last_hash & 0xFFFFFFFFu);
  state.counters["rovers"] = static_cast<double>(orders.size());
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_MatchFrameOf2000Rovers)->Unit(benchmark::kMillisecond)->Iterations(120)->UseRealTime();

// The first 300 frames of a match of 1,000 rovers on Hunt, 500 a house in
// opposite corners of the same map: each timed iteration is the next frame,
// so the time is the mean over the hunt cadence's scans and what follows
// them; "targeting" is how many rovers hold a target at the end.
void BM_MatchFrameOf1000Hunters(benchmark::State& state) {
  static auto* pool = sim::parallel::WorkerPool::build(sim::parallel::worker_pool()).value().release();
  sim::parallel::PoolOverride alone(*pool, 0);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tilmark-hunt-frame-bench-" + std::to_string(::getpid()));
  const auto fail = [&](const util::Error& error) {
    state.SkipWithError(error.message().c_str());
    std::filesystem::remove_all(folder);
  };
  if (auto written = demo_game::write_game_folder(folder); !written) return fail(written.error());
  if (auto written = demo_game::write_crowd_map(folder, kSide, kHuntersPerHouse, "Hunt"); !written) {
    return fail(written.error());
  }
  auto data = runner::open_game_data(folder);
  if (!data) return fail(data.error());
  auto map = runner::read_map(*data, demo_game::kCrowdMapName);
  if (!map) return fail(map.error());
  auto match = runner::load_start(*data, *map, {.seed = demo_game::kSeed});
  if (!match) return fail(match.error());
  std::uint64_t last_hash = 0;
  for (auto _ : state) {
    auto played = runner::play_frame(**match, {}, 0);
    if (!played) {
      state.SkipWithError(played.error().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(played->state_hash);
    last_hash = played->state_hash.value_or(0);
  }
  state.counters["hash_hi"] = static_cast<double>(last_hash >> 32);
  state.counters["hash_lo"] = static_cast<double>(last_hash & 0xFFFFFFFFu);
  const sim::world::Simulation& world = (*match)->world();
  int targeting = 0;
  for (const auto& e : world.substrate.store.values_of_category(map::entities::EntityCategory::Unit)) {
    targeting += e.attack_target.target ? 1 : 0;
  }
  state.counters["targeting"] = targeting;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_MatchFrameOf1000Hunters)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

}  // namespace
