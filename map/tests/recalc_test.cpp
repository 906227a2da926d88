/*
 * Checks how recalculating a map cell derives its land, height, slope, bridge, tube, animation and
 * zone data from tile metadata and an overlay. Two fixtures supply the inputs: one answers
 * metadata lookups from an in-memory map, the other models the first load of a map and adds a host
 * that builds tubes and animations. Each holds a state that points back into the fixture, so tests
 * change the grid, tiles or state in place and then call recalc. Results are read from the grid
 * cell, the returned outcome and the grid's write counter. The remaining tests cover the no-op
 * check, the memo of clean cells and the order of the zone rules.
 */
#include "map/resolved_terrain/recalc.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "map/map_header.h"
#include "map/resolved_terrain/terrain_cells.h"
#include "overlay_types_test_support.h"
#include "rules/overlay_types.h"
#include "terrain_grid_test_support.h"

namespace {

namespace rc = map::resolved_terrain::recalc;
using map::tile_metadata::TileMetadata;
using rules::terrain_rules::LandType;
using rules::terrain_rules::NativeF32Bits;
using BD = map::resolved_terrain::bridge_layer::BridgeDirection;

// Overlay indices that match the [OV1], [OV2], [OV3] and [OV24] sections in Fixture. The text of
// section 24 has no bridge key, yet the bridge test expects an east-west deck from that index.
constexpr std::uint8_t kWall = 1, kOre = 2, kPlain = 3, kBridgeEw = 24;

// Gives each land row its own foot cost by adding the row number to the bits of 0.5, so row 3
// holds 0x3F000003. A comparison of speed costs therefore shows which row was copied. Only rows 0
// and 1 are buildable.
rules::terrain_rules::TerrainRules rules_table() {
  rules::terrain_rules::TerrainRules rules;
  for (std::size_t i = 0; i < rules.rows.size(); ++i) {
    rules.rows[i].speed_costs.foot = NativeF32Bits::from_bits(static_cast<std::uint32_t>(0x3F000000 + i));
    rules.rows[i].speed_costs.wheel = NativeF32Bits::from_bits(0x3F800000);  // 1.0
    rules.rows[i].buildable = i <= 1;
  }
  return rules;
}

// Builds valid metadata whose costs and block flags come from the same table the fixtures use, so
// expectations can compare against rules.row(). Heights 2 and 9 and tileset 1 are markers that
// reveal whether a recalculation copied them into the cell. A nonzero slope also makes the tile a
// ramp.
TileMetadata metadata(LandType land, std::uint8_t slope = 0) {
  const auto rules = rules_table();
  TileMetadata m;
  m.has_tmp_metadata = true;
  m.subtile_entry_valid = true;
  m.tileset_index = 1;
  m.land_type = static_cast<std::uint8_t>(land);
  m.slope_type = slope;
  m.has_ramp = slope != 0;
  m.template_height = 2;
  m.height_in_pixels = 9;
  m.speed_costs = rules.row(land).speed_costs;
  m.ground_blocked = rules.row(land).ground_blocked;
  m.build_blocked = !rules.row(land).buildable;
  return m;
}

// The state keeps pointers to sibling members and the metadata callback captures this, so a
// Fixture must stay where it was built and not be copied or moved. The member order matters too:
// overlays is built from rules, which must exist first.
struct Fixture {
  rules::terrain_rules::TerrainRules rules = rules_table();
  rules::overlay_types::OverlayTypeRegistry overlays = overlay_types_test::registry(
      30,
      "[OV1]\nWall=yes\nLand=Wall\n[OV2]\nTiberium=yes\nLand=Tiberium\nNoUseTileLandType=no\n"
      "[OV3]\nLand=Rough\nNoUseTileLandType=no\n[OV24]\nNoUseTileLandType=no\n",
      rules);
  std::map<std::int32_t, TileMetadata> tiles;  // tile 100 + n: what each test puts there
  rc::ResidentRecalcInputs catalog;
  rc::LoadCellRecalcState state;
  terrain_test::ResolvedTerrainGrid grid = terrain_test::row_major_grid(5, 5);

