/*
 * Runs the random map generator from its water layout up to whole maps that are written out and
 * read back. The fixtures share an invented theater: WaterWorld drives the water steps alone and
 * is changed in place through ctx(), while Generator performs complete runs and stays unchanged.
 * One rule runs through the tests: the same seed and options must give the same cells and leave
 * the same generator state. Draws are therefore compared even where a step does nothing.
 */
#include "map/rmg/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "map/map_export.h"
#include "map/rmg/grid.h"
#include "map/rmg/lake.h"
#include "map/rmg/river.h"
#include "map/rmg/rng.h"
#include "map/rmg/settings.h"
#include "map/rmg/shore.h"
#include "map/rmg/tile_blocks.h"
#include "map/rmg/water.h"
#include "map/rmg/x87.h"
#include "map_file_test_writer.h"
#include "util/retail_trig.h"

namespace {

namespace driver = map::rmg::driver;
namespace pipeline = map::rmg::pipeline;
namespace wc = map::rmg::water_context;
using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::options::RmgOptions;
using map::rmg::rng::RmgRng;
using map::rmg::tile_blocks::TheaterTileBlocks;
using map::rmg::tile_blocks::TileBlock;
using map::rmg::tile_blocks::TileBlockCell;
using map::rmg::zones::LocalRect;

// These bases have to stay apart, because count_tiles tells the tile sets from one another by
// number. Shore pieces are numbered upward from 200, so there must be no more than 100 of them
// before green begins at 300.
constexpr std::int32_t kWater = 100;
constexpr std::int32_t kShore = 200;
constexpr std::int32_t kGreen = 300;

// A small invented theater: flat one-cell shore pieces and ground sets.
map::rmg::tiles::TileIds test_tiles() {
  map::rmg::tiles::TileIds t;
  t.clear = 0;
  t.water_base = kWater;
  t.shore = kShore;
  t.green = kGreen;
  t.green_lat = 310;
  t.rough = 320;
  t.rough_lat = 330;
  t.sand = 340;
  t.sand_lat = 350;
  t.ramp_base = 400;
  t.ramp_smooth = 420;
  t.pave = 500;
  t.paved_roads = 520;
  t.paved_road_ends = 540;
  return t;
}

// Shore pieces alone get a block. Being 1 x 1, a piece covers just the cell it is placed on.
TheaterTileBlocks test_blocks() {
  TheaterTileBlocks blocks;
  for (std::int32_t p = 0; p < map::rmg::shore::kShorePieces; ++p)
    blocks.insert(kShore + p, TileBlock{{TileBlockCell{}}, 1, 1});
  return blocks;
}

driver::ResolvedTheaterInputs test_theater() {
  driver::ResolvedTheaterInputs in;
  in.tiles = test_tiles();
  in.wheel_impassable[2] = true;  // water
  in.wheel_impassable[3] = true;  // rock
  in.cliff_back = 2;
  // Rivers need this table; NoTrigTableNoRiver shows that none is carved without it.
  in.trig = &util::retail_trig::TrigTable::embedded();
  return in;
}

// Two building types with different footprints: CAOILD covers 2 x 2 cells, CAMISC a single one.
driver::GenerationObjects test_objects() {
  return driver::GenerationObjects::tech_only({{"CAOILD", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}}, {"CAMISC", {{0, 0}}}},
                                              false);
}

// The size stays at its default, which the tests below see as 70 x 70. Types 0 to 2 are water maps
// in which land is grown; types 3 and 4 start as land.
RmgOptions options_for(std::int32_t map_type, std::int32_t seed) {
  RmgOptions o;
  o.map_type = map_type;
  o.seed = seed;
  o.num_players = 2;
  o.water_amount = 0;
  o.vegetation = 20;
  return o;
}

// Holds what a run reads besides the options. Tests that need other settings change them before
// calling run, which is const and so can be repeated for comparison.
struct Generator {
  map::rmg::settings::RmgSettings settings;
  driver::ResolvedTheaterInputs theater = test_theater();
  TheaterTileBlocks blocks = test_blocks();
  driver::GenerationObjects objects = test_objects();

  driver::GeneratedMapRun run(const RmgOptions& o, const driver::GenerationObserver& observer = {}) const {
    auto result = driver::generate_map_observed(o, settings, theater, blocks, objects, observer);
    EXPECT_TRUE(result.has_value()) << result.error().message();
    return std::move(*result);
  }
};

