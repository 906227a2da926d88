/*
 * Checks how a zone grid follows a change of terrain, for one cell and for a batch. For one cell
 * the order is fixed: edit the terrain, refresh the cell's base attributes, then repair, which
 * either adopts a neighbour's node or rebuilds. A batch goes through a host interface, and here a
 * recording host logs the calls and passes the clears and patches on to a real grid. The batch can
 * then see which cells a patch has already refilled.
 */
#include "sim/pathfinding/zone_recalc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "path_grid_support.h"

namespace {

using namespace sim::pathfinding::zone_incremental;
using rules::locomotor_type::MovementZone;
using sim::pathfinding::core::PathGrid;
using Code = RepairOutcome::Code;

// Far wider than the test maps, so that the playfield check turns no cell away.
const std::optional<PlayfieldBounds> kEverywhere = PlayfieldBounds{0, -100, -1, 1000, 1000};

struct Match {
  ResolvedTerrainGrid terrain;
  ZoneGrid grid;
};

// The grid is built from the terrain as it is now; later edits to the terrain reach it only
// through a refresh. If the build fails, the test is marked failed and the grid stays empty.
Match match(const std::vector<std::string_view>& rows) {
  Match m{path_grid_support::grid_from_rows(rows), {}};
  const auto path = PathGrid::from_resolved_terrain_with_bridges(m.terrain, nullptr);
  auto grid = ZoneGrid::build_with_native_map_context(path, m.terrain, {}, std::nullopt, kEverywhere);
  if (!grid) ADD_FAILURE() << grid.error().message();
  if (grid) m.grid = std::move(*grid);
  return m;
}

// The terrain cell made open ground of the class.
void open_cell(ResolvedTerrainGrid& terrain, std::uint16_t x, std::uint16_t y, std::uint8_t movement_class) {
  // Clears both the current and the base blocked flag along with the land type, so that no
  // leftover of the wall keeps the cell closed.
  auto* cell = terrain.cell_mut(x, y);
  cell->land_type = 0;
  cell->zone_type = movement_class;
  cell->ground_walk_blocked = false;
  cell->base_ground_walk_blocked = false;
}

std::uint32_t normal_zone(const ZoneGrid& grid, std::uint16_t x, std::uint16_t y) {
  return grid.map_for(MovementZone::Normal)->zone_at(x, y, false);
}

TEST(ZoneRecalc, RepairsAnOpenedCell) {
  struct Case {
    std::string name;
    std::vector<std::string_view> rows;
    std::uint8_t movement_class;
    bool any_class;
    Code code;
  };
  const std::vector<std::string_view> open_round = {".......", ".......", ".......", "...#...",
                                                    ".......", ".......", "......."};
  // The centre's north, east, south and west neighbours apart (east and
  // west five levels up), the diagonals walls.
  const std::vector<std::string_view> cross = {"#######", "#######", "###.###", "##5#5##",
                                               "###.###", "#######", "#######"};
  const std::vector<Case> cases = {
      {"one zone around: adopt the north node", open_round, 0, false, Code::Adopted},
      {"four zones around", cross, 0, false, Code::Rebuilt},
      {"class 1 without the any-class flag", open_round, 1, false, Code::Rebuilt},
      {"class 1 with it", open_round, 1, true, Code::Rebuilt},  // no class-1 neighbour to take
  };
  for (const auto& c : cases) {
    // A new match for each case, since the repair changes the grid.
    auto m = match(c.rows);
    open_cell(m.terrain, 3, 3, c.movement_class);
    // Has to come before the repair, which works on the base topology: until this call the
    // topology still holds the centre as a wall.
    ASSERT_TRUE(m.grid.refresh_base_cell_attributes_at(m.terrain, 3, 3)) << c.name;
    // The centre of the 7 x 7 map is index 3 * 7 + 3 = 24, and its north neighbour is 2 * 7 + 3 =
    // 17.
    EXPECT_EQ(m.grid.base_topology().movement_classes[24], c.movement_class);
    const auto outcome = repair_zone_cell(m.grid, 3, 3, c.any_class, kEverywhere, m.terrain, {});
    ASSERT_TRUE(outcome.has_value()) << c.name;
    EXPECT_EQ(outcome->code, c.code) << c.name;
    if (c.code == Code::Adopted) {
      EXPECT_EQ(outcome->node, m.grid.base_topology().zone_ids[17]) << c.name;  // the north neighbour's
      // Adopting the node must also reach the map of the movement zone, not just the base
      // topology.
      EXPECT_EQ(normal_zone(m.grid, 3, 3), normal_zone(m.grid, 3, 2)) << c.name;
    }
    // The hierarchy holds the cell again.
    EXPECT_NE(m.grid.hierarchy().level(0).cell_zone_ids[24], 0u) << c.name;
  }

  // The opened centre joins the north and south arms once rebuilt.
  auto m = match(cross);
  // Walls fill the centre and the diagonals, so at first the north and south arms have no way to
  // each other.
  EXPECT_NE(normal_zone(m.grid, 3, 2), normal_zone(m.grid, 3, 4));
  open_cell(m.terrain, 3, 3, 0);
  ASSERT_TRUE(m.grid.refresh_base_cell_attributes_at(m.terrain, 3, 3));
  ASSERT_TRUE(repair_zone_cell(m.grid, 3, 3, false, kEverywhere, m.terrain, {}).has_value());
  EXPECT_EQ(normal_zone(m.grid, 3, 2), normal_zone(m.grid, 3, 4));
  EXPECT_TRUE(m.grid.can_reach(MovementZone::Normal, 3, 2, false, 3, 4, false));
  // The flag is optional: here it must be recorded and hold false, which is not the same as the
  // empty value expected after the change further down.
  EXPECT_EQ(m.grid.connectivity_deformation(), false);
  EXPECT_EQ(m.grid.revision(), 1u);  // the hierarchy was patched, not replaced

  // An unchanged cell keeps the recorded deformation flag; a change clears it.
  EXPECT_TRUE(m.grid.refresh_base_cell_attributes_at(m.terrain, 3, 3));
  EXPECT_EQ(m.grid.connectivity_deformation(), false);
  // Column 7 is one past the last of the 7 columns, and the refresh reports that with false.
  EXPECT_FALSE(m.grid.refresh_base_cell_attributes_at(m.terrain, 7, 0));
  m.terrain.cell_mut(3, 2)->zone_type = 7;
  EXPECT_TRUE(m.grid.refresh_base_cell_attributes_at(m.terrain, 3, 2));
  EXPECT_EQ(m.grid.connectivity_deformation(), std::nullopt);

  // Outside the grid there is no record.
  const auto outside = repair_zone_cell(m.grid, 9, 9, false, kEverywhere, m.terrain, {});
  // A cell outside the grid is a normal outcome with its own code and not an error.
  ASSERT_TRUE(outside.has_value());
  EXPECT_EQ(outside->code, Code::NoRecord);
}

// Logs each call before acting on it, so a failing call is in the log too. Clears and patches
// change the real grid, because the batch skips a patch once the cell's fine zone is filled again;
// the recalculation is only logged. Neither pointer is owned, so grid and terrain must outlive the
// host.
class RecordingHost final : public ZoneBatchHost {
 public:
  RecordingHost(ZoneGrid* grid, const ResolvedTerrainGrid* terrain) : grid_(grid), terrain_(terrain) {}
  const ResolvedTerrainGrid* terrain() const override { return terrain_; }
  std::string missing_terrain_message() const override { return "zone batch has no live terrain"; }
  std::optional<PlayfieldBounds> playfield_bounds() const override { return kEverywhere; }
  const ZoneGrid* zone_grid() const override { return grid_; }
  std::string missing_fine_zone_message() const override { return "zone batch has no native fine-zone storage"; }
  util::Result<> clear_fine_zone(std::int16_t x, std::int16_t y) override {
    calls.push_back(fmt("clear", x, y));
    if (!grid_->clear_fine_zone(x, y)) return util::fail("zone batch coordinate has no native zone storage");
    return {};
  }
  util::Result<> recalc_at(std::int16_t x, std::int16_t y) override {
    calls.push_back(fmt("recalc", x, y));
    return {};
  }
  util::Result<> patch_hierarchy(std::int16_t x, std::int16_t y) override {
    calls.push_back(fmt("patch", x, y));
    auto patched = grid_->repair_zone_hierarchy_around_cell(x, y, kEverywhere, *terrain_, {});
    if (!patched) return std::unexpected(std::move(patched.error()));
    return {};
  }