  Fixture() {
    for (std::int32_t t = 0; t < 10; ++t) tiles[t] = metadata(LandType::Clear);
    // Offers the three answers a lookup can give: an error for tile 66, an empty optional for a
    // number not in the map, and otherwise a copy of the entry. The map is read at each call, so a
    // test may change tiles after construction. The sub-tile argument is ignored.
    catalog.metadata = [this](std::int32_t tile, std::uint8_t) -> util::Result<std::optional<TileMetadata>> {
      if (tile == 66) return util::fail("refused tile 66");
      const auto found = tiles.find(tile);
      if (found == tiles.end()) return std::optional<TileMetadata>{};
      return std::optional<TileMetadata>(found->second);
    };
    catalog.permissions.assign(200, {true, true});
    // The first tube range begins at tile 50, the number the error test uses for its tunnel.
    catalog.tube_starts = {50, -1, -1, -1};
    catalog.wood_bridge_set_start = 120;
    state.catalog = &catalog;
    state.overlay_types = &overlays;
    state.terrain_rules = &rules;
    // Puts every cell on clear tile 0, so a test only has to set the cells it cares about. These
    // writes count as well, which is why tests compare the write counter with an earlier reading
    // and not with a fixed number.
    for (std::size_t i = 0; i < grid.cells.len(); ++i) grid.cells.at_mut(i).final_tile_index = 0;
  }
  // The coordinate must lie on the grid, because the lookup result is dereferenced without a
  // check.
  std::size_t at(std::uint16_t x, std::uint16_t y) const { return *grid.index(x, y); }
  const map::resolved_terrain::terrain_cell::ResolvedTerrainCell& cell(std::uint16_t x, std::uint16_t y) const {
    return grid.cells[at(x, y)];
  }
  // The defaults mean no overlay (-1) and keep the cell's present level (-1).
  auto recalc(std::uint16_t x, std::uint16_t y, std::int32_t overlay = -1, std::uint8_t data = 0,
              std::int32_t level = -1) {
    return rc::recalc_cell_attributes(grid, state, at(x, y), overlay, data, level);
  }
};

TEST(CellRecalcTest, ErrorsLeaveTheCellAsItWas) {
  Fixture f;
  f.tiles[50] = metadata(LandType::Tunnel);  // an automatic tube is needed
  f.grid.cells.at_mut(f.at(2, 2)).final_tile_index = 50;
  f.grid.cells.at_mut(f.at(3, 2)).final_tile_index = 66;
  f.grid.cells.at_mut(f.at(1, 1)).level = 2;
  // A copy, not a reference, taken once the setup writes are done; otherwise the later comparison
  // would see the cell compared with itself.
  const auto before = f.grid.cells[f.at(2, 2)];
  const std::uint64_t writes = f.grid.cells_writes();

  struct Case {
    std::size_t cell;
    std::int32_t overlay;
    std::int32_t level;
    std::string_view message;
  };
  // The grid has 25 cells, so index 99 is off it, and the registry is set up for 30 overlay types,
  // so 40 has no entry. The tube case also passes level 7, to show that a requested level is not
  // applied before the refusal.
  const Case cases[] = {
      {f.at(2, 2), 255, -1, "load Recalc received non-native overlay identity 255"},
      {f.at(2, 2), -2, -1, "load Recalc received non-native overlay identity -2"},
      {f.at(2, 2), 40, -1, "load Recalc could not resolve OverlayType index 40"},
      {99, -1, -1, "load Recalc cell index 99 is outside the live terrain grid"},
      {f.at(2, 2), -1, 7, rc::kRejectedTube},
      {f.at(3, 2), -1, -1, "refused tile 66"},
  };
  for (const Case& c : cases) {
    const auto result = rc::recalc_cell_attributes(f.grid, f.state, c.cell, c.overlay, 0, c.level);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error().message(), c.message);
  }
  EXPECT_EQ(f.grid.cells[f.at(2, 2)], before);
  // The counter covers the whole grid, so this also shows that cell (3, 2), whose tile lookup
  // failed, was not touched.
  EXPECT_EQ(f.grid.cells_writes(), writes);
  // Writing level 2 straight into cell (1, 1) does not widen the span, so a larger maximum here
  // could only come from a failed call.
  EXPECT_EQ(f.grid.level_span.max, 0);
  EXPECT_EQ(rc::LoadCellRecalcError::missing_resident_inputs().message(),
            "runtime Recalc has no resident bridge inputs");

  // A terrain animation of the tile's sub-tile is refused too.
  map::theater::TheaterData theater;
  theater.tilesets.file_names.assign(10, std::nullopt);
  theater.tilesets.tile_anims.assign(10, std::nullopt);
  theater.tilesets.tile_anims[4] = map::tileset::TileAnimAttachment{"FLAG", 0, 0, 0, 0};
  f.state.theater = &theater;
  f.grid.cells.at_mut(f.at(1, 2)).final_tile_index = 4;
  // This entry point takes no host that could build an animation or a tube, so a tile that needs
  // one is an error. The load tests below pass a host and get the object built.
  EXPECT_EQ(f.recalc(1, 2).error().message(), rc::kRejectedAnim);
}

