// Generating a random map end to end at the largest size, towns included:
// two players, and eight players with fair starts (the candidates run on
// threads).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "map/rmg/driver.h"
#include "map/rmg/settings.h"
#include "map/rmg/shore.h"
#include "map/rmg/tile_blocks.h"
#include "util/retail_trig.h"

namespace {

namespace driver = map::rmg::driver;
using map::rmg::tile_blocks::TheaterTileBlocks;
using map::rmg::tile_blocks::TileBlock;
using map::rmg::tile_blocks::TileBlockCell;

// An invented theater: one-cell shore, water and cliff pieces.
struct Theater {
  map::rmg::settings::RmgSettings settings;
  driver::ResolvedTheaterInputs inputs;
  TheaterTileBlocks blocks;
  // Each object is given with the cells it covers, as offsets: a 2 x 2 square for the first and a
  // single cell for the second.
  driver::GenerationObjects objects =
      driver::GenerationObjects::tech_only({{"CAOILD", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}}, {"CAMISC", {{0, 0}}}}, false);

  // Fills the tile indices, the blocks and the settings once; the benchmarks then only read them.
  Theater() {
    // Town buildings of two cells, and one kind of civilian.
    for (int k = 0; k < 20; ++k)
      settings.urban.structures.push_back(
          {"CAS" + std::to_string(k), std::vector<map::rmg::urban_catalog::Cell>{{0, 0}, {1, 0}}});
    settings.urban.infantry = {{"CIV1", true}};
    auto& t = inputs.tiles;
    // These indices are free choices, but the shore and cliff bases must agree with the block
    // numbers inserted further down.
    t.clear = 0;
    t.water_base = 100;
    t.shore = 200;
    t.green = 300;
    t.green_lat = 310;
    t.rough = 320;
    t.rough_lat = 330;
    t.sand = 340;
    t.sand_lat = 350;
    t.ramp_base = 400;
    t.ramp_smooth = 420;
    t.slope_set_pieces = 450;
    t.pave = 500;
    t.paved_roads = 520;
    t.paved_road_ends = 540;
    t.cliffs.cliff_set = 600;
    // Numbering starts at t.shore, so piece p is found at shore + p; changing one 200 means
    // changing the other.
    for (std::int32_t p = 0; p < map::rmg::shore::kShorePieces; ++p)
      blocks.insert(200 + p, TileBlock{{TileBlockCell{}}, 1, 1});
    // Cliff blocks take 600 to 639, counted from t.cliffs.cliff_set in the same way.
    for (std::int32_t p = 0; p < 40; ++p) blocks.insert(600 + p, TileBlock{{TileBlockCell{4, 0, 0}}, 1, 1});
    inputs.wheel_impassable[2] = true;
    inputs.wheel_impassable[3] = true;
    inputs.cliff_back = 2;
    // Only the address is stored, so the table must live as long as the inputs.
    inputs.trig = &util::retail_trig::TrigTable::embedded();
  }
};

// The theater and options are prepared before the timed loop, and the seed is fixed, so each
// iteration asks for the same map.
void generate(benchmark::State& state, std::int32_t players, bool fair) {
  const Theater theater;
  map::rmg::options::RmgOptions options;
  options.num_players = players;
  // The map type comes from the Arg value of the registration, 1 or 3.
  options.map_type = static_cast<std::int32_t>(state.range(0));
  options.width = 7;  // 500 cells
  options.height = 7;
  options.seed = 1234;
  options.tilm_fair = fair;
  options.vegetation = 30;
  options.tilm_urban = true;
  options.urban_presence = 100;
  options.civilians = 3;
  for (auto _ : state) {
    auto run = driver::generate_map(options, theater.settings, theater.inputs, theater.blocks, theater.objects);
    if (!run) state.SkipWithError("generation failed");
    benchmark::DoNotOptimize(run);
  }
}

void BM_RmgTwoPlayersLargest(benchmark::State& state) { generate(state, 2, false); }
void BM_RmgEightPlayersFairLargest(benchmark::State& state) { generate(state, 8, true); }

// Iterations(1) stops the library from repeating the run to gather time, so each reported time is
// that of a single generation.
BENCHMARK(BM_RmgTwoPlayersLargest)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RmgEightPlayersFairLargest)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
