/*
 * Tests the town pass from its single rules up to a full run: planning, the growth queue, border
 * trimming, street starts and ends, and the placing of buildings and civilians. The Town fixture
 * owns the grid, the generator and the catalog, and its context hands them to the function under
 * test, so a test shapes map and catalog first and then reads the result from the same object.
 * Many checks copy the generator beforehand and replay the expected draws on the copy, because an
 * extra or missing draw would shift what is generated after it.
 */
#include "map/rmg/urban_areas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "map/rmg/fairness.h"
#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/tile_blocks.h"
#include "map/rmg/tiles.h"
#include "map/rmg/trees.h"
#include "map/rmg/x87.h"

namespace {

namespace urban = map::rmg::urban_areas;
using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::rng::RmgRng;
using map::rmg::tile_blocks::TheaterTileBlocks;
using map::rmg::tile_blocks::TileBlock;
using map::rmg::tile_blocks::TileBlockCell;
using map::rmg::urban_catalog::UrbanCatalog;
using map::rmg::urban_catalog::UrbanStructure;
using map::rmg::urban_records::UrbanParams;
using urban::Cell;

// The bases stand at least 20 apart and the fixture fills 16 pieces per set, so a tile number
// belongs to one set only.
constexpr std::int32_t kPave = 500;
constexpr std::int32_t kMiscPave = 560;
constexpr std::int32_t kRoads = 520;
constexpr std::int32_t kEnds = 540;
constexpr std::int32_t kMedians = 600;

// A 70 x 70 map of clear ground with one-cell road, median and pavement
// pieces.
struct Town {
  RmgGrid grid{70, 70};
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  map::rmg::tiles::TileIds tiles;
  TheaterTileBlocks blocks;
  RmgRng rng = RmgRng::seeded(321);
  map::rmg::x87::Gaussian gaussian;
  // No cell counts as rock in these tests.
  map::rmg::trees::RecalcRock rock{std::vector<bool>(grid.side() * grid.side(), false), grid.side()};
  UrbanCatalog catalog;
  // Counts the picks handed out. Each pick returns the next number, which makes catalog choices
  // predictable and lets a test check how many were made.
  std::uint32_t picks = 0;
  std::vector<map::rmg::urban_records::UrbanObject> objects;
  map::rmg_construction_trace::RmgConstructionTrace trace;
  std::vector<map::rmg::tech_buildings::TechPlacement> terrain;
  // The 7 is the index the first announced object gets in the trace; later ones count up from it.
  map::rmg::urban_records::ObjectOutput out{objects, trace, terrain, 7};
  // Built from the members above, so it has to stay declared after them. The pick function
  // captures this, so a Town must not be copied or moved once built.
  urban::UrbanContext ctx{
      grid, scratch, tiles, blocks, rng, gaussian, {74, 2, 5, 70, 70}, rock, {catalog, [this] { return picks++; }}};