TEST(CellRecalcTest, TileStatesAndOverlayLand) {
  Fixture f;
  f.tiles[5] = metadata(LandType::Road);
  f.tiles[6] = metadata(LandType::Road);
  f.tiles[6].subtile_entry_valid = false;
  auto& c = f.grid.cells;
  c.at_mut(f.at(1, 1)).final_tile_index = 5;
  c.at_mut(f.at(2, 1)).final_tile_index = 77;  // no metadata
  // An unusual height, so that the check below can tell a kept value from one that was reset or
  // copied from metadata.
  c.at_mut(f.at(2, 1)).height_in_pixels = -3;
  c.at_mut(f.at(3, 1)).final_tile_index = 6;  // sub-tile invalid
  // Nonzero on purpose: the invalid sub-tile path must bring it back to 0 along with setting the
  // tile index to 65535.
  c.at_mut(f.at(3, 1)).final_sub_tile = 2;

  ASSERT_TRUE(f.recalc(1, 1));
  EXPECT_EQ(f.cell(1, 1).land_type, 1);
  EXPECT_EQ(f.cell(1, 1).height_in_pixels, 9);
  EXPECT_EQ(f.cell(1, 1).tileset_index, 1);
  EXPECT_TRUE(f.cell(1, 1).accepts_smudge);

  // Without metadata the base becomes clear land, while the overlay still supplies the land on
  // top: base 0, land 7.
  const auto untiled = f.recalc(2, 1, kPlain);
  ASSERT_TRUE(untiled);
  EXPECT_EQ(f.cell(2, 1).final_tile_index, 65535);
  EXPECT_EQ(f.cell(2, 1).base_land_type, 0);
  EXPECT_EQ(f.cell(2, 1).land_type, 7);  // the overlay's own land
  EXPECT_EQ(f.cell(2, 1).height_in_pixels, -3);
  EXPECT_EQ(f.cell(2, 1).base_speed_costs, f.rules.row(LandType::Clear).speed_costs);

  ASSERT_TRUE(f.recalc(3, 1, kPlain));
  EXPECT_EQ(f.cell(3, 1).final_tile_index, 65535);
  EXPECT_EQ(f.cell(3, 1).final_sub_tile, 0);
  EXPECT_EQ(f.cell(3, 1).land_type, 0);  // no overlay land on an invalid sub-tile

  // Ore on a valid tile keeps its land on flat ground and is removed on a steep slope.
  c.at_mut(f.at(1, 2)).final_tile_index = 5;
  // The outcome carries the overlay as it stands after the recalculation. Ore with data 3 comes
  // back unchanged here; removal below is reported as index -1 with data 0.
  const auto flat = f.recalc(1, 2, kOre, 3);
  EXPECT_EQ(flat->overlay, (rc::FinalizedOverlayCell{kOre, 3}));
  EXPECT_EQ(f.cell(1, 2).land_type, 5);
  f.tiles[7] = metadata(LandType::Clear, 9);
  c.at_mut(f.at(2, 2)).final_tile_index = 7;
  EXPECT_EQ(f.recalc(2, 2, kOre, 3)->overlay, (rc::FinalizedOverlayCell{-1, 0}));
}

// A wall takes a short path that refreshes land and slope but leaves the base fields alone. The
// preset values 6, 4, 1 and 3 all differ from what tile 5 would supply (1, 2, 9 and 1), so copying
// the base by mistake would show.
TEST(CellRecalcTest, EarlyBranchWallKeepsTheBase) {
  Fixture f;
  f.tiles[5] = metadata(LandType::Road, 2);
  auto& cell = f.grid.cells.at_mut(f.at(2, 2));
  cell.final_tile_index = 5;
  cell.base_land_type = 6;
  cell.template_height = 4;
  cell.height_in_pixels = 1;
  cell.tileset_index = 3;
  // cell refers into the grid and changes with the recalculation, so the earlier values need a
  // copy.
  const auto before = cell;
  const auto outcome = f.recalc(2, 2, kWall, 9);
  ASSERT_TRUE(outcome);
  const auto& after = f.cell(2, 2);
  EXPECT_EQ(after.land_type, 4);
  EXPECT_EQ(after.slope_type, 2);
  EXPECT_EQ(after.canonical_ramp, map::resolved_terrain::terrain_cell::RampDirection::North);
  EXPECT_EQ(after.base_land_type, before.base_land_type);
  EXPECT_EQ(after.base_speed_costs, before.base_speed_costs);
  EXPECT_EQ(after.tileset_index, 3);
  EXPECT_EQ(after.template_height, 4);
  EXPECT_EQ(after.height_in_pixels, 1);
  EXPECT_EQ(outcome->zone_type, 2);
  EXPECT_TRUE(after.overlay_blocks && after.ground_walk_blocked);

  // Outside the playfield the zone is 7 even under the wall.
  f.state.playfield = map::playfield::PlayfieldBounds{};
  // Confirms that default bounds leave the cell outside; without this the zone 7 below would prove
  // nothing about the playfield rule.
  ASSERT_FALSE(f.state.playfield->contains_height_aware_packed({2, 2}, 0, 2));
  EXPECT_EQ(f.recalc(2, 2, kWall, 9)->zone_type, 7);
}

