#include "map/rmg/emit.h"

#include <gtest/gtest.h>

#include "map/map_export.h"
#include "map/rmg/grid.h"
#include "map/rmg/options.h"
#include "map_file_test_writer.h"

namespace {

using map::entities::EntityCategory;
using map::map_file::MapFile;
using map::rmg::emit::NamedCell;
using map::rmg::emit::StartMarker;
using map::rmg::grid::RmgGrid;
using map::rmg::options::RmgOptions;
using Cell = std::pair<std::uint16_t, std::uint16_t>;

// A 70 x 70 grid with a few tiles, levels and overlays set.
RmgGrid sample_grid() {
  RmgGrid grid(70, 70);
  grid.get_mut(2, 73)->tile = 0;
  grid.get_mut(3, 72)->tile = 17;
  grid.get_mut(3, 72)->sub_tile = 2;
  grid.get_mut(3, 72)->level = 6;
  grid.get_mut(40, 40)->overlay = 300;
  grid.get_mut(40, 40)->overlay_data = 5;
  grid.get_mut(41, 40)->overlay = 7;
  grid.get_mut(41, 40)->overlay_data = 0;
  return grid;
}

MapFile sample_map() {
  RmgOptions options;
  options.theater = 3;
  MapFile map = map::rmg::emit::empty_map_file(options, 70, 70);
  const std::vector<NamedCell> terrain = {{"TREE01", 50, 45}, {"TREE02", 0, 0}, {"TREE03", 51, 45}};
  const std::vector<NamedCell> buildings = {{"CAHUT", 60, 50}};
  const std::vector<StartMarker> markers = {{0, 40, 60}, {2, 80, 70}};
  map::rmg::emit::populate(map, sample_grid(), terrain, buildings, markers);
  return map;
}

TEST(RmgEmit, TheaterNames) {
  for (auto [theater, name] : std::vector<std::pair<int, std::string_view>>{{0, "TEMPERATE"},
                                                                            {1, "SNOW"},
                                                                            {2, "URBAN"},
                                                                            {3, "DESERT"},
                                                                            {4, "NEWURBAN"},
                                                                            {5, "TEMPERATE"},
                                                                            {-1, "TEMPERATE"}})
    EXPECT_EQ(map::rmg::emit::theater_name(theater), name);
}

TEST(RmgEmit, AnEmptyMapHoldsOnlyItsHeader) {
  const MapFile map = map::rmg::emit::empty_map_file(RmgOptions{}, 70, 80);
  EXPECT_EQ(map.header.theater, "TEMPERATE");
  EXPECT_EQ(map.header.fill, "Clear");
  EXPECT_EQ(map.header.level, 0);
  EXPECT_EQ(map.header.width, 74u);
  EXPECT_EQ(map.header.height, 92u);
  EXPECT_EQ(map.header.local_size, (std::array<std::int32_t, 4>{2, 5, 70, 80}));
  EXPECT_TRUE(map.cells.empty());
  EXPECT_TRUE(map.waypoints.empty());
  EXPECT_TRUE(map.entities.empty());
  EXPECT_EQ(map.ini.section_count(), 0u);
  ASSERT_TRUE(map.authored_overlay_packs.has_value());
  EXPECT_FALSE(map.authored_overlay_packs->data.present);
  EXPECT_EQ(map.ranking, map::ranking::RankingSection{});
}

TEST(RmgEmit, CellsFollowTheScreenRows) {
  const MapFile map = sample_map();
  ASSERT_EQ(map.cells.size(), 12054u);
  EXPECT_EQ(std::pair(map.cells[0].x, map.cells[0].y), Cell(1, 74));
  EXPECT_EQ(std::pair(map.cells[1].x, map.cells[1].y), Cell(2, 73));
  EXPECT_EQ(std::pair(map.cells[2].x, map.cells[2].y), Cell(3, 72));
  EXPECT_EQ(std::pair(map.cells[74].x, map.cells[74].y), Cell(2, 74));
  EXPECT_EQ(map.cells[0].tile_index, -1);  // no tile yet: the clear tile
  EXPECT_EQ(map.cells[0].level, 4);
  EXPECT_EQ(map.cells[1].tile_index, 0);
  EXPECT_EQ(map.cells[2], (map::packed_data::MapCell{17, 3, 72, 2, 6, 0}));
  for (const auto& cell : map.cells) {
    ASSERT_TRUE(map::rmg::grid::in_diamond(cell.x, cell.y, 74, 74 + 2 * 82));
  }
}

TEST(RmgEmit, OverlaysKeepTheirLowByteAndFillTheDataPack) {
  const MapFile map = sample_map();
  ASSERT_EQ(map.overlay_entries.size(), 2u);
  // Overlay 300 is listed by its low byte, 44; rows go by x + y.
  EXPECT_EQ(map.overlay_entries[0], (map::packed_overlay::OverlayEntry{40, 40, 44, 5}));
  EXPECT_EQ(map.overlay_entries[1], (map::packed_overlay::OverlayEntry{41, 40, 7, 0}));
  const auto* data = map.overlay_data_pack();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->present);
  EXPECT_EQ(data->byte_at(40, 40), 5);

