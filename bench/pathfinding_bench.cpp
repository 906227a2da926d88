// The path search on a generated 200 x 200 map with obstacles: 1,000 random
// A* queries between cells of one zone (the zoned search refuses the others
// before any A*), reported as microseconds per query at the median and the
// 99th percentile, with the expansions per query (mean and median) and the
// allocations per query once warm, with the entry called directly, through
// its interface, and as the movement's foot search entry over a receiver of
// the same open ground; and the base zone topology build of the same map.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <expected>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "allocation_count.h"
#include "map/resolved_terrain/grid.h"
#include "rock_terrain.h"
#include "sim/movement/foot_path.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/zone_build.h"
#include "util/error.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using namespace sim::pathfinding;

constexpr std::uint16_t kSide = 200;
constexpr std::size_t kQueries = 1000;

using bench_terrain::Lcg;
using bench_terrain::OpenGroundEntry;
using bench_terrain::terrain;
namespace foot_path = sim::movement::foot_path;

// Answers a foot search as OpenGroundEntry does: 0 on an open cell, 7 on
// any other.
class OpenGroundReceiver final : public foot_path::FootEntryReceiver {
 public:
  explicit OpenGroundReceiver(const core::PathGrid& grid) : grid_(grid) {}
  util::Result<std::uint8_t> classify_foot_entry_step(foot_path::NativeCellIdentity, foot_path::NativeCellIdentity,
                                                      const core::SearchStep& step) const override {
    return code(std::size_t{step.y} * grid_.width() + step.x);
  }
  util::Result<std::uint8_t> full_foot_entry(bool, std::uint32_t to_index, const core::SearchStep&) const override {
    return code(to_index);
  }
  util::Result<std::int32_t> hierarchy_house_threat(std::int32_t, foot_path::NativeF64Bits) const override { return 0; }
  util::Result<std::int32_t> house_threat_at_cell(std::uint16_t, std::uint16_t) const override { return 0; }
  foot_path::EntryFactSwitches fact_switches() const override { return {}; }

 private:
  std::uint8_t code(std::size_t index) const { return grid_.at(index).open ? 0 : 7; }
  const core::PathGrid& grid_;
};

// A search through a bench entry built once.
template <class Entry>
struct EntrySearch {
  explicit EntrySearch(const core::PathGrid& grid, const ResolvedTerrainGrid&) : entry(grid) {}
  std::expected<std::vector<core::LayeredPathStep>, core::PathSearchFailure> operator()(const core::PathGrid& grid,
                                                                                        const ResolvedTerrainGrid& land,
                                                                                        std::uint32_t a,
                                                                                        std::uint32_t b) const {
    return core::find_layered_path_marker(grid, static_cast<std::int16_t>(a % kSide),
                                          static_cast<std::int16_t>(a / kSide), 0, static_cast<std::int16_t>(b % kSide),
                                          static_cast<std::int16_t>(b / kSide), nullptr, &land, entry, nullptr, 0);
  }
  const Entry entry;
};

// A search through a foot search entry built for it, as the movement's
// core search builds one: a passive mover (as OpenGroundEntry), no cell
// facts, chains, markers or threat.
struct FootSearch {
  explicit FootSearch(const core::PathGrid& grid, const ResolvedTerrainGrid&) : receiver(grid) {}
  std::expected<std::vector<core::LayeredPathStep>, core::PathSearchFailure> operator()(const core::PathGrid& grid,
                                                                                        const ResolvedTerrainGrid& land,
                                                                                        std::uint32_t a,
                                                                                        std::uint32_t b) const {
    const auto x = static_cast<std::int16_t>(a % kSide), y = static_cast<std::int16_t>(a / kSide);
    foot_path::FootSearchEntrySettings settings;
    settings.cell_x = x;
    settings.cell_y = y;
    settings.passive_unit = true;
    const foot_path::FootSearchEntry entry(util::Result<const foot_path::FootEntryReceiver*>(&receiver), &land, nullptr,
                                           {}, std::move(settings));
    return core::find_layered_path_marker(grid, x, y, 0, static_cast<std::int16_t>(b % kSide),
                                          static_cast<std::int16_t>(b / kSide), nullptr, &land, entry, nullptr, 0);
  }
  const OpenGroundReceiver receiver;
};