  Town() {
    tiles.pave = kPave;
    tiles.misc_pave = kMiscPave;
    tiles.paved_roads = kRoads;
    tiles.paved_road_ends = kEnds;
    tiles.medians = kMedians;
    for (std::int32_t t : {kRoads, kEnds, kMedians, kMiscPave})
      for (std::int32_t k = 0; k < 16; ++k) blocks.insert(t + k, TileBlock{{TileBlockCell{}}, 1, 1});
  }
  std::uint32_t tile(std::int32_t x, std::int32_t y) const { return grid.get(x, y)->tile; }
  void set(std::int32_t x, std::int32_t y, std::int32_t t) { grid.get_mut(x, y)->tile = static_cast<std::uint32_t>(t); }
  // The paved cells of the square that are in play, row by row.
  std::vector<Cell> pave_square(std::int32_t x0, std::int32_t y0, std::int32_t size) {
    // The numbers match those in ctx, so the square is clipped to the same playing area. The
    // result may hold fewer than size x size cells.
    const map::rmg::fairness::FairCtx fair{grid, scratch, tiles, 74, 2, 5, 70, 70};
    std::vector<Cell> core;
    for (std::int32_t y = y0; y < y0 + size; ++y)
      for (std::int32_t x = x0; x < x0 + size; ++x)
        if (fair.in_play(x, y)) {
          set(x, y, kPave);
          core.emplace_back(x, y);
        }
    return core;
  }
};

TEST(RmgUrbanAreas, HowManyTownsAreWanted) {
  struct Case {
    std::int64_t clear;
    std::int32_t mw, mh, percent;
    urban::AreaPlan plan;
  };
  // In these rows the attempts are 3 x areas + 9, as in 3 x 118 + 9 = 363. The last row has 240000
  // / 1700 = 141 areas, rounded down.
  const Case cases[] = {
      {0, 74, 82, 50, {1, 1000, 12}},            // A = 404, k = 1
      {40000, 74, 82, 100, {118, 1000, 363}},    // k = 48000 / 404
      {40000, 74, 82, 50, {58, 1000, 183}},      // 117 x 49 / 99 + 1
      {40000, 74, 82, 0, {1, 1000, 12}},         // the percentage counts from 1
      {200000, 504, 512, 100, {141, 453, 432}},  // A = 1700; X = 7191000 scales the buildings
  };
  for (const Case& c : cases) {
    const auto plan = urban::tilm_plan(c.clear, c.mw, c.mh, c.percent);
    EXPECT_EQ(plan.areas, c.plan.areas) << c.clear << " " << c.percent;
    EXPECT_EQ(plan.structure_scale, c.plan.structure_scale) << c.clear;
    EXPECT_EQ(plan.max_attempts, c.plan.max_attempts) << c.clear;
  }
  Town t;
  for (const auto& [level, areas] :
       std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {1, 3}, {2, 6}, {3, 9}}) {
    // Planned from the context, each presence level asks for three towns more while the attempts
    // stay at 9.
    const auto plan = urban::plan_areas(t.ctx, UrbanParams{0, 0, level, 74, 82, 157, 0});
    EXPECT_EQ(plan.areas, areas) << level;
    EXPECT_EQ(plan.max_attempts, 9);
  }
}

TEST(RmgUrbanAreas, TheGrowthQueueBreaksTiesTowardTheOlderAndTheLeft) {
  // Each entry carries its push index in x, so the result names entries by age. For keys 0, 1, 1,
  // 1 the last entry moves to the top once 0 is popped, equals its smaller child and stays there,
  // which gives 0, 3, 2, 1.
  const auto order = [](std::vector<std::uint32_t> keys) {
    urban::GrowthHeap heap;
    for (std::size_t i = 0; i < keys.size(); ++i) heap.push({keys[i], static_cast<std::int32_t>(i), 0});
    std::vector<std::int32_t> popped;
    while (!heap.empty()) popped.push_back(heap.pop().x);
    return popped;
  };
  // An equal new entry stays below its parent.
  EXPECT_EQ(order({1, 1}), (std::vector<std::int32_t>{0, 1}));
  // An equal right child loses to the left one.
  EXPECT_EQ(order({0, 2, 2, 3}), (std::vector<std::int32_t>{0, 1, 2, 3}));
  // An entry equal to its smaller child stops above it.
  EXPECT_EQ(order({0, 1, 1, 1}), (std::vector<std::int32_t>{0, 3, 2, 1}));
  EXPECT_EQ(order({5, 3, 9, 1, 4}), (std::vector<std::int32_t>{3, 1, 4, 0, 2}));
}