// The exported text stands for the whole map in comparisons: if two texts match, so do the cells,
// objects and header written into them.
std::string map_text(const driver::GeneratedMapRun& run) {
  return map::map_export::multiplayer_map_text(run.map().map, "Random", 2, 2, nullptr, nullptr);
}

// Counts map cells whose tile lies from first up to, but not including, first + count. A cell at
// 0xFFFF is not counted as clear tile 0.
std::size_t count_tiles(const RmgGrid& grid, std::int32_t mw, std::int32_t mh, std::uint32_t first,
                        std::uint32_t count) {
  std::size_t n = 0;
  wc::for_each_cell(mw, mh, [&](std::int32_t x, std::int32_t y) {
    if (const auto* c = grid.get(x, y); c != nullptr && c->tile >= first && c->tile < first + count) ++n;
  });
  return n;
}

// --- the water layout ---

TEST(RmgWater, LandTargetAndPartitionArithmetic) {
  using map::rmg::water::land_target;
  using util::native_x87::X87Chop53;
  // The last argument is reached exactly at amount 100, while amount 0 gives the second argument
  // to within rounding. Amount 50 must lie strictly between them.
  EXPECT_EQ(map::rmg::x87::store_f64(land_target(100, 0.5, 0.45)), 0.45);
  EXPECT_EQ(map::rmg::x87::store_f64(land_target(100, 0.2, 0.15)), 0.15);
  const double at0 = map::rmg::x87::store_f64(land_target(0, 0.5, 0.45));
  const double at50 = map::rmg::x87::store_f64(land_target(50, 0.5, 0.45));
  EXPECT_NEAR(at0, 0.5, 1e-15);
  EXPECT_GT(at0, at50);
  EXPECT_GT(at50, 0.45);

  // Every part lies in the rectangle and keeps four cells of water.
  const LocalRect rect{2, 5, 120, 90};
  for (std::int32_t n : {3, 4, 5, 7, 9}) {
    RmgRng rng = RmgRng::seeded(77);
    const auto parts = map::rmg::water::partition_grid(rng, n, rect);
    ASSERT_EQ(static_cast<std::int32_t>(parts.size()), n);
    for (const auto& p : parts) {
      EXPECT_GE(p.x, rect.x + 2) << n;
      EXPECT_GE(p.y, rect.y + 2) << n;
      EXPECT_LE(p.x + p.width, rect.x + rect.width) << n;
      EXPECT_LE(p.y + p.height, rect.y + rect.height) << n;
    }
  }
  // Three islands: two lines of two parts, one random line shortened to a
  // single part staggered by half a part. Across, parts are 60 x 45 less
  // four; down, 60 x 45 as well for this rectangle.
  std::set<std::vector<std::pair<std::int32_t, std::int32_t>>> layouts;
  // The set keeps distinct layouts, so the 39 seeds between them must produce the four expected
  // ones and no fifth.
  for (std::uint32_t seed = 1; seed < 40; ++seed) {
    RmgRng rng = RmgRng::seeded(seed);
    const auto parts = map::rmg::water::partition_grid(rng, 3, rect);
    std::vector<std::pair<std::int32_t, std::int32_t>> origins;
    for (const auto& p : parts) {
      // Half of 120 is 60 and half of 90 is 45. Less four cells of water, that leaves 56 x 41.
      EXPECT_EQ(std::pair(p.width, p.height), std::pair(56, 41));
      origins.emplace_back(p.x, p.y);
    }
    layouts.insert(origins);
  }
  // The first part starts at 2 + 2 = 4 and 5 + 2 = 7, the second one pitch further, at 64 and 52.
  // A part alone in its line is moved by half a pitch: 4 + 30 = 34 across, and 7 + 22 = 29 down,
  // as 45 / 2 is cut to 22.
  const std::set<std::vector<std::pair<std::int32_t, std::int32_t>>> expected = {
      {{34, 7}, {4, 52}, {64, 52}},  // across, the first line short
      {{4, 7}, {64, 7}, {34, 52}},   // across, the second line short
      {{4, 29}, {64, 7}, {64, 52}},  // down, the first line short
      {{4, 7}, {4, 52}, {64, 29}},   // down, the second line short
  };
  EXPECT_EQ(layouts, expected);
}