template <class Search>
void random_queries(benchmark::State& state) {
  const auto& land = terrain();
  const auto grid = core::PathGrid::from_resolved_terrain_with_bridges(land, nullptr);
  const auto topology = zone_build::build_base_zone_topology(grid, land, {}, kSide, kSide, std::nullopt);
  const auto zones =
      zone_build::build_zone_map_from_base_topology(topology->zone_ids, topology->raw_zone_ids_by_row[0], kSide, kSide);
  Lcg rng{777};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> queries;
  while (queries.size() < kQueries) {
    const std::uint32_t a = rng.next(kSide * kSide), b = rng.next(kSide * kSide);
    if (a != b && zones[a] != 0 && zones[a] == zones[b]) queries.emplace_back(a, b);
  }
  const Search search(grid, land);
  std::vector<double> micros;
  std::vector<std::uint64_t> expansions;
  std::size_t found = 0;
  std::uint32_t digest = 2166136261u;  // of the paths' cells, to compare runs of changed code
  std::uint64_t warm_allocations = 0;
  std::uint64_t warm_queries = 0;
  bool warm = false;
  const std::uint64_t steps_before = core::search_steps();
  for (auto _ : state) {
    micros.clear();
    expansions.clear();
    digest = 2166136261u;
    for (const auto& [a, b] : queries) {
      const std::uint64_t steps_at = core::search_steps();
      const std::uint64_t allocations_at = bench_alloc::count();
      const auto begin = std::chrono::steady_clock::now();
      const auto path = search(grid, land, a, b);
      const auto end = std::chrono::steady_clock::now();
      if (warm) {
        // Less the one vector the caller receives.
        warm_allocations += bench_alloc::count() - allocations_at - (path.has_value() ? 1 : 0);
        ++warm_queries;
      }
      found += path.has_value() ? 1 : 0;
      if (path) {
        for (const auto& step : *path) digest = (digest ^ (std::uint32_t{step.x} << 16 | step.y)) * 16777619u;
      }
      benchmark::DoNotOptimize(path);
      micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
      expansions.push_back(core::search_steps() - steps_at);
    }
    warm = true;
  }
  std::ranges::sort(micros);
  std::ranges::sort(expansions);
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  state.counters["expansions"] =
      static_cast<double>(core::search_steps() - steps_before) / static_cast<double>(state.iterations() * kQueries);
  state.counters["p50_expansions"] = static_cast<double>(expansions[expansions.size() / 2]);
  state.counters["digest"] = static_cast<double>(digest % 1000000);
  state.counters["warm_allocs_per_query"] =
      warm_queries == 0 ? -1.0 : static_cast<double>(warm_allocations) / static_cast<double>(warm_queries);
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
// The entry called directly, the same entry called through its interface,
// and the movement's foot search entry over the same ground.
void BM_AStarRandomQueries(benchmark::State& state) {
  random_queries<EntrySearch<bench_terrain::DirectGroundEntry>>(state);
}
BENCHMARK(BM_AStarRandomQueries)->Unit(benchmark::kMillisecond);
void BM_AStarRandomQueriesThroughInterface(benchmark::State& state) {
  random_queries<EntrySearch<OpenGroundEntry>>(state);
}
BENCHMARK(BM_AStarRandomQueriesThroughInterface)->Unit(benchmark::kMillisecond);
void BM_AStarRandomQueriesThroughFootEntry(benchmark::State& state) { random_queries<FootSearch>(state); }
BENCHMARK(BM_AStarRandomQueriesThroughFootEntry)->Unit(benchmark::kMillisecond);

void BM_BaseZoneTopologyBuild(benchmark::State& state) {
  const auto& land = terrain();
  const auto grid = core::PathGrid::from_resolved_terrain_with_bridges(land, nullptr);
  for (auto _ : state) {
    auto topology = zone_build::build_base_zone_topology(grid, land, {}, kSide, kSide, std::nullopt);
    benchmark::DoNotOptimize(topology);
  }
}
BENCHMARK(BM_BaseZoneTopologyBuild)->Unit(benchmark::kMicrosecond);

void BM_PathGridBuild(benchmark::State& state) {
  const auto& land = terrain();
  for (auto _ : state) {
    auto grid = core::PathGrid::from_resolved_terrain_with_bridges(land, nullptr);
    benchmark::DoNotOptimize(grid);
  }
}
BENCHMARK(BM_PathGridBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
