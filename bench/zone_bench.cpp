// The zone grid on a generated 200 x 200 map with rock outcrops and a few
// hills: the whole build (base topology, hierarchy, 13 zone maps) and the
// hierarchy alone, in milliseconds; and the hierarchical precheck per query,
// in microseconds, answered afresh (an exclusion keeps the memo out) and from
// the memo (items per second: queries).

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "map/resolved_terrain/grid.h"
#include "rock_terrain.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/reachability_precheck.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/pathfinding/zone_hierarchy_build.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using namespace sim::pathfinding;

constexpr std::uint16_t kSide = 200;
constexpr std::size_t kQueries = 256;
const std::optional<map::playfield::PlayfieldBounds> kEverywhere =
    map::playfield::PlayfieldBounds{0, -100, -1, 1000, 1000};

// The path search benchmark's outcrops, from another seed, and hills.
using bench_terrain::Lcg;

const ResolvedTerrainGrid& terrain() {
  static const ResolvedTerrainGrid grid = [] {
    std::vector<ResolvedTerrainCell> cells = bench_terrain::open_cells(kSide);
    Lcg rng{2468};
    bench_terrain::add_outcrops(cells, kSide, rng, 120);
    // Hills: squares raised one level per ring toward their middle.
    for (int r = 0; r < 30; ++r) {
      const std::int32_t cx = static_cast<std::int32_t>(rng.next(kSide));
      const std::int32_t cy = static_cast<std::int32_t>(rng.next(kSide));
      for (std::int32_t d = 0; d < 5; ++d) {
        for (std::int32_t y = cy - 4 + d; y <= cy + 4 - d; ++y) {
          for (std::int32_t x = cx - 4 + d; x <= cx + 4 - d; ++x) {
            if (x < 0 || y < 0 || x >= kSide || y >= kSide) continue;
            cells[std::size_t(y) * kSide + std::size_t(x)].level = static_cast<std::uint8_t>(d + 1);
          }
        }
      }
    }
    return ResolvedTerrainGrid::from_cells(kSide, kSide, std::move(cells));
  }();
  return grid;
}

const core::PathGrid& path_grid() {
  static const core::PathGrid grid = core::PathGrid::from_resolved_terrain_with_bridges(terrain(), nullptr);
  return grid;
}

const zone_map::ZoneGrid& zone_grid() {
  static const zone_map::ZoneGrid grid =
      *zone_map::ZoneGrid::build_with_native_map_context(path_grid(), terrain(), {}, std::nullopt, kEverywhere);
  return grid;
}

void BM_ZoneGridBuild(benchmark::State& state) {
  for (auto _ : state) {
    auto grid =
        zone_map::ZoneGrid::build_with_native_map_context(path_grid(), terrain(), {}, std::nullopt, kEverywhere);
    benchmark::DoNotOptimize(grid);
  }
}
BENCHMARK(BM_ZoneGridBuild)->Unit(benchmark::kMillisecond);

void BM_ZoneHierarchyBuild(benchmark::State& state) {
  const auto& topology = zone_grid().base_topology();
  for (auto _ : state) {
    auto hierarchy = zone_map::build_grid_hierarchy(topology, terrain(), {}, kSide, kSide, kEverywhere);
    benchmark::DoNotOptimize(hierarchy);
  }
}
BENCHMARK(BM_ZoneHierarchyBuild)->Unit(benchmark::kMillisecond);

// Pairs of level-0 zones of land cells far apart, chosen once.
const std::vector<std::pair<std::uint32_t, std::uint32_t>>& queries() {
  static const auto pairs = [] {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    const auto& cells = zone_grid().hierarchy().level(0).cell_zone_ids;
    Lcg rng{97};
    while (out.size() < kQueries) {
      const std::uint32_t a = cells[rng.next(static_cast<std::uint32_t>(cells.size()))];
      const std::uint32_t b = cells[rng.next(static_cast<std::uint32_t>(cells.size()))];
      if (a != 0 && b != 0) out.emplace_back(a, b);
    }
    return out;
  }();
  return pairs;
}

void run_prechecks(benchmark::State& state, bool fresh) {
  const auto& hierarchy = zone_grid().hierarchy();
  // An exclusion no route meets keeps the memo out of the way.
  zone_hierarchy::ZonePrecheckExclusions exclusions;
  if (fresh) exclusions.levels[0].insert({0x7FFFFFF0u, 0x7FFFFFF1u});
  std::size_t routed = 0;
  for (auto _ : state) {
    for (const auto& [a, b] : queries()) {
      const auto answer = zone_hierarchy::zone_precheck(hierarchy, a, b, rules::locomotor_type::MovementZone::Normal,
                                                        exclusions, nullptr, nullptr);
      routed += answer && answer->has_value() ? 1 : 0;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kQueries));
  state.counters["routed"] = static_cast<double>(routed) / static_cast<double>(state.iterations());
}

void BM_PrecheckFresh(benchmark::State& state) { run_prechecks(state, true); }
BENCHMARK(BM_PrecheckFresh)->Unit(benchmark::kMicrosecond);

void BM_PrecheckMemo(benchmark::State& state) { run_prechecks(state, false); }
BENCHMARK(BM_PrecheckMemo)->Unit(benchmark::kMicrosecond);

}  // namespace