  std::vector<std::string> calls;

 private:
  static std::string fmt(const char* what, std::int16_t x, std::int16_t y) {
    return std::string(what) + " " + std::to_string(x) + "," + std::to_string(y);
  }
  ZoneGrid* grid_;
  const ResolvedTerrainGrid* terrain_;
};

TEST(ZoneRecalc, BatchesRunFromTheLastCell) {
  auto m = match(std::vector<std::string_view>(24, "........................"));
  RecordingHost host(&m.grid, &m.terrain);
  // Covers x 10 to 11 and y 20 to 21, which is one 2 x 2 level-0 block, as both ranges start at an
  // even number. Hence four clears, each followed by its recalculation, and a single patch.
  ASSERT_TRUE(recalculate_zone_rectangle(host, 10, 20, 2, 2).has_value());
  // Both passes from the last cell. The patch around (11, 21) refills its
  // whole level-0 block, which holds the other three cells: they are not
  // patched again.
  const std::vector<std::string> expected = {
      "clear 11,21",  "recalc 11,21", "clear 11,20",  "recalc 11,20", "clear 10,21",
      "recalc 10,21", "clear 10,20",  "recalc 10,20", "patch 11,21",
  };
  EXPECT_EQ(host.calls, expected);
  // All four cells must have a zone again although only one of them was patched.
  for (std::uint16_t x = 10; x <= 11; ++x) {
    for (std::uint16_t y = 20; y <= 21; ++y) EXPECT_NE(m.grid.hierarchy().level(0).cell_zone_ids[y * 24 + x], 0u);
  }

  RecordingHost empty(nullptr, nullptr);
  // With no cells, or a width of 0, the batch succeeds before it asks the host for anything, so
  // the null grid and terrain do no harm.
  EXPECT_TRUE(recalculate_zone_batch(empty, {}).has_value());
  EXPECT_TRUE(recalculate_zone_rectangle(empty, 0, 0, 0, 5).has_value());
  const std::vector<Cell> one = {{1, 1}};
  // Grid and terrain are both missing here, and the message shows that the terrain is checked
  // first. The empty log shows that the check comes before any cell is cleared.
  EXPECT_EQ(recalculate_zone_batch(empty, one).error().message(), "zone batch has no live terrain");
  EXPECT_TRUE(empty.calls.empty());
}

}  // namespace
