// The engine-style cell lookups on a 200 x 200 grid: hits on the fast path,
// coordinates that fold through the cell numbering, misses that stamp the
// dummy (outside and inside a detached run), hot record reads and the
// canonical coordinate alone.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "map/cell_grid.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;

constexpr std::uint16_t kSide = 200;

const ResolvedTerrainGrid& grid() {
  static const ResolvedTerrainGrid g = [] {
    std::vector<ResolvedTerrainCell> cells(std::size_t{kSide} * kSide);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      cells[i].rx = static_cast<std::uint16_t>(i % kSide);
      cells[i].ry = static_cast<std::uint16_t>(i / kSide);
    }
    return ResolvedTerrainGrid::from_cells(kSide, kSide, std::move(cells));
  }();
  return g;
}

// Coordinates x0..x0+kSide-1 on every row: on the map (0), past the row end
// (300, folding into later rows) or left of it (-250, missing).
void lookups(benchmark::State& state, std::int16_t x0) {
  const ResolvedTerrainGrid& g = grid();
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (std::int16_t y = 0; y < kSide; ++y) {
      for (std::int16_t x = x0; x < x0 + kSide; ++x) {
        const auto identity = g.native_cell_identity(x, y);
        sum += identity.real_index().value_or(1);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_IdentityHits(benchmark::State& state) { lookups(state, 0); }
void BM_IdentityFolds(benchmark::State& state) { lookups(state, 300); }
void BM_IdentityMissesStamp(benchmark::State& state) { lookups(state, -250); }

void BM_IdentityMissesDetached(benchmark::State& state) {
  const auto run = grid().detach_cell_dummy();
  lookups(state, -250);
}

void BM_QueryHotFlags(benchmark::State& state) {
  const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(grid());
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (std::int16_t y = 0; y < kSide; ++y) {
      for (std::int16_t x = 0; x < kSide; ++x) sum += query.flags(query.lookup(x, y));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_CanonicalCoord(benchmark::State& state) {
  const map::cell_grid::CellGrid numbering(false);
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (std::int16_t y = -10; y < 502; ++y) {
      for (std::int16_t x = -10; x < 502; ++x) sum += numbering.canonical_coord(x, y).value_or(std::pair{1, 1}).first;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 512 * 512);
}

BENCHMARK(BM_IdentityHits);
BENCHMARK(BM_IdentityFolds);
BENCHMARK(BM_IdentityMissesStamp);
BENCHMARK(BM_IdentityMissesDetached);
BENCHMARK(BM_QueryHotFlags);
BENCHMARK(BM_CanonicalCoord);

}  // namespace
