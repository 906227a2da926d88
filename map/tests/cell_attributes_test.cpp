/*
 * Tests for the code that derives a map cell's land type, speed costs, blocking flags and zone
 * type from its base terrain, overlay, terrain object, buildings and height. Tests start from a
 * Fixture: a 6 by 6 grid of Clear cells and a rules table whose rows can be told apart. They set
 * up cells through cell(), call the functions in ca and read the outcome with at(). Return values,
 * the write counter and the mutation epoch are checked too, because they tell callers whether
 * anything changed.
 */
#include "map/resolved_terrain/cell_attributes.h"

#include <gtest/gtest.h>

#include "overlay_types_test_support.h"
#include "rules/overlay_types.h"
#include "terrain_grid_test_support.h"

namespace {

namespace ca = map::resolved_terrain::cell_attributes;
using map::resolved_terrain::terrain_cell::RampDirection;
using rules::terrain_rules::as_index;
using rules::terrain_rules::LandType;
using rules::terrain_rules::NativeF32Bits;

// Overlay ids that must match [OV1] and [OV2] in the registry text of Fixture.
constexpr std::uint8_t kWall = 1, kOre = 2;

// Rows whose foot speed tells them apart; Tiberium and Rock block walking.
rules::terrain_rules::TerrainRules rules_table() {
  rules::terrain_rules::TerrainRules rules;
  for (std::size_t i = 0; i < rules.rows.size(); ++i) {
    // 0x3F000000 is 0.5 as a 32-bit float, and adding i steps its last bits, so row 3 holds
    // 0x3F000003. The speed costs of a cell then show which row they were copied from.
    rules.rows[i].speed_costs.foot = NativeF32Bits::from_bits(static_cast<std::uint32_t>(0x3F000000 + i));
    rules.rows[i].speed_costs.wheel = NativeF32Bits::from_bits(0x3F800000);  // 1.0
    rules.rows[i].buildable = true;
  }
  rules.rows[as_index(LandType::Tiberium)].ground_blocked = true;
  rules.rows[as_index(LandType::Rock)].ground_blocked = true;
  rules.rows[as_index(LandType::Rock)].buildable = false;
  return rules;
}

// The order of the members matters: C++ initialises them as declared, and overlays reads rules, so
// rules must come first.
struct Fixture {
  rules::terrain_rules::TerrainRules rules = rules_table();
  rules::overlay_types::OverlayTypeRegistry overlays = overlay_types_test::registry(
      10, "[OV1]\nWall=yes\nLand=Wall\n[OV2]\nTiberium=yes\nLand=Tiberium\nNoUseTileLandType=no\n", rules);
  terrain_test::ResolvedTerrainGrid grid = terrain_test::row_major_grid(6, 6);

