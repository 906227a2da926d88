// A full path batch on a generated 200 x 200 map with obstacles: 768
// waiting requests (256 urgent ladders, 256 other ladders, 256 ordinary)
// between cells of one zone, answered in one pass on the worker pool, in
// milliseconds per pass; with the searches run and the steps they took.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "map/resolved_terrain/grid.h"
#include "rock_terrain.h"
#include "sim/movement/path_batch.h"
#include "sim/movement/path_finishing.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/zone_build.h"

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

void BM_PathBatchFullPass(benchmark::State& state) {
  const auto& land = terrain();
  const auto grid = core::PathGrid::from_resolved_terrain_with_bridges(land, nullptr);
  const auto topology = zone_build::build_base_zone_topology(grid, land, {}, kSide, kSide, std::nullopt);
  const auto zones =
      zone_build::build_zone_map_from_base_topology(topology->zone_ids, topology->raw_zone_ids_by_row[0], kSide, kSide);
  SearchHost host(grid);
  Lcg rng{4242};
  for (std::uint64_t id = 1; id <= kRequests;) {
    const std::uint32_t a = rng.next(kSide * kSide), b = rng.next(kSide * kSide);
    if (a == b || zones[a] == 0 || zones[a] != zones[b]) continue;
    host.queries[id++] = {a, b};
  }
  PathBatch batch;
  std::size_t searched = 0;
  std::uint64_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (std::uint64_t id = 1; id <= kRequests; ++id) {
      const std::uint8_t kind = id <= 256 ? kCode2Ladder : id <= 512 ? kCode2Ladder : kNoQueue;
      register_deferred_path_search(&batch, id, kind, id <= 256 ? 2 : 1);
    }
    batch.next_turn = 0;
    batch.next_repath = {};
    state.ResumeTiming();
    answer_path_searches(batch, host);
    searched = batch.stats.searched;
    steps = batch.stats.steps;
  }
  state.counters["searched"] = static_cast<double>(searched);
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_PathBatchFullPass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
