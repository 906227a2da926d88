// The map stores the world holds: sized to the map by the match builder,
// carried by clone and the presentation copy, folded into the state hash.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame_match_support.h"
#include "sim/terrain/overlay_grid.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "sim/world/world_hash_map_stores.h"
#include "util/state_hasher.h"
#include "util/synced.h"

namespace {

using sim::world::Simulation;
using sim::world::map_stores::MapStores;

// Exercises the world's map stores without a map file where it can: most tests construct a bare
// world, size its stores to a small grid, edit cells in place and then read them back through the
// world's accessors or compare state hashes. Sizing has to come before any edit, because a newly
// constructed world has no overlay or smudge grid to write into. One test goes through the match
// builder instead, and one feeds a hand-built grid straight to the hash function to pin its byte
// layout.
Simulation sized_world(std::uint16_t width, std::uint16_t height) {
  Simulation world = Simulation::construct({});
  sim::world::map_stores::size_to_map(*world.map_stores, width, height, 0, 0);
  return world;
}

// The two grids are absent, so their accessors return null and callers must check, while terrain
// objects, waves and tunnels exist from the start and are merely empty.
TEST(WorldMapStores, AConstructedWorldHasNoMapGrids) {
  const Simulation world = Simulation::construct({});
  EXPECT_EQ(world.overlay_grid(), nullptr);
  EXPECT_EQ(world.smudge_grid(), nullptr);
  EXPECT_TRUE(world.terrain_objects().objects->empty());
  EXPECT_TRUE(world.waves().waves.empty());
  EXPECT_TRUE(world.map_stores->onyx_tunnels.networks.empty());
}

TEST(WorldMapStores, TheMatchBuilderSizesTheStoresToTheMap) {
  frame_match::Match match;
  const Simulation& world = match.world;
  // 144 cells. The braces make the product a std::size_t, the type the size() calls below return.
  const std::size_t cells = std::size_t{12} * 12;
  // An ASSERT, since the lines after it dereference the pointer and a null must end the test here.
  ASSERT_NE(world.overlay_grid(), nullptr);
  EXPECT_EQ(world.overlay_grid()->width, 12);
  EXPECT_EQ(world.overlay_grid()->height, 12);
  EXPECT_EQ(world.overlay_grid()->cells.size(), cells);
  EXPECT_EQ(world.overlay_grid()->retained_neighbor_counts.size(), cells);
  EXPECT_FALSE(sim::overlay_grid::check_grid(*world.overlay_grid()));
  ASSERT_NE(world.smudge_grid(), nullptr);
  EXPECT_EQ(world.smudge_grid()->cells.size(), cells);
  EXPECT_FALSE(sim::smudge_grid::check_grid(*world.smudge_grid()));
  EXPECT_EQ(world.terrain_objects().cell_grid.size(), cells);
  const auto& ore = world.map_stores->ore_growth_state;
  EXPECT_EQ(ore.total_cells, cells);
  EXPECT_EQ(ore.map_width, 12);
  EXPECT_EQ(ore.map_height, 12);
  // Without a map header the native size is the grid's.
  EXPECT_EQ(ore.native_rect, (sim::ore_growth::Cell{12, 12}));
  EXPECT_FALSE(sim::ore_growth::check_state(ore));
}

// In this 4 x 3 grid a cell's index is y * 4 + x, so the entry at (1, 2) lands in cell 9. Bounds
// must be checked per axis: (4, 0) would give index 4, which is the valid cell (0, 1), while (0,
// 3) would give 12, one past the last.
TEST(WorldMapStores, MapOverlaysAreLaidIntoTheGrid) {
  Simulation world = sized_world(4, 3);
  const std::vector<map::packed_overlay::OverlayEntry> entries = {
      {.x = 1, .y = 2, .overlay = 7, .data = 5},
      {.x = 3, .y = 0, .overlay = 0xFF, .data = 9},
      // Outside the grid: left alone.
      {.x = 4, .y = 0, .overlay = 1, .data = 1},
      {.x = 0, .y = 3, .overlay = 1, .data = 1},
  };
  sim::world::map_stores::lay_map_overlays(*world.map_stores, entries);
  const auto& grid = *world.overlay_grid();
  EXPECT_EQ(grid.cells[2 * 4 + 1].overlay_id, std::optional<std::uint8_t>(7));
  EXPECT_EQ(grid.cells[2 * 4 + 1].overlay_data, 5);
  // An overlay byte of 0xFF means no overlay, so the id stays empty, yet the entry's data byte is
  // still stored. An empty cell can therefore hold non-zero data.
  EXPECT_EQ(grid.cells[3].overlay_id, std::nullopt);
  EXPECT_EQ(grid.cells[3].overlay_data, 9);
  // Counting the whole grid catches an out-of-range entry that was wrapped into some other cell,
  // which the two lookups above would miss.
  std::size_t occupied = 0;
  for (const auto& cell : grid.cells) occupied += cell.overlay_id.has_value();
  EXPECT_EQ(occupied, 1u);

  // A world without a grid takes nothing.
  Simulation bare = Simulation::construct({});
  sim::world::map_stores::lay_map_overlays(*bare.map_stores, entries);
  EXPECT_EQ(bare.overlay_grid(), nullptr);
}

// Changes of each store: each changes the state hash, and a clone carries it
// (equal hash, independent stores).
TEST(WorldMapStores, EachStoreIsHashedAndCarriedByTheCopies) {
  // `change` edits one store of a fresh clone; `name` only labels a failure.
  struct Case {
    std::string name;
    std::function<void(MapStores&)> change;
  };
  using sim::intern::InternedId;
  // The cell indices stay below the 12 cells of the 4 x 3 world. Dropping the smudge grid is a
  // case of its own: the hash has to tell a missing grid from an empty one.
  const std::vector<Case> cases = {
      {"an overlay", [](MapStores& s) { s.overlay_grid->cells.write(5).overlay_id = 3; }},
      {"an overlay's data", [](MapStores& s) { s.overlay_grid->cells.write(5).overlay_data = 0x10; }},
      {"a wall owner", [](MapStores& s) { s.overlay_grid->cells.write(5).wall_owner = InternedId{2}; }},
      {"a wall neighbour count", [](MapStores& s) { s.overlay_grid->retained_neighbor_counts.write(1) = 2; }},
      {"a smudge", [](MapStores& s) { s.smudge_grid->cells.write(7).type_id = 1; }},
      {"a smudge object",
       [](MapStores& s) { s.smudge_grid->objects.write().emplace(9, sim::smudge_grid::SmudgeObject{}); }},
      {"no smudge grid", [](MapStores& s) { s.smudge_grid.reset(); }},
      {"a wave", [](MapStores& s) { s.waves.waves[4].id = 4; }},
      {"a wave link", [](MapStores& s) { s.active_wave_links.emplace(1, 4); }},
      {"ore growth on", [](MapStores& s) { s.ore_growth_config.grows = true; }},
      {"a tiberium class", [](MapStores& s) { s.ore_growth_state.native_tiberium.classes.emplace_back(); }},
      {"a terrain object",
       [](MapStores& s) { s.terrain_objects.objects.write().emplace(6, sim::terrain_object::TerrainObjectState{}); }},
      {"a spawning cell",
       [](MapStores& s) {
         s.terrain_objects.tiberium_spawning_cells.insert({1, 1});
       }},
  };
  const Simulation base = sized_world(4, 3);
  const std::uint64_t base_hash = base.state_hash();
  for (const Case& c : cases) {
    // A new clone per case keeps the changes from adding up, so a differing hash can only come
    // from this case's edit.
    Simulation world = base.clone();
    EXPECT_EQ(world.state_hash(), base_hash) << c.name;
    c.change(*world.map_stores);
    EXPECT_NE(world.state_hash(), base_hash) << c.name;
    const Simulation copy = world.clone();
    // A clone that dropped the edited store would fall back to a different hash here.
    EXPECT_EQ(copy.state_hash(), world.state_hash()) << c.name;
    // The source is hashed again after the clone was edited, which would expose storage still
    // shared between the two.
    EXPECT_EQ(base.state_hash(), base_hash) << c.name << ": the clone shares nothing with its source";
  }
}

// Two worlds that differ only in this field hash alike, so comparing state hashes cannot reveal a
// difference in it.
TEST(WorldMapStores, TheRubbleUnderAnOverlayIsNotHashed) {
  Simulation world = sized_world(4, 3);
  const std::uint64_t before = world.state_hash();
  world.map_stores->overlay_grid->cells.write(2).rubble_building_type = sim::intern::InternedId{4};
  EXPECT_EQ(world.state_hash(), before);
}

// The expected stream is written by hand and only the final hashes are compared, so a change of
// field order, width or presence flag in the overlay fold fails here.
TEST(WorldMapStores, TheOverlayGridFoldsEightBytesACellThenTheNeighbourCounts) {
  sim::overlay_grid::OverlayGrid grid;
  grid.width = 3;
  grid.height = 2;
  std::vector<sim::overlay_grid::OverlayCell> cells(6);
  cells[1].overlay_id = 0xA7;
  cells[1].overlay_data = 0x5C;
  // Four different bytes make the byte order visible: low byte first gives 04 03 02 81.
  cells[4].wall_owner = sim::intern::InternedId{0x81020304};
  // Id 0 and owner 0 are real values, which the presence flags must keep apart from an empty cell.
  cells[5].overlay_id = 0;
  cells[5].overlay_data = 0xFF;
  cells[5].wall_owner = sim::intern::InternedId{0};
  grid.cells = util::synced::ChunkedVec<sim::overlay_grid::OverlayCell>(cells);
  grid.retained_neighbor_counts = util::synced::ChunkedVec<std::uint8_t>(std::vector<std::uint8_t>{0, 3, 8, 1, 0, 2});

  util::state_hasher::StateHasher expected;
  expected.write_u8(1);
  expected.write_u16(3);
  expected.write_u16(2);
  expected.write_u64(6);
  // Each record is an overlay flag, the id, the data, an owner flag and four owner bytes: 8 bytes
  // for each of 6 cells, 48 in all.
  const std::vector<std::uint8_t> records = {
      0, 0,    0,    0, 0, 0, 0, 0,     // empty
      1, 0xA7, 0x5C, 0, 0, 0, 0, 0,     // overlay and data
      0, 0,    0,    0, 0, 0, 0, 0,     // empty
      0, 0,    0,    0, 0, 0, 0, 0,     // empty
      0, 0,    0,    1, 4, 3, 2, 0x81,  // wall owner, low byte first
      1, 0,    0xFF, 1, 0, 0, 0, 0,     // overlay 0 and owner 0 are present
  };
  expected.write(records);
  // The counts follow all the cell records as a section of their own, with a tag, a 1, their
  // number and then one byte per cell.
  util::state_hasher::write_tag(expected, "retained-wall-neighbor-counts-v1");
  expected.write_u8(1);
  expected.write_u64(6);
  expected.write(std::vector<std::uint8_t>{0, 3, 8, 1, 0, 2});

  util::state_hasher::StateHasher actual;
  sim::world::world_hash::hash_overlay_grid(actual, &grid);
  EXPECT_EQ(actual.finish(), expected.finish());
}

TEST(WorldMapStores, ThePresentationCopyShowsTheMapGrids) {
  Simulation world = sized_world(4, 3);
  world.map_stores->overlay_grid->cells.write(5).overlay_id = 3;
  world.map_stores->smudge_grid->cells.write(6).type_id = 2;
  // No earlier copy exists yet, so the second argument is empty.
  Simulation first = world.presentation_copy(std::nullopt, std::nullopt);
  ASSERT_NE(first.overlay_grid(), nullptr);
  EXPECT_EQ(first.overlay_grid()->cells[5].overlay_id, std::optional<std::uint8_t>(3));
  ASSERT_NE(first.smudge_grid(), nullptr);
  EXPECT_EQ(first.smudge_grid()->cells[6].type_id, std::optional<std::uint16_t>(2));
  // The next copy follows the live world, and the live world keeps its own.
  world.map_stores->overlay_grid->cells.write(5).overlay_id.reset();
  // The earlier copy is handed over by move and must not be read afterwards. It still held overlay
  // 3 in cell 5, so an empty cell here shows that the old content was replaced.
  const Simulation second = world.presentation_copy(std::nullopt, std::move(first));
  EXPECT_EQ(second.overlay_grid()->cells[5].overlay_id, std::nullopt);
  ASSERT_NE(world.overlay_grid(), nullptr);
  EXPECT_EQ(world.smudge_grid()->cells[6].type_id, std::optional<std::uint16_t>(2));
}

}  // namespace