  // Base and current values start out equal, which gives a cell the Clear values to return to when
  // its overlay is removed.
  Fixture() {
    for (std::size_t i = 0; i < grid.cells.len(); ++i) {
      auto& c = grid.cells.at_mut(i);
      c.base_land_type = c.land_type = as_index(LandType::Clear);
      c.base_speed_costs = c.speed_costs = rules.row(LandType::Clear).speed_costs;
    }
  }
  const rules::overlay_types::OverlayTypeFlags* flags(std::uint8_t o) const { return overlays.flags(o); }
  // The index is dereferenced unchecked, so x and y must lie on the grid. The reference is
  // writable and changes the cell directly, without recalculating the fields derived from it.
  map::resolved_terrain::terrain_cell::ResolvedTerrainCell& cell(std::uint16_t x, std::uint16_t y) {
    return grid.cells.at_mut(*grid.index(x, y));
  }
  // Reads through the const grid and so stays away from at_mut, which matters where a test
  // compares cells_writes() before and after.
  const map::resolved_terrain::terrain_cell::ResolvedTerrainCell& at(std::uint16_t x, std::uint16_t y) const {
    return grid.cells[*grid.index(x, y)];
  }
};

TEST(OverlayAttributes, WallsComeAndGo) {
  Fixture f;
  ASSERT_TRUE(ca::apply_overlay_attributes(f.grid, 2, 2, f.flags(kWall), f.flags(kWall), std::nullopt));
  EXPECT_EQ(f.at(2, 2).land_type, as_index(LandType::Wall));
  EXPECT_TRUE(f.at(2, 2).overlay_blocks && f.at(2, 2).ground_walk_blocked);
  EXPECT_EQ(f.at(2, 2).zone_type, 2);
  const std::uint64_t writes = f.grid.cells_writes();
  // Applying the same overlay again finds the cell already as it should be and returns false.
  EXPECT_FALSE(ca::apply_overlay_attributes(f.grid, 2, 2, f.flags(kWall), f.flags(kWall), std::nullopt));
  EXPECT_EQ(f.grid.cells_writes(), writes);  // no change, nothing stored

  // Null flags mean that no overlay is left, so the land type and speed costs come back from the
  // base fields.
  ASSERT_TRUE(ca::apply_overlay_attributes(f.grid, 2, 2, nullptr, nullptr, std::nullopt));
  EXPECT_EQ(f.at(2, 2).land_type, as_index(LandType::Clear));
  EXPECT_EQ(f.at(2, 2).speed_costs, f.rules.row(LandType::Clear).speed_costs);
  EXPECT_FALSE(f.at(2, 2).overlay_blocks || f.at(2, 2).ground_walk_blocked);
  EXPECT_EQ(f.at(2, 2).overlay_zone_type, std::nullopt);
  EXPECT_EQ(f.at(2, 2).zone_type, 0);

  // A cell that is not there: nothing, not even an epoch step.
  f.grid.native_allocated.emplace(std::vector<bool>(f.grid.cells.len(), true));
  f.grid.native_allocated->write()[*f.grid.index(1, 1)] = false;
  const std::uint64_t epoch = f.grid.mutation_epoch;
  EXPECT_FALSE(ca::apply_overlay_attributes(f.grid, 1, 1, f.flags(kWall), f.flags(kWall), std::nullopt));
  // x = 6 is one past the end of the row. In row-major order 0 * 6 + 6 is the index of (0, 1), so
  // x has to be checked by itself and not just the resulting index.
  EXPECT_FALSE(ca::apply_overlay_attributes(f.grid, 6, 0, f.flags(kWall), f.flags(kWall), std::nullopt));
  EXPECT_EQ(f.grid.mutation_epoch, epoch);
}

TEST(OverlayAttributes, OreOnARampAndWallsBehindACliff) {
  Fixture f;
  auto& ramp = f.cell(3, 3);
  ramp.slope_type = 2;
  ramp.canonical_ramp = RampDirection::North;
  ASSERT_TRUE(ca::apply_overlay_attributes(f.grid, 3, 3, f.flags(kOre), f.flags(kOre), std::nullopt));
  EXPECT_EQ(f.at(3, 3).land_type, as_index(LandType::Tiberium));
  EXPECT_FALSE(f.at(3, 3).ground_walk_blocked);  // the Tiberium row blocks, but not on a ramp
  // The ramp lifts the block that comes from the ore's land row, but not one caused by a terrain
  // object.
  f.cell(3, 3).terrain_object_blocks = true;
  ca::apply_overlay_attributes(f.grid, 3, 3, f.flags(kOre), f.flags(kOre), std::nullopt);
  EXPECT_TRUE(f.at(3, 3).ground_walk_blocked);
  // On flat ground the ore land's own flag blocks.
  ca::apply_overlay_attributes(f.grid, 1, 3, f.flags(kOre), f.flags(kOre), std::nullopt);
  EXPECT_TRUE(f.at(1, 3).ground_walk_blocked);

  // A wall four levels below its (x+2, y+2) neighbour takes the rock row.
  const auto rock = f.rules.row(LandType::Rock);
  // (1, 1) plus (2, 2) is (3, 3), which now stands four levels higher. The rock row is passed in
  // the next call; the earlier calls pass nullopt and leave this rule out.
  f.cell(3, 3).level = 4;
  ASSERT_TRUE(ca::apply_overlay_attributes(f.grid, 1, 1, f.flags(kWall), f.flags(kWall), rock));
  EXPECT_EQ(f.at(1, 1).land_type, as_index(LandType::Rock));
  EXPECT_EQ(f.at(1, 1).speed_costs, rock.speed_costs);
  EXPECT_EQ(f.at(1, 1).base_land_type, as_index(LandType::Clear));  // the base stays
}

TEST(CellAttributes, TerrainObjectsAndBuildingZones) {
  Fixture f;
  struct Case {
    bool present;
    std::int32_t occupation;
    bool blocks;
    std::uint8_t zone;
  };
  // The cases run in order on one cell. Occupation 7 blocks and gives zone 2, while 8 leaves the
  // cell walkable but still gives zone 5. Once the object is absent the occupation value no longer
  // counts, and the zone returns to 0.
  for (const Case& c : {Case{true, 7, true, 2}, Case{true, 8, false, 5}, Case{false, 7, false, 0}}) {
    const std::uint64_t epoch = f.grid.mutation_epoch;
    ca::set_terrain_object_occupation(f.grid, 2, 2, c.present, c.occupation);
    EXPECT_EQ(f.grid.mutation_epoch, epoch + 1);
    EXPECT_EQ(f.at(2, 2).terrain_object_blocks, c.blocks) << c.occupation;
    EXPECT_EQ(f.at(2, 2).ground_walk_blocked, c.blocks) << c.occupation;
    EXPECT_EQ(f.at(2, 2).zone_type, c.zone) << c.occupation;
  }
  // The engine's numbering: (-1, 3) is the last cell of row 2 only on a 512-wide map.
  ca::set_terrain_object_occupation(f.grid, -1, 3, true, 7);
  // On this 6-wide grid, 3 * 6 - 1 = 17 would be the cell (5, 2), so it must stay untouched.
  EXPECT_FALSE(f.at(5, 2).terrain_object_blocks);

  f.cell(1, 1).land_type = as_index(LandType::Water);
  f.cell(2, 1).land_type = as_index(LandType::Beach);
  // With a building the zone depends on the land below: 6 on Clear, 4 on Water and 3 on Beach.
  // Without one, Clear goes back to 0. The last call is off the grid and returns false.
  EXPECT_TRUE(ca::recalc_zone_type_with_buildings_at(f.grid, 0, 1, true));
  EXPECT_EQ(f.at(0, 1).zone_type, 6);
  EXPECT_TRUE(ca::recalc_zone_type_with_buildings_at(f.grid, 1, 1, true));
  EXPECT_EQ(f.at(1, 1).zone_type, 4);
  EXPECT_TRUE(ca::recalc_zone_type_with_buildings_at(f.grid, 2, 1, true));
  EXPECT_EQ(f.at(2, 1).zone_type, 3);
  EXPECT_TRUE(ca::recalc_zone_type_with_buildings_at(f.grid, 0, 1, false));
  EXPECT_EQ(f.at(0, 1).zone_type, 0);
  EXPECT_FALSE(ca::recalc_zone_type_with_buildings_at(f.grid, 9, 1, true));
}

TEST(CellAttributes, PlayfieldListsEveryAllocatedCell) {
  Fixture f;
  f.grid.native_allocated.emplace(std::vector<bool>(f.grid.cells.len(), true));
  // Index 1 is the cell (1, 0). Of 36 cells 35 are visited, and the list goes straight from (0, 0)
  // to (2, 0).
  f.grid.native_allocated->write()[1] = false;
  f.grid.zone_types_cleared_by_user_load = true;
  const std::uint64_t writes = f.grid.cells_writes();
  const auto bounds = map::playfield::PlayfieldBounds::from_raw_local_size(6, 6, util::rect::Rect{0, 0, 6, 6});
  const auto visited = ca::recalc_playfield_attributes(f.grid, bounds);
  ASSERT_EQ(visited.size(), f.grid.cells.len() - 1);
  EXPECT_EQ(visited.front(), (std::pair<std::uint16_t, std::uint16_t>{0, 0}));
  EXPECT_EQ(visited[1], (std::pair<std::uint16_t, std::uint16_t>{2, 0}));
  EXPECT_GT(f.grid.cells_writes(), writes);
  EXPECT_FALSE(f.grid.zone_types_cleared_by_user_load);
  // Cells outside the playfield are listed too and get zone 7. The hot_cell entry must show the
  // same zone as the full cell.
  for (const auto& [x, y] : visited) {
    const auto& c = f.at(x, y);
    EXPECT_EQ(c.outside_playfield, !bounds.contains_height_aware_packed({std::int16_t(x), std::int16_t(y)}, 0, 0));
    EXPECT_EQ(c.zone_type, c.outside_playfield ? 7 : 0);
    EXPECT_EQ(f.grid.cells.hot_cell(*f.grid.index(x, y)).zone_type, c.zone_type);
  }
}

TEST(CellAttributes, CliffBackReclassAndLandDecision) {
  Fixture f;
  const auto rock = f.rules.row(LandType::Rock);
  f.cell(3, 3).level = 4;  // the (x+2, y+2) neighbour of (1, 1)
  f.cell(1, 1).land_type = as_index(LandType::Road);
  // A Road cell is not reclassified, although its neighbour is high enough. The neighbour check
  // two lines down still returns true for it, so that check does not depend on the land type.
  EXPECT_FALSE(ca::reclass_cell_behind_cliff(f.grid, *f.grid.index(1, 1), rock));
  EXPECT_FALSE(ca::read_cliff_back_neighbours(f.grid, 1, 1, false));
  EXPECT_TRUE(ca::read_cliff_back_neighbours(f.grid, 1, 1, true));
  // The neighbour of (4, 4) would be (6, 6), which is off the grid, so there is no cliff to find.
  EXPECT_FALSE(ca::read_cliff_back_neighbours(f.grid, 4, 4, true));

  f.cell(1, 1).land_type = as_index(LandType::Clear);
  // Unlike the overlay path, which leaves the base alone, this rewrites the base fields as well,
  // so Rock becomes the land the cell returns to.
  ASSERT_TRUE(ca::reclass_cell_behind_cliff(f.grid, *f.grid.index(1, 1), rock));
  const auto& c = f.at(1, 1);
  EXPECT_EQ(c.land_type, as_index(LandType::Rock));
  EXPECT_EQ(c.base_land_type, as_index(LandType::Rock));
  EXPECT_TRUE(c.base_build_blocked && c.base_ground_walk_blocked && c.ground_walk_blocked);
  EXPECT_FALSE(ca::reclass_cell_behind_cliff(f.grid, *f.grid.index(4, 4), rock));

  struct Case {
    std::uint8_t tmp;
    std::optional<LandType> overlay;
    std::uint8_t mode;
    bool behind;
    LandType expected;
  };
  constexpr std::uint8_t road = 11;  // a Road tile: never reclassified
  // Rock needs mode 2 and a true answer from the callback, and it then wins even over a Wall
  // overlay. Otherwise the overlay's land is used if there is one, and the tile's own land if not.
  const Case cases[] = {
      {0, std::nullopt, 2, true, LandType::Rock},
      {0, std::nullopt, 1, true, rules::terrain_rules::tmp_terrain_to_land_type(0)},
      {0, std::nullopt, 2, false, rules::terrain_rules::tmp_terrain_to_land_type(0)},
      {0, LandType::Wall, 2, true, LandType::Rock},
      {0, LandType::Wall, 2, false, LandType::Wall},
      {road, std::nullopt, 2, true, rules::terrain_rules::tmp_terrain_to_land_type(road)},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ca::recalc_land_decision(k.tmp, k.overlay, k.mode, [&] { return k.behind; }), k.expected)
        << int{k.tmp} << " mode " << int{k.mode};
  }
  // Null rules give a row that is buildable even for Rock, while the table built above marks Rock
  // as not buildable.
  EXPECT_EQ(ca::land_row(nullptr, LandType::Rock).buildable, true);
  EXPECT_EQ(ca::land_row(&f.rules, LandType::Rock).buildable, false);
}

}  // namespace