// Runs the water steps without the rest of the pipeline, on a 70 x 70 playfield inside a 74 x 82
// map.
struct WaterWorld {
  RmgGrid grid{70, 70};
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  map::rmg::tiles::TileIds tiles = test_tiles();
  TheaterTileBlocks blocks = test_blocks();
  RmgRng rng;
  map::rmg::x87::Gaussian gaussian;

  explicit WaterWorld(std::uint32_t seed) : rng(RmgRng::seeded(seed)) {}
  // Refers to the members, so the WaterWorld must outlive it, and a second context goes on with
  // the same generator instead of starting over.
  wc::WaterContext ctx() {
    return {grid, scratch, tiles, blocks, rng, gaussian, &util::retail_trig::TrigTable::embedded(), 74, 82};
  }
  wc::WaterInput input(std::int32_t map_type, std::int32_t amount) const {
    return {map_type, amount, 2, {2, 5, 70, 70}, false};
  }
  void run(std::int32_t map_type, std::int32_t amount) {
    auto c = ctx();
    map::rmg::water::run(c, input(map_type, amount));
  }
};

TEST(RmgWater, LandMapsStayClearWithoutWater) {
  for (std::int32_t type : {3, 4}) {
    WaterWorld w(5);
    const RmgRng before = w.rng;
    w.run(type, 0);
    EXPECT_EQ(w.rng, before);  // no draws
    // The run sets the whole map to tile 0. The isometric layout has (2 * 74 - 1) * 82 = 12054
    // cells.
    EXPECT_EQ(count_tiles(w.grid, 74, 82, 0, 1), 12054u);
  }
}

TEST(RmgRiver, BoundedDeviatesStayInTheirWindow) {
  map::rmg::x87::Gaussian g;
  RmgRng rng = RmgRng::seeded(17);
  for (int i = 0; i < 200; ++i) {
    // The mean is 1.0 and the spread 0.5, so many raw deviates fall outside 0.8 to 1.1 and must
    // not be returned as they are.
    const double v = map::rmg::river::bounded_gaussian(g, rng, 1.0, 0.5, 0.8, 1.1);
    ASSERT_GE(v, 0.8);
    ASSERT_LE(v, 1.1);
  }
  // A window the deviates can hardly reach is centred instead.
  for (int i = 0; i < 50; ++i) {
    // This window begins ten spreads from the mean. Redrawing until a deviate fits would
    // practically not end, so a fallback has to take over.
    const double v = map::rmg::river::bounded_gaussian(g, rng, 0.0, 1.0, 10.0, 12.0);
    ASSERT_GE(v, 10.0);
    ASSERT_LE(v, 12.0);
  }
}

TEST(RmgRiver, NoTrigTableNoRiver) {
  WaterWorld w(3);
  auto ctx = w.ctx();
  // The missing table must be noticed before the first draw, because the generator is expected to
  // be unchanged.
  ctx.trig_table = nullptr;
  map::rmg::lake::WaterBudget budget;
  const RmgRng before = w.rng;
  EXPECT_FALSE(map::rmg::river::carve(ctx, w.input(3, 50), budget, {}, 0));
  EXPECT_EQ(w.rng, before);
}

TEST(RmgRiver, LandMapsGetARiverAboveTwentyAndALake) {
  // Twenty: the lake attempts alone.
  {
    WaterWorld w(11);
    WaterWorld lake_only(11);
    w.run(3, 20);
    auto ctx = lake_only.ctx();
    const auto input = lake_only.input(3, 20);
    // Repeats by hand what the run does at amount 20: set the map to clear, then try up to ten
    // lakes and stop at the first success. Equal generators at the end show that no river attempt
    // used any draws.
    wc::for_each_cell(74, 82, [&](std::int32_t x, std::int32_t y) {
      if (auto* c = lake_only.grid.get_mut(x, y)) c->tile = 0;
    });
    map::rmg::lake::WaterBudget budget;
    for (int i = 0; i < 10; ++i)
      if (map::rmg::lake::grow_lake(ctx, input, budget, {})) break;
    EXPECT_EQ(w.grid.cells(), lake_only.grid.cells());
    EXPECT_EQ(w.rng, lake_only.rng);
  }
  // Above twenty a river is tried; over a few seeds some is kept, lying in
  // the map and with shores, and every run repeats exactly.
  std::int32_t rivers = 0;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    WaterWorld w(seed);
    auto ctx = w.ctx();
    const auto [used, next_id] = map::rmg::lake::seed_water_carved(ctx, w.input(4, 60));
    // Region ids are given out from 1 and the result is the next free one. A river and a lake
    // together make it 3.
    EXPECT_GE(next_id, 1);
    EXPECT_LE(next_id, 3);
    std::size_t river_cells = 0;
    wc::for_each_cell(74, 82, [&](std::int32_t x, std::int32_t y) {
      // Region 1 is the first id handed out, so its cells are the ones counted as river.
      if (w.grid.contains(x, y) && w.scratch.get(x, y).region == 1) ++river_cells;
    });
    if (used > 0 && river_cells > 0) ++rivers;
    WaterWorld again(seed);
    // The repeat needs its own world and context, as the first one has moved its generator on and
    // marked its scratch.
    auto ctx2 = again.ctx();
    EXPECT_EQ(map::rmg::lake::seed_water_carved(ctx2, again.input(4, 60)), std::pair(used, next_id));
    EXPECT_EQ(again.grid.cells(), w.grid.cells());
    EXPECT_EQ(again.rng, w.rng);
  }
  EXPECT_GT(rivers, 0);
}