TEST(CellRecalcTest, BridgeLevelCliffBackAndLatNeighbours) {
  Fixture f;
  auto& g = f.grid;
  g.cells.at_mut(f.at(1, 1)).level = 2;
  // The deck lies four levels above the ground: level 2 gives deck level 6.
  ASSERT_TRUE(f.recalc(1, 1, kBridgeEw));
  EXPECT_EQ(f.cell(1, 1).bridge_layer, (map::resolved_terrain::bridge_layer::BridgeLayer{6, BD::EastWest}));
  EXPECT_EQ(f.cell(1, 1).bridge_deck_level, 6);
  EXPECT_TRUE(f.cell(1, 1).has_bridge_deck);

  // The span starts with a maximum of 4, so applying level 5 to a cell must raise it to 5 and
  // leave the minimum at 0.
  g.level_span = {0, 4};
  ASSERT_TRUE(f.recalc(0, 4, -1, 0, 5));
  EXPECT_EQ(f.cell(0, 4).level, 5);
  EXPECT_EQ(g.level_span, (map::resolved_terrain::terrain_cell::LevelSpan{0, 5}));
  // Level -1 asks to keep the level, so the cell stays at 0 and must not store -1.
  ASSERT_TRUE(f.recalc(0, 3, -1, 0, -1));
  EXPECT_EQ(f.cell(0, 3).level, 0);

  // Four levels below (x+2, y+2) is behind a cliff; three is not.
  f.state.cliff_back_mode = 2;
  g.cells.at_mut(f.at(1, 1)).level = 0;
  g.cells.at_mut(f.at(3, 3)).level = 4;
  ASSERT_TRUE(f.recalc(1, 1));
  EXPECT_EQ(f.cell(1, 1).land_type, 3);
  EXPECT_EQ(f.cell(1, 1).base_land_type, 3);
  // Lowering the far cell and recalculating returns the land from 3 to 0, so the cliff result is
  // worked out afresh each time and does not stick to the cell.
  g.cells.at_mut(f.at(3, 3)).level = 3;
  ASSERT_TRUE(f.recalc(1, 1));
  EXPECT_EQ(f.cell(1, 1).land_type, 0);
  // Only the cell at offset (1, -1) exists here, so that offset is enough by itself to find a
  // cliff. Absent cells count as no cliff.
  EXPECT_TRUE(rc::is_behind_cliff(0, 0, 0, [](std::int32_t x, std::int32_t y) -> std::optional<std::int8_t> {
    return x == 1 && y == -1 ? std::optional<std::int8_t>(4) : std::nullopt;
  }));
  // 127 is just three above 124. The sum 124 + 4 = 128 does not fit a signed byte and would wrap
  // to -128, making 127 look high enough, so the comparison has to be done in a wider type.
  EXPECT_FALSE(
      rc::is_behind_cliff(0, 0, 124, [](std::int32_t, std::int32_t) { return std::optional<std::int8_t>(127); }));

  // Probe mode rewrites nothing but the out-of-map reads stamp the dummy.
  f.state.cliff_back_mode = 1;
  g.cells.at_mut(f.at(4, 4)).level = 0;
  // A known starting stamp, so the next check proves that the recalculation itself moved it. The
  // stamp keeps the last off-map coordinate asked for, here offset (1, -1) from (4, 4), which is
  // (5, 3).
  g.stamp_dummy_cell_requested_coord(0, 0);
  ASSERT_TRUE(f.recalc(4, 4));
  EXPECT_EQ(g.dummy_cell_requested_coord(), (std::pair<std::int32_t, std::int32_t>{5, 3}));

  // A LAT neighbour off the map reads as tile 65535 (foreign) and stamps the dummy.
  f.state.cliff_back_mode = 0;
  // Tile 0 belongs to the ground set and its transition tiles start at 10. Just the neighbour at
  // (2, -1) is foreign, which adds 1 and selects tile 11. The cliff mode is back at 0 so that the
  // stamp checked below comes from this neighbour read.
  f.state.lat = map::lat::LatConfig{{{0, 10, {}, map::lat::LatEnableGuard::Always}}};
  ASSERT_TRUE(f.recalc(2, 0));
  EXPECT_EQ(f.cell(2, 0).final_tile_index, 10 + 1);
  EXPECT_EQ(g.dummy_cell_requested_coord(), (std::pair<std::int32_t, std::int32_t>{2, -1}));
}