TEST(RmgUrbanAreas, TheBorderTrimTakesOneEntryPerForeignNeighbour) {
  Town t;
  t.pave_square(60, 60, 5);
  // Only interior cells: nothing is removed.
  std::vector<Cell> inner = {{61, 61}, {62, 62}, {63, 63}};
  urban::trim_border(t.grid, kPave, inner);
  EXPECT_EQ(inner, (std::vector<Cell>{{61, 61}, {62, 62}, {63, 63}}));
  // A left-edge cell first: its three outside neighbours take it and the two after it.
  std::vector<Cell> core = {{60, 62}, {62, 62}, {61, 61}, {63, 63}};
  // The neighbours at x 59 in rows 61 to 63 are foreign. Each removes whatever entry now stands in
  // the current place, so the first removal takes the edge cell and the next two take the cells
  // that slid into its position.
  urban::trim_border(t.grid, kPave, core);
  EXPECT_EQ(core, (std::vector<Cell>{{63, 63}}));
  // A corner last: it alone goes.
  std::vector<Cell> corner = {{62, 62}, {64, 64}};
  // The corner has five foreign neighbours, but after the first removal no entry follows for the
  // others to take.
  urban::trim_border(t.grid, kPave, corner);
  EXPECT_EQ(corner, (std::vector<Cell>{{62, 62}}));
}

TEST(RmgUrbanAreas, StreetEndsAndStarts) {
  Town t;
  const urban::Box box{50, 50, 20, 20};
  // A run of seven cells or more draws once and ends 0 to 3 cells early.
  RmgRng expected = t.rng;
  const std::int32_t r = expected.uniform(0, 3);
  const Cell end = urban::road_end(t.ctx, 52, 60, box, 2);
  EXPECT_EQ(t.rng, expected);
  // Both arms come to 70 - r, so the street ends at x 70, 69, 68 or 67.
  const Cell want = r == 0 ? Cell{70, 60} : Cell{71 - (r + 1), 60};
  EXPECT_EQ(end, want);
  // A short run draws nothing.
  const RmgRng before = t.rng;
  // Direction 2 runs toward larger x and 4 toward larger y. From 52 to the box edge at 54 is too
  // short for a draw.
  EXPECT_EQ(urban::road_end(t.ctx, 52, 52, {50, 50, 4, 4}, 2), (Cell{54, 52}));
  EXPECT_EQ(urban::road_end(t.ctx, 52, 52, {50, 50, 4, 4}, 4), (Cell{52, 54}));
  EXPECT_EQ(t.rng, before);

  // No pavement met inside the box: no start, and no draw.
  EXPECT_EQ(urban::road_start(t.ctx, 50, 60, box, 2), (Cell{0, 0}));
  EXPECT_EQ(urban::road_start(t.ctx, 70, 60, box, 2), (Cell{0, 0}));
  EXPECT_EQ(t.rng, before);
  // Met at x 55: the start is pulled back n of the five cells before it.
  t.set(55, 60, kPave);
  RmgRng pull = t.rng;
  const std::int32_t n = pull.uniform(0, 5);
  EXPECT_EQ(urban::road_start(t.ctx, 50, 60, box, 2), (Cell{55 - n, 60}));
  // A strip that meets water stops the pull.
  t.set(54, 63, 100);
  // The first step back is already blocked, so the start stays at 55 whatever was drawn, yet the
  // draw is spent.
  RmgRng once = t.rng;
  (void)once.uniform(0, 5);
  EXPECT_EQ(urban::road_start(t.ctx, 50, 60, box, 2), (Cell{55, 60}));
  EXPECT_EQ(t.rng, once);
}

TEST(RmgUrbanAreas, AStreetAheadIsThreeRowsOfRoadOverGround) {
  struct Case {
    const char* what;
    std::int32_t fourth_row;
    std::int32_t middle;
    bool ahead;
  };
  // The median set ends after 14 pieces: kMedians + 13 passes as street and kMedians + 14 does
  // not. Road in the fourth row rules the place out even though the three rows above it are right.
  const Case cases[] = {
      {"road over clear ground", 0xFFFF, kRoads, true},
      {"road and medians over pavement", kPave + 15, kMedians + 13, true},
      {"road over misc pavement", kMiscPave + 13, kRoads + 1, true},
      {"road over road", kRoads, kRoads, false},
      {"a road end in the street", 0, kEnds, false},
      {"a median past the set", 0, kMedians + 14, false},
  };
  for (const Case& c : cases) {
    Town t;
    for (std::int32_t y = 60; y < 63; ++y)
      for (std::int32_t x = 60; x < 63; ++x) t.set(x, y, kRoads);
    t.set(61, 61, c.middle);
    for (std::int32_t x = 60; x < 63; ++x) t.set(x, 63, c.fourth_row);
    EXPECT_EQ(urban::road_ahead(t.ctx, 60, 60), c.ahead) << c.what;
  }
  Town t;
  EXPECT_FALSE(urban::road_ahead(t.ctx, 0, 0));  // corners off the map
}