TEST(RmgWater, WaterMapsGrowLandWithShoresAndGreenMargins) {
  for (std::int32_t type : {0, 1, 2}) {
    WaterWorld w(1234);
    w.run(type, 30);
    const std::size_t land = count_tiles(w.grid, 74, 82, 0, 1);
    const std::size_t water = count_tiles(w.grid, 74, 82, kWater, 1);
    const std::size_t shores = count_tiles(w.grid, 74, 82, kShore, map::rmg::shore::kShorePieces);
    const std::size_t green = count_tiles(w.grid, 74, 82, kGreen, 1);
    EXPECT_GT(land, 500u) << type;
    EXPECT_GT(water, 2000u) << type;
    EXPECT_GT(shores, 0u) << type;
    EXPECT_GT(green, 0u) << type;
    // No one-cell pond survives, and the scratch marks are reset.
    wc::for_each_cell(74, 82, [&](std::int32_t x, std::int32_t y) {
      const auto* c = w.grid.get(x, y);
      // A water cell is lone when its four neighbours are in the map and clear, either 0 or
      // 0xFFFF. A neighbour off the map clears the flag, so water at the edge is not judged.
      if (c == nullptr || c->tile != kWater) return;
      bool lone = true;
      for (auto [dx, dy] : {std::pair{0, -1}, {1, 0}, {0, 1}, {-1, 0}}) {
        const auto* n = w.grid.get(x + dx, y + dy);
        if (n == nullptr || (n->tile != 0 && n->tile != 0xFFFF)) lone = false;
      }
      EXPECT_FALSE(lone) << x << "," << y;
    });
    // -1 means unset in both fields. An id left over from the land growth would look like a real
    // region to the next step that reads the scratch.
    for (const auto& cell : w.scratch.cells) {
      ASSERT_EQ(cell.region, -1);
      ASSERT_EQ(cell.start_owner, -1);
    }
    WaterWorld again(1234);
    again.run(type, 30);
    EXPECT_EQ(again.grid.cells(), w.grid.cells()) << type;
    EXPECT_EQ(again.rng, w.rng) << type;
  }
}

// --- the driver and the pipeline ---

TEST(RmgDriver, CandidateSeedsFollowTheMapArea) {
  RmgOptions o = options_for(1, 100);
  // Without a fair start option there is nothing to search for, and the one candidate is the seed
  // itself.
  EXPECT_EQ(driver::candidate_seeds(o), (std::vector<std::uint16_t>{100}));
  o.tilm_fair = true;
  // Candidates lie 7919 apart and are taken modulo 65536: 100 + 7919 = 8019, and from 60000 the
  // next is 67919 - 65536 = 2383. The given seed comes first.
  EXPECT_EQ(driver::candidate_seeds(o), (std::vector<std::uint16_t>{100, 8019, 15938, 23857, 31776, 39695}));
  o.seed = 60000;
  EXPECT_EQ(driver::candidate_seeds(o)[1], 2383);
  EXPECT_EQ(driver::candidate_seeds(o)[2], 10302);
  o.tilm_fair = false;
  o.extras.set(map::rmg::extras::Extra::BaseRoom, 1);  // base room alone still searches
  EXPECT_EQ(driver::candidate_seeds(o).size(), 6u);
  // BaseRoom is switched off again so that SeaAccess has to turn the search on by itself.
  o.extras.set(map::rmg::extras::Extra::BaseRoom, 0);
  o.extras.set(map::rmg::extras::Extra::SeaAccess, 1);
  // Size indices 5 and 6 are 250 and 350 cells.
  for (auto [width, height, n] : {std::tuple{0, 0, 6u}, std::tuple{5, 5, 4u}, std::tuple{5, 6, 2u}}) {
    // Larger maps get fewer candidates: six at the default size, four at 250 x 250 and two at 250
    // x 350.
    o.width = width;
    o.height = height;
    EXPECT_EQ(driver::candidate_seeds(o).size(), n) << width << "," << height;
  }
}