  MapFile plain = map::rmg::emit::empty_map_file(RmgOptions{}, 70, 70);
  map::rmg::emit::populate(plain, RmgGrid(70, 70), {}, {}, {});
  EXPECT_FALSE(plain.authored_overlay_packs->data.present);
}

TEST(RmgEmit, ObjectsBecomeNeutralStructuresTerrainAndWaypoints) {
  const MapFile map = sample_map();
  ASSERT_EQ(map.entities.size(), 1u);
  const auto& hut = map.entities[0];
  EXPECT_EQ(hut.owner, "Neutral");
  EXPECT_EQ(hut.type_name, "CAHUT");
  EXPECT_EQ(hut.health, 256);
  EXPECT_EQ(hut.category, EntityCategory::Structure);
  EXPECT_EQ(hut.facing, 0);
  EXPECT_TRUE(hut.powered);
  EXPECT_FALSE(hut.structure.derelict);
  EXPECT_EQ(std::pair(hut.rx, hut.ry), Cell(60, 50));
  // The tree at (0, 0) has no cell of the map and is left out.
  ASSERT_EQ(map.terrain_objects.size(), 2u);
  EXPECT_EQ(map.terrain_objects[0].name, "TREE01");
  EXPECT_EQ(map.terrain_objects[1].name, "TREE03");
  EXPECT_EQ(map.waypoints.size(), 2u);
  EXPECT_EQ(map.waypoints.at(0), (map::waypoints::Waypoint{0, 40, 60}));
  EXPECT_EQ(map.waypoints.at(2), (map::waypoints::Waypoint{2, 80, 70}));
  EXPECT_FALSE(map.waypoints.contains(1));

  const auto unit = map::rmg::emit::neutral_entity("COW", EntityCategory::Infantry, 4, 5, 96);
  EXPECT_EQ(unit.category, EntityCategory::Infantry);
  EXPECT_EQ(unit.facing, 96);
  EXPECT_EQ(unit.subcell, 0);
  EXPECT_EQ(unit.group, -1);
}

TEST(RmgEmit, AnEmittedMapReadsBackAndWritesTheSameBytes) {
  const MapFile map = sample_map();
  const std::string text = map::map_export::multiplayer_map_text(map, "Random", 2, 3, nullptr, nullptr);
  EXPECT_EQ(map::map_export::multiplayer_map_text(sample_map(), "Random", 2, 3, nullptr, nullptr), text);
  auto back = MapFile::from_bytes(map_file_test::bytes(text));
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(back->header, map.header);
  EXPECT_EQ(back->cells, map.cells);
  EXPECT_EQ(back->overlay_entries, map.overlay_entries);
  EXPECT_EQ(back->terrain_objects, map.terrain_objects);
  EXPECT_EQ(back->waypoints, map.waypoints);
  ASSERT_EQ(back->entities.size(), 1u);
  EXPECT_EQ(back->entities[0].type_name, "CAHUT");
  ASSERT_NE(back->overlay_data_pack(), nullptr);
  EXPECT_EQ(back->overlay_data_pack()->byte_at(40, 40), 5);
  back->ini = map.ini;
  EXPECT_EQ(map::map_export::multiplayer_map_text(*back, "Random", 2, 3, nullptr, nullptr), text);
}

}  // namespace