TEST(RmgUrbanAreas, BuildingsNeedTwoCandidatesAndAFoot) {
  const UrbanParams params{0, 0, 1, 74, 82, 157, 0};
  {
    // One structure: no loop, nothing announced; the count is still drawn
    // (a core under 50 cells seeks no plazas).
    Town t;
    const auto core = t.pave_square(55, 55, 7);
    t.catalog.structures = {{"CAONE", std::vector<map::rmg::urban_catalog::Cell>{{0, 0}}}};
    // With a full 49 cells the draw is from 2 to 4; the copy repeats it to show that nothing else
    // was drawn.
    RmgRng expected = t.rng;
    (void)expected.uniform(static_cast<std::int32_t>(core.size()) / 20, static_cast<std::int32_t>(core.size()) / 10);
    urban::furnish(t.ctx, params, 1000, core, t.out);
    EXPECT_TRUE(t.trace.entries.empty());
    EXPECT_EQ(t.rng, expected);
  }
  {
    // An absent foot announces nothing; an empty one stands on its first cell.
    Town t;
    const auto core = t.pave_square(55, 55, 10);
    t.catalog.structures = {{"CAGONE", std::nullopt}, {"CAFLAT", std::vector<map::rmg::urban_catalog::Cell>{}}};
    urban::furnish(t.ctx, params, 1000, core, t.out);
    // Without this an empty result would pass the loop below unnoticed.
    ASSERT_FALSE(t.objects.empty());
    ASSERT_EQ(t.trace.entries.size(), t.objects.size());
    for (std::size_t i = 0; i < t.objects.size(); ++i) {
      EXPECT_EQ(t.objects[i].name, "CAFLAT");
      EXPECT_EQ(t.trace.entries[i].entity_index, 7 + i);
      EXPECT_EQ(t.trace.entries[i].ordinal, i);
      EXPECT_EQ(t.trace.entries[i].source, 2);
      ASSERT_TRUE(t.trace.entries[i].cell.has_value());
      EXPECT_EQ(t.trace.entries[i].cell->first, static_cast<std::uint16_t>(t.objects[i].x));
    }
  }
  {
    // Fewer than twenty cells: the drawn count halves to none.
    Town t;
    // At most 16 cells: the draw runs from 16 / 20 = 0 to 16 / 10 = 1, and half of either is 0.
    const auto core = t.pave_square(60, 60, 4);
    t.catalog.structures = {{"CAA", std::vector<map::rmg::urban_catalog::Cell>{}},
                            {"CAB", std::vector<map::rmg::urban_catalog::Cell>{}}};
    urban::furnish(t.ctx, params, 1000, core, t.out);
    EXPECT_TRUE(t.objects.empty());
  }
}

TEST(RmgUrbanAreas, LateCatalogEntriesStandOnceAndTheFirstEighteenRepeat) {
  Town t;
  const auto core = t.pave_square(45, 45, 50);
  // The playing area may cut the square, and the repeats checked below need a core large enough
  // for many buildings.
  ASSERT_GT(core.size(), 1500u);
  for (std::int32_t k = 0; k < 19; ++k)
    t.catalog.structures.push_back({"CAS" + std::to_string(k), std::vector<map::rmg::urban_catalog::Cell>{{0, 0}}});
  urban::furnish(t.ctx, UrbanParams{0, 0, 1, 74, 82, 157, 0}, 1000, core, t.out);
  std::map<std::string, std::int32_t> counts;
  for (const auto& o : t.objects) ++counts[o.name];
  // CAS18 is the nineteenth entry, the first that may stand only once. A missing name would count
  // as 0 here and fail.
  EXPECT_EQ(counts["CAS18"], 1);
  EXPECT_TRUE(std::any_of(counts.begin(), counts.end(), [](const auto& e) { return e.second > 1; }));
  // Each building occupies its cell; no two share one.
  for (const auto& o : t.objects) EXPECT_EQ(t.grid.get(o.x, o.y)->occupied, 1);
  std::set<std::pair<std::int16_t, std::int16_t>> cells;
  for (const auto& o : t.objects) cells.emplace(o.x, o.y);
  EXPECT_EQ(cells.size(), t.objects.size());
}