TEST(CellRecalcTest, NoOpTestAndCleanMemo) {
  Fixture f;
  const std::size_t centre = f.at(2, 2);
  // The cell already has its tile index, but the values derived from it are not stored yet, so a
  // recalculation would change it.
  EXPECT_FALSE(rc::recalc_resident_cell_is_noop(f.grid, f.state, centre, -1, 0));  // never recalculated yet
  ASSERT_TRUE(f.recalc(2, 2));
  const std::uint64_t writes = f.grid.cells_writes();
  EXPECT_TRUE(rc::recalc_resident_cell_is_noop(f.grid, f.state, centre, -1, 0));
  EXPECT_FALSE(rc::recalc_resident_cell_is_noop(f.grid, f.state, centre, kWall, 0));
  EXPECT_FALSE(rc::recalc_resident_cell_is_noop(f.grid, f.state, f.at(0, 0), -1, 0));  // neighbours off the map
  // An overlay index that the recalculation would refuse answers false and raises no error, so the
  // check never reports such a cell as settled.
  EXPECT_FALSE(rc::recalc_resident_cell_is_noop(f.grid, f.state, centre, 255, 0));
  // The check works out the result without touching the grid, whichever answer it gives.
  EXPECT_EQ(f.grid.cells_writes(), writes);
  // A recalculation that changes nothing writes nothing.
  ASSERT_TRUE(f.recalc(2, 2));
  EXPECT_EQ(f.grid.cells_writes(), writes);
  // With no catalog the answer is true even for the wall that gave false above. f.state is moved
  // from here and must not be used in the rest of the test.
  auto no_catalog = std::move(f.state);
  no_catalog.catalog = nullptr;
  EXPECT_TRUE(rc::recalc_resident_cell_is_noop(f.grid, no_catalog, centre, kWall, 0));

  rc::TrackRecalcClean memo;
  const rc::TrackRecalcStamp stamp{std::nullopt, 7};
  // The first mark sizes the list to the given count of 4 and moves the epoch from 0 to 1. Default
  // entries carry epoch 0, so entries that were never marked cannot pass as clean.
  rc::mark_track_recalc_clean(memo, 4, stamp, 2, 5, 1);
  EXPECT_EQ(memo.epoch, 1u);
  EXPECT_EQ(memo.entries.size(), 4u);
  EXPECT_TRUE(memo.is_clean(stamp, 2, 5, 1));
  EXPECT_FALSE(memo.is_clean(stamp, 2, 5, 0));
  EXPECT_FALSE(memo.is_clean({std::nullopt, 8}, 2, 5, 1));
  rc::mark_track_recalc_clean(memo, 4, stamp, 6, 5, 1);  // same stamp: grows to the index
  EXPECT_EQ(memo.entries.size(), 7u);
  EXPECT_EQ(memo.epoch, 1u);
  // 40000 exceeds 32767, the largest value a 16-bit signed identity can hold. Storing it cut short
  // could match another overlay later, so the entry stays at its default.
  rc::mark_track_recalc_clean(memo, 4, stamp, 1, 40000, 1);  // no 16-bit identity: nothing
  EXPECT_EQ(memo.entries[1], rc::TrackRecalcCleanEntry{});

  // A new stamp advances the epoch, which at its maximum would wrap to 0, the value of unmarked
  // entries. It restarts at 1 instead and the list is wiped: entry 2 still held epoch 1 from the
  // first mark and would otherwise seem clean again.
  memo.epoch = UINT32_MAX;
  rc::mark_track_recalc_clean(memo, 4, {std::nullopt, 9}, 0, -1, 0);
  EXPECT_EQ(memo.epoch, 1u);
  EXPECT_EQ(memo.entries[2], rc::TrackRecalcCleanEntry{});
  EXPECT_EQ(memo.entries[0], (rc::TrackRecalcCleanEntry{1, -1, 0}));
  EXPECT_EQ(rc::TrackRecalcCleanEntry{}.debug(),
            "TrackRecalcCleanEntry { epoch: 0, overlay_identity: 0, overlay_state: 0 }");
}

