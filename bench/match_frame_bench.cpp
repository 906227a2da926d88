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
#include <string>
#include <string_view>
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

// The demo's game folder with a crowd map, in a temporary folder that goes
// with it, and the match loaded from it on the calling thread alone.
class CrowdMatch {
 public:
  CrowdMatch(std::string_view stem, int per_house, std::string_view mission)
      : folder_(std::filesystem::temp_directory_path() / (std::string(stem) + std::to_string(::getpid()))) {
    if (auto written = demo_game::write_game_folder(folder_); !written) {
      error_ = written.error().message();
      return;
    }
    if (auto written = demo_game::write_crowd_map(folder_, kSide, per_house, mission); !written) {
      error_ = written.error().message();
      return;
    }
    auto data = runner::open_game_data(folder_);
    if (!data) {
      error_ = data.error().message();
      return;
    }
    auto map = runner::read_map(*data, demo_game::kCrowdMapName);
    if (!map) {
      error_ = map.error().message();
      return;
    }
    auto match = runner::load_start(*data, *map, {.seed = demo_game::kSeed});
    if (!match) {
      error_ = match.error().message();
      return;
    }
    match_ = std::move(*match);
  }
  ~CrowdMatch() { std::filesystem::remove_all(folder_); }
  CrowdMatch(const CrowdMatch&) = delete;
  CrowdMatch& operator=(const CrowdMatch&) = delete;

  // Empty once the match is loaded.
  const std::string& error() const { return error_; }
  sim::match::Match& match() { return *match_; }

 private:
  std::filesystem::path folder_;
  std::string error_;
  std::unique_ptr<sim::match::Match> match_;
};

// Times one frame a iteration; the last frame's state hash goes into the
// counters in two halves, so that a faster frame can be seen to compute the
// same world.
void time_frames(benchmark::State& state, sim::match::Match& match) {
  std::uint64_t last_hash = 0;
  for (auto _ : state) {
    auto played = runner::play_frame(match, {}, 0);
    if (!played) {
      state.SkipWithError(played.error().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(played->state_hash);
    last_hash = played->state_hash.value_or(0);
  }
  state.counters["hash_hi"] = static_cast<double>(last_hash >> 32);
  state.counters["hash_lo"] = static_cast<double>(last_hash & 0xFFFFFFFFu);
}

sim::parallel::WorkerPool& bench_pool() {
  static auto* pool = sim::parallel::WorkerPool::build(sim::parallel::worker_pool()).value().release();
  return *pool;
}

void BM_MatchFrameOf2000Rovers(benchmark::State& state) {
  sim::parallel::PoolOverride alone(bench_pool(), 0);
  CrowdMatch crowd("tilmark-match-frame-bench-", kPerHouse, "Guard");
  if (!crowd.error().empty()) return state.SkipWithError(crowd.error().c_str());
  sim::world::Simulation& world = crowd.match().world();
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
  if (orders.size() != 2 * kPerHouse) return state.SkipWithError("the crowd map's rovers are not all on the field");
  if (auto played = runner::play_frame(crowd.match(), orders, 0); !played) {
    return state.SkipWithError(played.error().message().c_str());
  }
  time_frames(state, crowd.match());
  state.counters["rovers"] = static_cast<double>(orders.size());
}
BENCHMARK(BM_MatchFrameOf2000Rovers)->Unit(benchmark::kMillisecond)->Iterations(120)->UseRealTime();

// The first 300 frames of a match of 1,000 rovers on Hunt, 500 a house in
// opposite corners of the same map: each timed iteration is the next frame,
// so the time is the mean over the hunt cadence's scans and what follows
// them; "targeting" is how many rovers hold a target at the end.
void BM_MatchFrameOf1000Hunters(benchmark::State& state) {
  sim::parallel::PoolOverride alone(bench_pool(), 0);
  CrowdMatch crowd("tilmark-hunt-frame-bench-", kHuntersPerHouse, "Hunt");
  if (!crowd.error().empty()) return state.SkipWithError(crowd.error().c_str());
  time_frames(state, crowd.match());
  int targeting = 0;
  for (const auto& e : crowd.match().world().substrate.store.values_of_category(map::entities::EntityCategory::Unit)) {
    targeting += e.attack_target.target ? 1 : 0;
  }
  state.counters["targeting"] = targeting;
}
BENCHMARK(BM_MatchFrameOf1000Hunters)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

}  // namespace
