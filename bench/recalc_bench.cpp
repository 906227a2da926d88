// A full-map cell attribute recalculation on a generated 200 x 200 grid:
// mixed land tiles with ramps, LAT grounds, walls, ore and bridge overlays
// and cliff-back on. The first pass changes the cells, later passes find
// them current (the steady state of a match). "us_per_cell" is seconds per
// million cells, that is microseconds per cell.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/recalc.h"
#include "rules/ini_parser.h"
#include "rules/overlay_types.h"

namespace {

namespace rc = map::resolved_terrain::recalc;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using map::tile_metadata::TileMetadata;
using rules::terrain_rules::LandType;

// Both the generator and the grid constructor use this side, so the map has 200 * 200 = 40,000
// cells.
constexpr std::uint16_t kSide = 200;
constexpr std::int32_t kTiles = 64;

// Cells are laid out row by row and the generator starts from a constant, so every run measures
// the same map.
ResolvedTerrainGrid make_grid() {
  std::vector<ResolvedTerrainCell> cells(std::size_t{kSide} * kSide);
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // The unsigned multiply wraps modulo 2^32. The low bits of such a generator repeat after short
    // periods, so the draws below shift them away first, which gives tiles 0 to 63 and levels 0 to
    // 5.
    seed = seed * 1103515245u + 12345u;
    cells[i].rx = static_cast<std::uint16_t>(i % kSide);
    cells[i].ry = static_cast<std::uint16_t>(i / kSide);
    cells[i].final_tile_index = static_cast<std::int32_t>((seed >> 16) % kTiles);
    cells[i].level = static_cast<std::uint8_t>((seed >> 8) % 6);
  }
  return ResolvedTerrainGrid::from_cells(kSide, kSide, std::move(cells));
}

void BM_FullMapRecalc(benchmark::State& state) {
  rules::terrain_rules::TerrainRules rules;
  std::vector<TileMetadata> tiles(kTiles);
  for (std::int32_t t = 0; t < kTiles; ++t) {
    TileMetadata& m = tiles[static_cast<std::size_t>(t)];
    // Remainder 10 is replaced by 0, so tiles 10, 22, 34, 46 and 58 share land 0 with tiles 0, 12
    // and so on.
    const auto land = static_cast<LandType>(t % 12 == 10 ? 0 : t % 12);  // no tunnels
    m.has_tmp_metadata = true;
    m.subtile_entry_valid = true;
    m.land_type = static_cast<std::uint8_t>(land);
    // Only multiples of 7 can be sloped: tile 7 gets 2, tile 14 gets 4, tile 21 gets 1, while
    // tiles 0 and 35 come out as 0 and stay flat.
    m.slope_type = static_cast<std::uint8_t>(t % 7 == 0 ? t % 5 : 0);
    m.speed_costs = rules.row(land).speed_costs;
    m.ground_blocked = rules.row(land).ground_blocked;
    m.build_blocked = !rules.row(land).buildable;
  }
  rc::ResidentRecalcInputs catalog;
  // An index outside the table is answered with an empty optional, not an error. The lambda holds
  // the tile table by reference, so the table has to outlive the catalog.
  catalog.metadata = [&](std::int32_t tile, std::uint8_t) -> util::Result<std::optional<TileMetadata>> {
    if (tile < 0 || tile >= kTiles) return std::optional<TileMetadata>{};
    return std::optional<TileMetadata>(tiles[static_cast<std::size_t>(tile)]);
  };
  catalog.permissions.assign(kTiles, {true, true});
  // Overlay 1 a wall, 2 ore, 24 a bridge.
  std::vector<std::string> names;
  // The position of a name is its overlay number, which is how the sections OV1, OV2 and OV24
  // below line up with the numbers in kOverlays.
  for (int i = 0; i < 30; ++i) names.push_back("OV" + std::to_string(i));
  const std::vector<rules::object_image::ObjectImageState> images(names.size());
  std::vector<rules::native_processing::processed_layers::OverlayTypeState> states;
  for (std::size_t i = 0; i < names.size(); ++i)
    states.push_back({names[i], 1, false, std::nullopt, images[i], std::nullopt});
  const auto overlay_rules = rules::ini_parser::IniFile::load_plain(
      "[OV1]\nWall=yes\nLand=Wall\n[OV2]\nTiberium=yes\nLand=Tiberium\nNoUseTileLandType=no\n"
      "[OV24]\nNoUseTileLandType=no\n");
  const auto overlays = rules::overlay_types::OverlayTypeRegistry::from_states(states, overlay_rules, rules);

  rc::LoadCellRecalcState recalc;
  recalc.catalog = &catalog;
  recalc.overlay_types = &overlays;
  recalc.terrain_rules = &rules;
  recalc.cliff_back_mode = 2;
  recalc.lat = map::lat::LatConfig{{{3, 40, {}, map::lat::LatEnableGuard::Always}}};
  recalc.slope_fixup = map::lat::SlopeFixupConfig{20, 30};

  ResolvedTerrainGrid grid = make_grid();
  const std::size_t cells = grid.cells.len();
  // Since 200 is a multiple of 8, i % 8 equals the column modulo 8, and overlays run in straight
  // columns. A pass handles 20,000 cells with -1, 5,000 walls, 10,000 ore and 5,000 bridges.
  static constexpr std::int32_t kOverlays[] = {-1, -1, -1, 1, 2, 24, -1, 2};
  for (auto _ : state) {
    for (std::size_t i = 0; i < cells; ++i) {
      auto outcome = rc::recalc_cell_attributes(grid, recalc, i, kOverlays[i % 8], 0, -1);
      benchmark::DoNotOptimize(outcome);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cells));
  // For example, 10 passes in 0.2 s store 0.4 million cells; the rate is 2 per second and its
  // inverse 0.5, so 0.5 microseconds a cell.
  state.counters["us_per_cell"] = benchmark::Counter(static_cast<double>(state.iterations() * cells) / 1e6,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FullMapRecalc)->Unit(benchmark::kMillisecond);

}  // namespace
