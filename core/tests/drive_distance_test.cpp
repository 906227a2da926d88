#include "sim/pathfinding/drive_distance.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "map/map_file.h"
#include "map/tests/map_file_test_writer.h"
#include "path_grid_support.h"
#include "rules/ini_parser.h"
#include "rules/overlay_types.h"

namespace {

using map::map_file::MapFile;
using rules::ini_parser::IniFile;
using sim::pathfinding::drive_distance::drive_distances;
using sim::pathfinding::drive_distance::map_drive_distances;
using sim::pathfinding::drive_distance::StartCell;
using Row = std::vector<std::optional<std::uint32_t>>;

TEST(DriveDistance, StraightDiagonalAndWalls) {
  // Tenths divided down: 50 -> 5; (0,0) to (4,2) 2 straight and 2 diagonal
  // = 48 -> 4; (1,2) over the wall's top to (5,0) 1 + 1 + 3 steps = 54 -> 5.
  const auto terrain = path_grid_support::grid_from_rows({
      "......",
      "..#...",
      "..#...",
  });
  const std::vector<StartCell> starts = {{0, 0}, {5, 0}, {1, 2}, {4, 2}};
  const auto result = drive_distances(terrain, starts);
  ASSERT_EQ(result.size(), 4u);
  EXPECT_EQ(result[0], (Row{0, 5, 2, 4}));
  EXPECT_EQ(result[2], (Row{2, 5, 0, 5}));
  EXPECT_EQ(result[2][3], result[3][2]);
}

TEST(DriveDistance, ClosedAreasCliffsAndOutsideStarts) {
  const auto terrain = path_grid_support::grid_from_rows({
      "..#..",
      "..#.2",
      "..#..",
  });
  // (4, 1) stands two levels up: reachable from nowhere; (9, 9) is outside.
  const std::vector<StartCell> starts = {{0, 0}, {3, 0}, {4, 1}, {9, 9}};
  const auto result = drive_distances(terrain, starts);
  EXPECT_EQ(result[0], (Row{0, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(result[1], (Row{std::nullopt, 0, std::nullopt, std::nullopt}));
  EXPECT_EQ(result[2], (Row{std::nullopt, std::nullopt, 0, std::nullopt}));
  EXPECT_EQ(result[3], (Row(4, std::nullopt)));
}

TEST(DriveDistance, DiagonalNeedsAnOpenSideAndStartsAreEnterable) {
  auto cells = path_grid_support::open_cells(2, 2);
  for (const std::size_t i : {1, 2}) cells[i].zone_type = 7;  // both sides of the diagonal closed
  const auto blocked = map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(2, 2, cells);
  const std::vector<StartCell> diagonal = {{0, 0}, {1, 1}};
  EXPECT_EQ(drive_distances(blocked, diagonal)[0], (Row{0, std::nullopt}));
  // A closed start cell is entered all the same.
  const std::vector<StartCell> closed_start = {{0, 0}, {1, 0}};
  EXPECT_EQ(drive_distances(blocked, closed_start)[0], (Row{0, 1}));
}

// GRASS has no section and so the Clear row's costs: all 1.0, not blocked.
constexpr std::string_view kRules = "[OverlayTypes]\n0=GAWALL\n1=GRASS\n[GAWALL]\nWall=yes\n[Clear]\nBuildable=yes\n";

// Flat clear cells at 1..w x 1..h and the overlays given; the build fills
// row 0 and column 0 as well.
// `raised` stands four levels up.
MapFile flat_map(std::uint16_t w, std::uint16_t h, std::vector<map::packed_overlay::OverlayEntry> overlays,
                 std::optional<StartCell> raised = std::nullopt) {
  std::vector<packed_test::Bytes> records;
  for (std::uint16_t y = 1; y <= h; ++y) {
    for (std::uint16_t x = 1; x <= w; ++x) {
      const std::uint8_t level = raised == StartCell{x, y} ? 4 : 0;
      records.push_back(
          packed_test::cell_record(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0, 0, level));
    }
  }
  auto map = MapFile::from_ini(packed_test::ini("[Map]\nSize=0,0,20,20\n" + map_file_test::iso_pack(records)));
  if (!map) ADD_FAILURE() << map.error().message();
  map->overlay_entries = std::move(overlays);
  return std::move(*map);
}

// An overlay down column 3 from y 0 to 4 of the 6 x 6 terrain.
std::vector<map::packed_overlay::OverlayEntry> wall_column(std::uint8_t overlay) {
  std::vector<map::packed_overlay::OverlayEntry> wall;
  for (std::uint16_t y = 0; y <= 4; ++y) wall.push_back({3, y, overlay, 0});
  return wall;
}

TEST(MapDriveDistance, WallOverlaysAreDrivenAround) {
  const IniFile rules = IniFile::load_plain(std::string(kRules));
  const std::vector<StartCell> starts = {{2, 3}, {4, 3}};
  // Straight across is 2 cells; around the wall's foot at y 5 it is 2
  // straight steps and 2 diagonals: 48 tenths, 4 cells.
  const auto walled = map_drive_distances(flat_map(5, 5, wall_column(0)), nullptr, nullptr, rules, nullptr, starts);
  EXPECT_EQ(walled[0], (Row{0, 4}));
  EXPECT_EQ(walled[1], (Row{4, 0}));
  const auto grass = map_drive_distances(flat_map(5, 5, wall_column(1)), nullptr, nullptr, rules, nullptr, starts);
  EXPECT_EQ(grass[0], (Row{0, 2}));
}

TEST(MapDriveDistance, CliffBackImpassabilityTwoTurnsTheCliffsBackToRock) {
  // The cells behind the raised (3, 2), among them (2, 3), (3, 3) and
  // (4, 2), turn to rock: the diagonal pair through (3, 3) (24 tenths)
  // gives way to (1, 3), (2, 4) and (3, 4), 52 tenths.
  const MapFile map = flat_map(5, 5, {}, StartCell{3, 2});
  const std::vector<StartCell> starts = {{2, 2}, {4, 3}};
  const IniFile plain = IniFile::load_plain(std::string(kRules));
  const IniFile rocky = IniFile::load_plain(std::string(kRules) + "[General]\nCliffBackImpassability=2\n");
  EXPECT_EQ(map_drive_distances(map, nullptr, nullptr, plain, nullptr, starts)[0], (Row{0, 2}));
  EXPECT_EQ(map_drive_distances(map, nullptr, nullptr, rocky, nullptr, starts)[0], (Row{0, 5}));
}

TEST(MapDriveDistance, UnknownOverlaysAndBadRulesBuildAnOpenTerrain) {
  const std::vector<StartCell> starts = {{2, 3}, {4, 3}, {300, 3}};
  const Row open{0, 2, std::nullopt};
  // An overlay id past the listed types, and rules that do not process (the
  // registry then lists nothing), leave the wall cells open.
  const IniFile rules = IniFile::load_plain(std::string(kRules));
  EXPECT_EQ(map_drive_distances(flat_map(5, 5, wall_column(9)), nullptr, nullptr, rules, nullptr, starts)[0], open);
  const IniFile broken = IniFile::load_plain(std::string(kRules) + "[Tiberiums]\n-1=ORE\n");
  EXPECT_EQ(map_drive_distances(flat_map(5, 5, wall_column(0)), nullptr, nullptr, broken, nullptr, starts)[0], open);
  EXPECT_EQ(map_drive_distances(flat_map(5, 5, {}), nullptr, nullptr, IniFile(), nullptr, starts)[2], (Row(3)));
}

}  // namespace