TEST(RmgDriver, SelectionTakesTheFirstAcceptableElseTheFirstBest) {
  map::rmg::fairness::FairnessReport poor;  // no starts: not fair, scores low
  poor.missing_starts = 2;
  map::rmg::fairness::FairnessReport better = poor;
  better.missing_starts = 1;
  // None of these reports is fair, so the score decides. Of the two equal better ones the earlier
  // wins, index 1; a tie between poor ones keeps index 0, the original seed.
  EXPECT_EQ(driver::select_candidate(std::vector{poor, better, better}), 1u);
  EXPECT_EQ(driver::select_candidate(std::vector{poor, poor}), 0u);
  EXPECT_DEATH(driver::select_candidate({}), "Fair Starts includes the original seed");
}

TEST(RmgDriver, StagesComeInOrderWithTheMarkersFromStageSix) {
  const Generator g;
  for (std::int32_t type : {1, 3}) {
    std::vector<std::uint8_t> stages;
    std::vector<std::size_t> marker_counts;
    const auto run = g.run(options_for(type, 321), [&](const driver::GenerationPointView& view) {
      stages.push_back(view.point());
      marker_counts.push_back(view.markers.size());
      EXPECT_EQ(view.width, 70);
    });
    // Point 255 is reported once before stage 0, then the stages follow without a gap.
    std::vector<std::uint8_t> expected = {255};
    for (std::uint8_t s = 0; s <= pipeline::kLastStage; ++s) expected.push_back(s);
    EXPECT_EQ(stages, expected) << type;
    // 255 has to be excluded by name: it is above 6 as a number but comes first in time, when
    // there are no markers yet.
    for (std::size_t i = 0; i < stages.size(); ++i)
      EXPECT_EQ(marker_counts[i], stages[i] < 6 || stages[i] == 255 ? 0u : run.map().markers.size()) << type;
  }
}

TEST(RmgDriver, AGeneratedMapIsTheSameEveryRunAndReadsBack) {
  const Generator g;
  for (std::int32_t type : {0, 1, 2, 3, 4}) {
    const RmgOptions o = options_for(type, 4242);
    const auto run = g.run(o);
    const auto again = g.run(o);
    const std::string text = map_text(run);
    EXPECT_EQ(map_text(again), text) << type;
    EXPECT_EQ(again.continuation, run.continuation) << type;
    EXPECT_EQ(again.map().trace, run.map().trace) << type;

    const auto& generated = run.map();
    // Two players were asked for, so a start that finds no place has to be counted as missing and
    // not just dropped.
    EXPECT_EQ(generated.markers.size() + generated.missing_starts, 2u) << type;
    ASSERT_TRUE(generated.fairness.has_value());
    EXPECT_EQ(generated.fairness->missing_starts, static_cast<std::int64_t>(generated.missing_starts));

    // The text is parsed like a map file and compared part by part, which catches anything the
    // export drops or the reader changes.
    auto back = map::map_file::MapFile::from_bytes(map_file_test::bytes(text));
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(back->header, generated.map.header) << type;
    EXPECT_EQ(back->cells, generated.map.cells) << type;
    // The overlays come back in the reader's order.
    auto sorted = [](auto entries) {
      // Sorting both sides by x and then y removes the difference in order. It relies on one entry
      // per cell, because std::sort does not keep the order of equal keys.
      std::sort(entries.begin(), entries.end(),
                [](const auto& a, const auto& b) { return std::tie(a.x, a.y) < std::tie(b.x, b.y); });
      return entries;
    };
    EXPECT_EQ(sorted(back->overlay_entries), sorted(generated.map.overlay_entries)) << type;
    EXPECT_FALSE(generated.map.overlay_entries.empty()) << type;  // ore at least
    EXPECT_EQ(back->terrain_objects, generated.map.terrain_objects) << type;
    EXPECT_EQ(back->waypoints, generated.map.waypoints) << type;
    EXPECT_EQ(back->entities.size(), generated.map.entities.size()) << type;
    EXPECT_EQ(back->waypoints.size(), generated.markers.size()) << type;
    EXPECT_EQ(back->header.local_size, (std::array<std::int32_t, 4>{2, 5, 70, 70}));
    // The parsed map's ini comes from the exported text. With the generated ini put back, the
    // second export starts from the same input as the first and has to give the same text.
    back->ini = generated.map.ini;
    EXPECT_EQ(map::map_export::multiplayer_map_text(*back, "Random", 2, 2, nullptr, nullptr), text) << type;

    // A different seed gives a different map.
    EXPECT_NE(map_text(g.run(options_for(type, 4243))), text) << type;
  }
}