TEST(CellRecalcTest, TheGridsMemoCoversItsCellsAndLosesTheStampOnAWrite) {
  Fixture f;
  const std::size_t centre = f.at(2, 2);
  ASSERT_TRUE(f.recalc(2, 2));
  auto& memo = f.grid.track_recalc_clean.memo;
  // Recalculating does not mark anything by itself; the caller has to record a clean cell.
  EXPECT_EQ(memo, rc::TrackRecalcClean{});
  const rc::TrackRecalcStamp stamp{std::nullopt, f.grid.cells_writes()};
  // The overload for a grid takes the list size from the grid's cell count, so one mark makes room
  // for all 25 cells.
  rc::mark_track_recalc_clean(f.grid, stamp, centre, -1, 0);
  EXPECT_EQ(memo.entries.size(), f.grid.cells.len());
  EXPECT_TRUE(memo.is_clean(stamp, centre, -1, 0));
  // A counted write changes the stamp: nothing is clean until the next mark.
  f.grid.cells.at_mut(f.at(1, 1)).level = 3;
  const rc::TrackRecalcStamp after{std::nullopt, f.grid.cells_writes()};
  ASSERT_NE(after, stamp);
  EXPECT_FALSE(memo.is_clean(after, centre, -1, 0));
  rc::mark_track_recalc_clean(f.grid, after, f.at(1, 1), -1, 0);
  // The new stamp starts epoch 2. The entry for the centre still holds epoch 1, so it turns stale
  // without being cleared.
  EXPECT_EQ(memo.epoch, 2u);
  EXPECT_FALSE(memo.is_clean(after, centre, -1, 0));
  EXPECT_TRUE(memo.is_clean(after, f.at(1, 1), -1, 0));
}

// The authored load: a theater of 60 tiles whose metadata is already in the
// load's cache, tunnels from tile 50, tile 4 animated on its sub-tile 0.
struct LoadFixture {
  rules::terrain_rules::TerrainRules rules = rules_table();
  rules::overlay_types::OverlayTypeRegistry overlays = overlay_types_test::registry(30, "", rules);
  map::theater::TheaterData theater;
  map::map_header::MapHeader header;
  terrain_test::ResolvedTerrainGrid grid = terrain_test::row_major_grid(12, 22);
  rc::LoadCellRecalcState state;

  // Stands in for the code that builds tubes and animations. It records what it was asked for;
  // create sets the flag returned with a tube id, and fail makes both calls return an error.
  struct Host final : rc::AuthoredLoadRecalcHost {
    std::vector<std::string> log;
    std::vector<map::resolved_terrain::terrain_cell::TerrainTileAnimation> anims;
    bool create = true;
    bool fail = false;
    util::Result<std::pair<std::int32_t, bool>> allocate_automatic_tube(std::uint16_t x, std::uint16_t y,
                                                                        std::uint8_t facing) override {
      // Logged before the failure check, so a refused request is recorded too. The id uses the log
      // size after this push, so the first tube gets 700 + 1 = 701.
      log.push_back(fmt::format("tube {},{} facing {}", x, y, facing));
      if (fail) return std::unexpected(util::Error("no tube here"));
      return std::pair<std::int32_t, bool>{700 + static_cast<std::int32_t>(log.size()), create};
    }
    util::Result<void> construct_terrain_attached_anim(
        const map::resolved_terrain::terrain_cell::TerrainTileAnimation& anim) override {
      // Checked before recording, so anims holds just the animations that were built.
      if (fail) return std::unexpected(util::Error("no animation here"));
      anims.push_back(anim);
      return {};
    }
  } host;

  LoadFixture() {
    theater.tilesets.file_names.assign(60, std::nullopt);
    theater.tilesets.tile_anims.assign(60, std::nullopt);
    theater.tilesets.tile_anims[4] = map::tileset::TileAnimAttachment{"FLAG", 1, 1, 0, 9};
    theater.tunnels = 50;
    header.width = 12;
    header.height = 22;
    header.local_size = {0, 0, 12, 22};
    // The state keeps the address of theater, so later changes to it are seen through the state,
    // and the fixture must not be moved.
    state = rc::for_authored_load(header, theater, nullptr, &rules, &overlays, false, 0, grid.cells.len(), {});
    for (std::int32_t t = 0; t < 60; ++t) {
      // Entries exist for sub-tile 0 alone, so a test that uses another sub-tile must add its own.
      // Tiles 50 to 53 are tunnels, in line with the theater's tunnel start of 50.
      state.tile_metadata_cache[map::tile_metadata::TileKey{static_cast<std::uint16_t>(t), 0, 0}.packed()] =
          metadata(t >= 50 && t < 54 ? LandType::Tunnel : LandType::Clear);
    }
    for (std::size_t i = 0; i < grid.cells.len(); ++i) grid.cells.at_mut(i).final_tile_index = 0;
  }
  std::size_t at(std::uint16_t x, std::uint16_t y) const { return *grid.index(x, y); }
  auto recalc(std::uint16_t x, std::uint16_t y) {
    return rc::recalc_authored_load_cell(grid, state, at(x, y), {}, host);
  }
};