TEST(RmgUrbanAreas, CiviliansOfUnknownTypesSpendTheirDrawsButNeverStand) {
  const UrbanParams params{0, 0, 1, 74, 82, 157, 1};
  Town t;
  const auto core = t.pave_square(55, 55, 10);
  t.catalog.infantry = {{"CIVGONE", false}};
  urban::furnish(t.ctx, params, 1000, core, t.out);
  EXPECT_TRUE(t.trace.entries.empty());
  EXPECT_TRUE(t.objects.empty());
  EXPECT_EQ(t.picks % 2, 0u);  // every attempt fails, so 2n of them
  // Two to ten picks mean one to five civilians wanted, the same upper bound as for the known
  // types below.
  EXPECT_GE(t.picks, 2u);
  EXPECT_LE(t.picks, 10u);

  Town k;
  const auto cells = k.pave_square(55, 55, 10);
  k.catalog.infantry = {{"CIV1", true}};
  k.catalog.vehicles = {{"TRUCKA", true}};
  urban::furnish(k.ctx, params, 1000, cells, k.out);
  ASSERT_FALSE(k.objects.empty());
  EXPECT_LE(k.objects.size(), 5u);
  for (const auto& o : k.objects) {
    EXPECT_EQ(o.kind, o.name == "CIV1" ? map::entities::EntityCategory::Infantry : map::entities::EntityCategory::Unit);
    EXPECT_EQ(o.facing % 32, 0);
  }
}

TEST(RmgUrbanAreas, TownsGrowOnClearGroundTheSameEveryRun) {
  const auto grow = [](std::int32_t level) {
    // On the heap, because the context holds a pointer to the Town and would dangle if the object
    // moved on return.
    auto t = std::make_unique<Town>();
    t->catalog.structures = {{"CAA", std::vector<map::rmg::urban_catalog::Cell>{{0, 0}, {1, 0}}},
                             {"CAB", std::vector<map::rmg::urban_catalog::Cell>{{0, 0}}}};
    urban::run(t->ctx, UrbanParams{0, 0, level, 74, 82, 157, 0}, t->out);
    return t;
  };
  // Presence 0: nothing grows and nothing is drawn.
  const auto none = grow(0);
  // The seed is the fixture's own, so equality means an untouched generator.
  EXPECT_EQ(none->rng, RmgRng::seeded(321));
  const auto a = grow(1);
  const auto b = grow(1);
  EXPECT_EQ(a->grid.cells(), b->grid.cells());
  EXPECT_EQ(a->objects, b->objects);
  EXPECT_EQ(a->trace, b->trace);
  std::size_t paved = 0;
  std::size_t roads = 0;
  // Positions outside the diamond have no cell and are skipped.
  for (std::int32_t y = 0; y < 157; ++y)
    for (std::int32_t x = 0; x < 157; ++x)
      if (const auto* cell = a->grid.get(x, y)) {
        paved += cell->tile == kPave ? 1 : 0;
        roads += urban::in_set(cell->tile, kRoads, 15) || urban::in_set(cell->tile, kEnds, 4) ? 1 : 0;
        // A claimed cell is a town's core; nothing else claims here.
        if (a->scratch.get(x, y).in_start_area != 0) {
          EXPECT_NE(cell->tile, map::rmg::grid::kNoTile);
        }
      }
  // Guards against the comparisons above passing on two equally empty runs.
  EXPECT_GT(paved, 100u);
  EXPECT_GT(roads, 0u);
  EXPECT_FALSE(a->objects.empty());
}

}  // namespace
