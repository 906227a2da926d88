// The grid build of a generated map: 200 x 200 cell records over a 64-tile
// theater with LAT grounds and ramp tiles, one overlay in sixteen cells
// (high and low bridges among them), the LAT fix-ups and cliff-back on.
// No asset store, so tile metadata comes from the tile sets alone. The
// second case fills a Size 100 x 100 diamond (a 200 x 200 rectangle)
// through the variant selector and a draw source.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "map/map_file.h"
#include "map/resolved_terrain/grid_build.h"
#include "map/theater.h"
#include "map/tile_variant_selector.h"

namespace {

namespace gb = map::resolved_terrain::grid_build;

constexpr std::uint16_t kSide = 200;
constexpr std::uint16_t kTiles = 64;

map::theater::TheaterData make_theater() {
  map::theater::TheaterData theater;
  auto& sets = theater.tilesets;
  for (std::uint16_t t = 0; t < kTiles; ++t) {
    sets.file_names.push_back("tile" + std::to_string(t) + ".tem");
    sets.variant_file_names.push_back(t % 4 == 0 ? std::vector<std::string>{"tile.temb"} : std::vector<std::string>{});
  }
  sets.picture_names.assign(kTiles, std::nullopt);
  sets.tile_anims.assign(kTiles, std::nullopt);
  for (std::uint16_t s = 0; s < 8; ++s) {
    sets.bounds.push_back({static_cast<std::uint16_t>(s * 8), 8});
    sets.morphable.push_back(s % 2 == 0);
    sets.allow_tiberium.push_back(s % 3 == 0);
    sets.allow_burrowing.push_back(true);
  }
  auto& keys = theater.tile_keys;
  keys.clear = 0;
  keys.rough = 8;
  keys.rough_lat = 9;
  keys.sand = 24;
  keys.sand_lat = 25;
  keys.ramp_base = 40;
  keys.ramp_smooth = 52;
  return theater;
}

map::map_file::MapFile make_map() {
  map::map_file::MapFile map;
  map.header.width = kSide;
  map.header.height = kSide;
  std::uint32_t seed = 12345;
  for (std::uint16_t y = 0; y < kSide; ++y) {
    for (std::uint16_t x = 0; x < kSide; ++x) {
      seed = seed * 1103515245u + 12345u;
      const auto tile = static_cast<std::int32_t>((seed >> 16) % kTiles);
      const auto level = static_cast<std::uint8_t>((seed >> 8) % 5);
      map.cells.push_back({tile, x, y, 0, level, 0});
      map.cell_lookups.push_back({std::pair{x, y}, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
      if ((seed >> 4) % 16 == 0) {
        const std::uint8_t overlay = (seed >> 12) % 3 == 0 ? 24 : (seed >> 12) % 3 == 1 ? 74 : 2;
        map.overlay_entries.push_back({x, y, overlay, 0});
      }
    }
  }
  return map;
}

void BM_GridBuildFromRecords(benchmark::State& state) {
  const auto theater = make_theater();
  const auto map = make_map();
  const rules::terrain_rules::TerrainRules rules;
  for (auto _ : state) {
    auto grid = gb::build(map, &theater, nullptr, &rules, nullptr, true, 2);
    benchmark::DoNotOptimize(grid.cells.len());
  }
}
BENCHMARK(BM_GridBuildFromRecords)->Unit(benchmark::kMillisecond);

void BM_GridBuildFilledDiamond(benchmark::State& state) {
  const auto theater = make_theater();
  auto map = make_map();
  map.header.width = kSide / 2;
  map.header.height = kSide / 2;
  map.cell_lookups.clear();
  const rules::terrain_rules::TerrainRules rules;
  for (auto _ : state) {
    map::tile_variant_selector::TileVariantSelectorCache cache;
    std::uint32_t next = 1;
    auto selector = cache.begin_load([&] { return next = next * 1664525u + 1013904223u; });
    gb::GridBuildInputs inputs;
    inputs.theater = &theater;
    inputs.terrain_rules = &rules;
    inputs.lat = true;
    inputs.cliff_back = 2;
    inputs.selector = &selector;
    inputs.draw = [](std::int32_t low, std::int32_t) { return low; };
    auto grid = gb::build_with_variant_selector(map, inputs);
    benchmark::DoNotOptimize(grid.cells.len());
  }
}
BENCHMARK(BM_GridBuildFilledDiamond)->Unit(benchmark::kMillisecond);

}  // namespace
