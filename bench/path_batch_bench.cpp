// A full path batch on a generated 200 x 200 map with obstacles: 768
// waiting requests (256 urgent ladders, 256 other ladders, 256 ordinary)
// between cells of one zone, answered in one pass on the worker pool, in
// milliseconds per pass; with the searches run and the steps they took.
// BM_PathBatchFullPass searches with the plain A*; BM_PathBatchWorldFrame
// is the batched path searches of one frame at the cap of 768 requests
// through the world's own path: walkers in the world's store, the world's
// batch host, the foot search with its target and goal steps, and the
// frame's budgets.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "map/resolved_terrain/grid.h"
#include "path_search_world.h"
#include "rock_terrain.h"
#include "sim/movement/path_batch.h"
#include "sim/movement/path_finishing.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/zone_build.h"
#include "sim/world_movers/path_searches.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using namespace sim::pathfinding;
using namespace sim::movement::path_batch;

constexpr std::uint16_t kSide = 200;
constexpr std::uint64_t kRequests = 768;

using bench_terrain::Lcg;
using bench_terrain::OpenGroundEntry;
using bench_terrain::terrain;

// Each mover searches from its start to its goal cell with the plain A*.
class SearchHost final : public PathBatchHost {
 public:
  explicit SearchHost(const core::PathGrid& grid) : grid_(grid), entry_(grid) {}

  bool heads_for_own_cell(std::uint64_t, std::uint8_t) const override { return false; }
  std::optional<FootSearchKey> foot_search_key(std::uint64_t id) const override {
    const auto& [start, goal] = queries.at(id);
    FootSearchKey key;
    key.start_x = static_cast<std::int16_t>(start % kSide);
    key.start_y = static_cast<std::int16_t>(start / kSide);
    key.goal_x = static_cast<std::int16_t>(goal % kSide);
    key.goal_y = static_cast<std::int16_t>(goal / kSide);
    return key;
  }
  std::optional<BatchedSearch> batched_search(std::uint64_t id, const WaitingRequest&,
                                              std::uint64_t step_limit) const override {
    BatchedSearch search;
    search.key = *foot_search_key(id);
    const std::uint64_t before = core::search_steps();
    const auto raw = core::find_layered_path_marker(grid_, search.key.start_x, search.key.start_y, 0, search.key.goal_x,
                                                    search.key.goal_y, nullptr, nullptr, entry_, nullptr, 0);
    search.steps = core::search_steps() - before;
    if (raw) {
      search.answer = sim::movement::path_finishing::step_directions(*raw);
    } else {
      search.answer = raw.error();
    }
    search.end = search.steps >= step_limit ? SearchEnd::AtLimit : SearchEnd::Done;
    return search;
  }
  void start_blocked_timer(std::uint64_t) override {}

  std::map<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>> queries;

 private:
  const core::PathGrid& grid_;
  OpenGroundEntry entry_;
};

// The start and goal cell indices of each request, in one zone.
std::map<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>> trips() {
  const auto& land = terrain();
  const auto grid = core::PathGrid::from_resolved_terrain_with_bridges(land, nullptr);
  const auto topology = zone_build::build_base_zone_topology(grid, land, {}, kSide, kSide, std::nullopt);
  const auto zones =
      zone_build::build_zone_map_from_base_topology(topology->zone_ids, topology->raw_zone_ids_by_row[0], kSide, kSide);
  std::map<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>> found;
  Lcg rng{4242};
  for (std::uint64_t id = 1; id <= kRequests;) {
    const std::uint32_t a = rng.next(kSide * kSide), b = rng.next(kSide * kSide);
    if (a == b || zones[a] == 0 || zones[a] != zones[b]) continue;
    found[id++] = {a, b};
  }
  return found;
}

void register_requests(PathBatch& batch) {
  for (std::uint64_t id = 1; id <= kRequests; ++id) {
    const std::uint8_t kind = id <= 512 ? kCode2Ladder : kNoQueue;
    register_deferred_path_search(&batch, id, kind, id <= 256 ? 2 : 1);
  }
  batch.next_turn = 0;
  batch.next_repath = {};
}

void BM_PathBatchFullPass(benchmark::State& state) {
  const auto grid = core::PathGrid::from_resolved_terrain_with_bridges(terrain(), nullptr);
  SearchHost host(grid);
  host.queries = trips();
  PathBatch batch;
  std::size_t searched = 0;
  std::uint64_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    register_requests(batch);
    state.ResumeTiming();
    answer_path_searches(batch, host);
    searched = batch.stats.searched;
    steps = batch.stats.steps;
  }
  state.counters["searched"] = static_cast<double>(searched);
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_PathBatchFullPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PathBatchWorldFrame(benchmark::State& state) {
  namespace ps = sim::world::path_searches;
  const auto rules = path_search_world::walker_rules();
  sim::world::Simulation world = path_search_world::world_on(terrain());
  const auto cell = [](std::uint32_t index) {
    return path_search_world::Cell{static_cast<std::int16_t>(index % kSide), static_cast<std::int16_t>(index / kSide)};
  };
  for (const auto& [id, trip] : trips()) path_search_world::add_walker(world, id, cell(trip.first), cell(trip.second));
  path_search_world::Services services(world);
  ps::batch_path_searches(world);
  const sim::world::target_scans::BatchedWorkHost<int>::SideWork no_scans;
  std::size_t searched = 0, answered = 0, capped = 0;
  std::uint64_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    register_requests(*world.path_batch);
    state.ResumeTiming();
    ps::answer_path_searches_within<int>(world, rules, ps::PathSearchBudget{}, no_scans, services);
    const auto stats = ps::path_batch_stats(world);
    searched = stats->searched;
    answered = stats->answered;
    capped = stats->capped;
    steps = stats->steps;
  }
  state.counters["searched"] = static_cast<double>(searched);
  state.counters["answered"] = static_cast<double>(answered);
  state.counters["capped"] = static_cast<double>(capped);
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_PathBatchWorldFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