TEST(RmgDriver, TownsGrowFromTheOwnCatalogAndTheirVariant) {
  Generator g;
  // A reference into g, so the houses and the civilian added below reach the settings that run
  // reads.
  map::rmg::urban_catalog::UrbanCatalog& catalog = g.settings.urban;
  for (const char* name : {"CAHSE01", "CAHSE02", "CALA01"})
    catalog.structures.push_back({name, std::vector<map::rmg::urban_catalog::Cell>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}});
  catalog.infantry = {{"CIV1", true}};
  RmgOptions towns = options_for(1, 9);
  towns.tilm_urban = true;
  towns.urban_presence = 100;
  towns.civilians = 1;
  const auto first = g.run(towns);
  std::size_t paved = 0;
  // 500 is the pave tile of the invented theater.
  for (const auto& cell : first.map().map.cells) paved += cell.tile_index == 500 ? 1 : 0;
  EXPECT_GT(paved, 100u);
  // Refers into first, which therefore has to live as long as the lookups below.
  const auto& objects = first.map().map.entities;
  const auto has = [&](std::string_view name) {
    return std::any_of(objects.begin(), objects.end(), [&](const auto& e) { return e.type_name == name; });
  };
  EXPECT_TRUE(has("CAHSE01") || has("CAHSE02") || has("CALA01"));
  EXPECT_TRUE(has("CIV1"));
  EXPECT_EQ(map_text(g.run(towns)), map_text(first));

  // Without presence no town grows; a town variant draws the towns anew.
  RmgOptions none = towns;
  none.urban_presence = 0;
  EXPECT_NE(map_text(g.run(none)), map_text(first));
  RmgOptions variant = towns;
  variant.extras.set(map::rmg::extras::Extra::TownVariant, 3);
  EXPECT_NE(map_text(g.run(variant)), map_text(first));
}

TEST(RmgDriver, LightingFollowsTimeMoodAndTheater) {
  Generator g;
  // The numbers tell where a value came from: the units digit is the time index, and the tens
  // digit differs from list to list.
  g.settings.level_light = {0, 1, 2};
  g.settings.temperate_ambient_light = {10, 11, 12};
  g.settings.snow_ambient_light = {20, 21, 22};
  // The outer index is the colour, red, green and blue in turn; the inner one is the time.
  g.settings.temperate_ambient_rgb = {{{30, 31, 32}, {40, 41, 42}, {50, 51, 52}}};
  g.settings.snow_ambient_rgb = {{{60, 61, 62}, {70, 71, 72}, {80, 81, 82}}};
  RmgOptions o = options_for(1, 7);
  o.time = 1;
  // Time 1 takes the second entry of each list: ambient 11, colours 31, 41 and 51, and level 1.
  EXPECT_EQ(g.run(o).map().lighting, (driver::Lighting{11, 31, 41, 51, 1}));
  o.theater = 2;  // every theater but 0 takes the snow lists
  EXPECT_EQ(g.run(o).map().lighting, (driver::Lighting{21, 61, 71, 81, 1}));
  o.extras.set(map::rmg::extras::Extra::Mood, 3);
  const auto& moon = g.settings.extras.moonlight;
  // The mood replaces ambient and colours, but the level still comes from level_light[1].
  EXPECT_EQ(g.run(o).map().lighting, (driver::Lighting{moon.ambient, moon.red, moon.green, moon.blue, 1}));
  // The mood has to be cleared first, since it would hide the shortened list.
  o.extras.set(map::rmg::extras::Extra::Mood, 0);
  // Green keeps one entry and has none at index 1. A single missing value drops the lighting as a
  // whole, with no mixing in of defaults.
  g.settings.snow_ambient_rgb[1].resize(1);
  EXPECT_EQ(g.run(o).map().lighting, std::nullopt);  // a list too short
  // Index 3 is past the three entries of the lists. The run still succeeds, and the map's ini is
  // left without a section.
  o.time = 3;
  const auto late = g.run(o);
  EXPECT_EQ(late.map().lighting, std::nullopt);
  EXPECT_EQ(late.map().map.ini.section_count(), 0u);
}