TEST(AuthoredLoadRecalcTest, StateForTheLoad) {
  LoadFixture f;
  // One latch per cell, sized by the cell count given to for_authored_load, and none set at the
  // start.
  EXPECT_EQ(f.state.terrain_anim_latches, std::vector<bool>(f.grid.cells.len(), false));
  EXPECT_FALSE(f.state.lat);
  EXPECT_FALSE(f.state.slope_fixup);
  EXPECT_EQ(f.state.catalog, nullptr);
  EXPECT_EQ(f.state.theater, &f.theater);
  EXPECT_TRUE(f.state.playfield);
  f.theater.tile_keys.ramp_base = 30;
  // The LAT flag switches the LAT table and the slope fixup together. A ramp key the theater does
  // not set comes through as -1.
  const auto with_lat =
      rc::for_authored_load(f.header, f.theater, nullptr, &f.rules, &f.overlays, true, 2, 4, {100, 90});
  ASSERT_TRUE(with_lat.lat && with_lat.slope_fixup);
  EXPECT_EQ(with_lat.slope_fixup->ramp_base, 30);
  EXPECT_EQ(with_lat.slope_fixup->ramp_smooth, -1);
  EXPECT_EQ(with_lat.cliff_back_mode, 2);
  EXPECT_EQ(with_lat.pixel_bounds, (util::pixel_conversion::PixelConversionBounds{100, 90}));
}

TEST(AuthoredLoadRecalcTest, AutomaticTubes) {
  struct Case {
    std::uint16_t x, y;
    bool create;
    std::uint16_t native;  // 9 before: no tube yet
    std::optional<std::uint16_t> tube;
    std::size_t facts;
  };
  // A created tube at (3, 4) becomes fact 0 and the cell links to it. At (0, 0) the fact is still
  // stored, but the cell keeps its old native index 9 and no link. When the host reports nothing
  // created, the native index becomes 0xFFFF and no fact is added.
  const Case cases[] = {
      {3, 4, true, 0, 0, 1},
      {0, 0, true, 9, std::nullopt, 1},
      {3, 4, false, 0xFFFF, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    // A fresh fixture for each case, because the expected id 701 and fact index 0 hold only for
    // the first tube.
    LoadFixture f;
    f.host.create = c.create;
    f.grid.cells.at_mut(f.at(c.x, c.y)).final_tile_index = 52;
    ASSERT_EQ(f.grid.native_tube_indices.size(), f.grid.cells.len());
    // 9 is neither 0 nor 0xFFFF, so an index that was left alone can be told from both written
    // results.
    f.grid.native_tube_indices[f.at(c.x, c.y)] = {9};
    ASSERT_TRUE(f.recalc(c.x, c.y));
    EXPECT_EQ(f.host.log, (std::vector<std::string>{fmt::format("tube {},{} facing 6", c.x, c.y)}));
    ASSERT_EQ(f.grid.tube_facts.size(), c.facts);
    if (c.facts == 1) {
      EXPECT_EQ(f.grid.tube_facts[0], map::tube_facts::TubeFact::automatic_recalc_shell(c.x, c.y, 6));
      EXPECT_EQ(f.grid.tube_native_ids, (std::vector<std::optional<std::int32_t>>{701}));
    }
    const std::size_t i = f.at(c.x, c.y);
    EXPECT_EQ(f.grid.native_tube_indices[i].value, c.native);
    const auto tube = f.grid.cells[i].tube_index;
    EXPECT_EQ(tube ? std::optional(tube->value) : std::nullopt, c.tube);
  }

  // A refusing host fails the cell, which stays as it was.
  LoadFixture f;
  f.host.fail = true;
  f.grid.cells.at_mut(f.at(3, 4)).final_tile_index = 52;
  const auto before = f.grid.cells[f.at(3, 4)];
  EXPECT_EQ(f.recalc(3, 4).error().message(), "no tube here");
  EXPECT_EQ(f.grid.cells[f.at(3, 4)], before);
  EXPECT_TRUE(f.grid.tube_facts.empty());
}

TEST(AuthoredLoadRecalcTest, TerrainAnimationsOncePerLatch) {
  LoadFixture f;
  auto& cell = f.grid.cells.at_mut(f.at(10, 20));
  cell.final_tile_index = 4;
  cell.level = 3;
  ASSERT_TRUE(f.recalc(10, 20));
  // Pixel offset (1, 1) converts to (12, 4) leptons.
  ASSERT_EQ(f.host.anims.size(), 1u);
  // A cell is 256 leptons wide and the animation is placed from its centre at 128: x is 12 + 2560
  // + 128 = 2700 and y is 4 + 5120 + 128 = 5252. The height 312 is level 3 times 104.
  EXPECT_EQ(f.host.anims[0], (map::resolved_terrain::terrain_cell::TerrainTileAnimation{
                                 10, 20, "FLAG", 12 + 10 * 256 + 128, 4 + 20 * 256 + 128, 312, 9}));
  EXPECT_TRUE(f.state.terrain_anim_is_latched(f.at(10, 20)));
  ASSERT_TRUE(f.recalc(10, 20));
  EXPECT_EQ(f.host.anims.size(), 1u);
  // Clearing returns whether the latch was set, hence true and then false. Once cleared, the next
  // recalculation builds the animation again.
  EXPECT_TRUE(f.state.clear_terrain_anim_latch(f.at(10, 20)));
  EXPECT_FALSE(f.state.clear_terrain_anim_latch(f.at(10, 20)));
  ASSERT_TRUE(f.recalc(10, 20));
  EXPECT_EQ(f.host.anims.size(), 2u);

  // A failed construction names the load's animation error and sets no latch.
  f.host.fail = true;
  // The recalculation just before set the latch again; left in place, it would skip the host and
  // nothing would fail.
  f.state.clear_terrain_anim_latch(f.at(10, 20));
  const auto failed = f.recalc(10, 20);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), rc::LoadCellRecalcError::Kind::Host);
  // The host's own text is replaced here, unlike a tube failure, whose message reaches the caller
  // unchanged.
  EXPECT_EQ(failed.error().message(), "terrain-attached animation construction failed during load Recalc");
  EXPECT_FALSE(f.state.terrain_anim_is_latched(f.at(10, 20)));
  EXPECT_EQ(rc::recalc_authored_load_cell(f.grid, f.state, 9999, {}, f.host).error().message(),
            "load Recalc cell index 9999 is outside the live terrain grid");
}