TEST(RmgDriver, DamageWoundsStructuresFromItsOwnGenerator) {
  const Generator g;
  RmgOptions o = options_for(1, 55);
  // Makes sure there are structures on the map to be damaged; the later assertion on plain depends
  // on it.
  o.tech_buildings = 100;
  const auto plain = g.run(o);
  o.damage = 100;
  const auto damaged = g.run(o);
  // The damage draws leave the map's own generator alone.
  EXPECT_EQ(damaged.continuation, plain.continuation);
  // Damage may change health but must not add or remove entities.
  ASSERT_EQ(damaged.map().map.entities.size(), plain.map().map.entities.size());
  ASSERT_FALSE(plain.map().map.entities.empty());
  std::size_t hit = 0;
  for (const auto& e : damaged.map().map.entities) {
    ASSERT_LE(e.health, 256);
    // 256 is full health, so a lower value marks a hit. The two bounds below then allow 34 alone.
    if (e.health < 256) {
      ++hit;
      EXPECT_GE(e.health, 34);
      EXPECT_LE(e.health, 34);  // 200 - 166 leaves 34 as the top of the draw
    }
  }
  EXPECT_GT(hit, 0u);
}

TEST(RmgDriver, FairStartsKeepACandidateAndRunTheSameOnThreads) {
  const Generator g;
  RmgOptions o = options_for(1, 1000);
  o.tilm_fair = true;
  std::vector<std::uint8_t> stages;
  // The callback fills a plain vector without a lock, so it relies on the observer being called
  // from this thread.
  const auto run = g.run(o, [&](const driver::GenerationPointView& view) { stages.push_back(view.point()); });
  // Point 255 and stages 0 to 17 make 19 reports. Six reporting candidates would give 114.
  EXPECT_EQ(stages.size(), 19u);  // only candidate 0 reports, on this thread
  // The threaded search keeps what a search on this thread would.
  RmgOptions normal = o;
  // generate_once is called directly below, so the options are normalised here before the
  // candidate seeds are taken from them.
  normal.normalize();
  std::vector<std::string> texts;
  std::vector<map::rmg::fairness::FairnessReport> reports;
  for (std::uint16_t s : driver::candidate_seeds(normal)) {
    RmgOptions one = normal;
    one.seed = s;
    // The candidates run one after another and their reports are kept in seed order, because
    // select_candidate returns an index that is then used on texts.
    auto result = driver::generate_once(one, g.settings, g.theater, g.blocks, g.objects, {});
    ASSERT_TRUE(result.has_value());
    texts.push_back(map_text(*result));
    reports.push_back(*result->map().fairness);
  }
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(map_text(run), texts[driver::select_candidate(reports)]);
  // A second search guards against a choice that depends on which thread finishes first.
  EXPECT_EQ(map_text(g.run(o)), map_text(run));
  const auto snapshot_view = [&] {
    std::optional<driver::GenerationSnapshot> snap;
    g.run(options_for(1, 1000), [&](const driver::GenerationPointView& view) {
      // The snapshot is taken inside the callback and kept after the run, when the view handed in
      // by reference is no longer at hand.
      if (view.point() == pipeline::kLastStage) snap = view.snapshot();
    });
    return snap;
  }();
  ASSERT_TRUE(snapshot_view.has_value());
  EXPECT_EQ(snapshot_view->map.header.local_size, (std::array<std::int32_t, 4>{2, 5, 70, 70}));
  EXPECT_FALSE(snapshot_view->map.cells.empty());
}

}  // namespace