TEST(AuthoredLoadRecalcDeathTest, LatchOutsideTheGrid) {
  LoadFixture f;
  // The cell count is the first index past the end. Latching it ends the process instead of
  // returning an error; the death test runs the call in a child process, so the test itself
  // carries on.
  EXPECT_DEATH(f.state.latch_terrain_anim(f.grid.cells.len()), "load Recalc latch shape must match");
}

TEST(CellZoneTypeTest, TheFirstMatchingRuleDecides) {
  using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
  const auto slow = NativeF32Bits::from_bits(0x3C23D70A);  // 0.01 as a single
  struct Case {
    const char* name;
    // A plain function pointer, which lambdas convert to only when they capture nothing; that is
    // why the slow cost is passed as an argument.
    void (*set)(ResolvedTerrainCell&, NativeF32Bits);
    std::uint8_t zone;
  };
  // Rows named "over" also meet a lower rule, which proves the order: outside, overlay, water,
  // beach, slow wheel, then object. An overlay zone of 0 is a real value and not a missing one, so
  // over water it gives 0 and not 4. A wheel cost of exactly 0.01 already counts as slow.
  const Case cases[] = {
      {"plain", [](ResolvedTerrainCell&, NativeF32Bits) {}, 0},
      {"outside over all",
       [](ResolvedTerrainCell& c, NativeF32Bits) {
         c.outside_playfield = true;
         c.overlay_zone_type = 1;
         c.land_type = 2;
       },
       7},
      {"overlay over water",
       [](ResolvedTerrainCell& c, NativeF32Bits) {
         c.overlay_zone_type = 0;
         c.land_type = 2;
       },
       0},
      {"water", [](ResolvedTerrainCell& c, NativeF32Bits) { c.land_type = 2; }, 4},
      {"beach over slow",
       [](ResolvedTerrainCell& c, NativeF32Bits s) {
         c.land_type = 6;
         c.speed_costs.wheel = s;
       },
       3},
      {"slow wheel over object",
       [](ResolvedTerrainCell& c, NativeF32Bits s) {
         c.speed_costs.wheel = s;
         c.terrain_object_occupation = 7;
       },
       6},
      {"object of bits 7", [](ResolvedTerrainCell& c, NativeF32Bits) { c.terrain_object_occupation = 7; }, 2},
      {"other object", [](ResolvedTerrainCell& c, NativeF32Bits) { c.terrain_object_occupation = 3; }, 5},
  };
  for (const Case& c : cases) {
    ResolvedTerrainCell cell;
    // Starts each case at full wheel speed, so the slow-wheel rule applies only where a row lowers
    // the cost.
    cell.speed_costs.wheel = NativeF32Bits::from_bits(0x3F800000);
    c.set(cell, slow);
    EXPECT_EQ(rc::zone_type_of(cell), c.zone) << c.name;
  }
}

}  // namespace
