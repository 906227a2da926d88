/*
 * Builds a map in memory, writes it with multiplayer_map_text and checks the text, both by
 * comparing sections and by reading it back through MapFile::from_bytes. The tests start from the
 * same generated map and then change only the parts they are about, so the expected lines depend
 * on the numbers chosen in the two builders. The last test covers the line length of packed
 * sections and the grid size that the map dimensions select.
 */
#include "map/map_export.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "map_file_test_writer.h"

namespace {

using map::entities::EntityCategory;
using map::entities::MapEntity;
using map::map_export::multiplayer_map_text;
using map::map_file::MapFile;

// Owner, health, ry and facing are the same for all entities, so the expected section lines differ
// only by type, rx and the few fields a test sets itself.
MapEntity entity(EntityCategory category, std::string type, std::uint16_t x, bool derelict = false) {
  MapEntity e;
  e.owner = "Neutral";
  e.type_name = std::move(type);
  e.health = 200;
  e.rx = x;
  e.ry = 9;
  e.facing = 64;
  e.category = category;
  e.structure.derelict = derelict;
  return e;
}

// The local size follows from the dimensions: the default 60 by 50 gives 2,4,56,42, the LocalSize
// line expected below.
MapFile generated(std::uint32_t width = 60, std::uint32_t height = 50) {
  MapFile map;
  map.header.theater = "SNOW";
  map.header.width = width;
  map.header.height = height;
  map.header.local_size = {2, 4, static_cast<std::int32_t>(width) - 4, static_cast<std::int32_t>(height) - 8};
  // Cells run along rows of 40, so 300 of them fill rows 1 to 7 and the first 20 places of row 8
  // without repeating a position. The first field cycles from -1 to 5, which puts a negative value
  // through the round trip as well.
  for (std::uint16_t i = 0; i < 300; ++i)
    map.cells.push_back({static_cast<std::int32_t>(i % 7) - 1, static_cast<std::uint16_t>(i % 40),
                         static_cast<std::uint16_t>(i / 40 + 1), static_cast<std::uint8_t>(i % 3), 2, 0});
  map.overlay_entries = {{5, 1, 3, 7}, {40, 2, 0, 0}, {1, 30, 254, 9}};
  // Inserted out of order on purpose: the writer must sort by number, not as text, giving 1, 2,
  // 10. A position is written as ry * 1000 + rx, so waypoint 1 at rx 21, ry 11 becomes 11021.
  for (std::uint32_t n : {10u, 2u, 1u}) map.waypoints[n] = {n, static_cast<std::uint16_t>(n + 20), 11};
  map.terrain_objects = {{12, 34, "TREE01"}, {3, 4, "TREE02"}};
  // Categories are mixed so that numbering within a section shows: the structures at 0, 2 and 5
  // are written as 0, 1 and 2. The changes below go by position in this list, so a new entry
  // belongs at the end.
  map.entities = {
      entity(EntityCategory::Structure, "GAPOWR", 10),       entity(EntityCategory::Unit, "HTNK", 11),
      entity(EntityCategory::Structure, "GAPILE", 12, true), entity(EntityCategory::Infantry, "E1", 13),
      entity(EntityCategory::Aircraft, "ORCA", 14),          entity(EntityCategory::Structure, "GAWEAP", 15)};
  map.entities[1].veterancy = 100;
  map.entities[1].group = 3;
  map.entities[3].subcell = 2;
  map.entities[5].powered = false;
  return map;
}

// Returns the section from its heading through the blank line that ends it, or an empty string
// when the heading is absent. The closing bracket is part of the search, so "Lighting" does not
// find [Lighting2].
std::string section_of(const std::string& text, std::string_view name) {
  const std::string head = "[" + std::string(name) + "]\n";
  const auto at = text.find(head);
  if (at == std::string::npos) return {};
  return text.substr(at, text.find("\n\n", at) + 2 - at);
}

TEST(MapExport, WrittenMapsReadBackAndWriteAgainByteForByte) {
  const MapFile map = generated();
  // A 2 by 1 picture with four bytes per pixel, hence 8 bytes.
  const map::preview::DecodedPreview picture{2, 1, {1, 2, 3, 255, 4, 5, 6, 255}};
  const map::preview::PreviewSourceBounds bounds{1, 2, 30, 20, {{3, 4}, {5, 6}}};
  const std::string text = multiplayer_map_text(map, "Lake", 2, 4, &picture, &bounds);
  auto back = MapFile::from_bytes(map_file_test::bytes(text));
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->cells, map.cells);
  EXPECT_EQ(back->overlay_entries, map.overlay_entries);
  EXPECT_EQ(back->waypoints, map.waypoints);
  EXPECT_EQ(back->terrain_objects, map.terrain_objects);
  EXPECT_EQ(back->header, map.header);
  ASSERT_EQ(back->entities.size(), map.entities.size());
  EXPECT_TRUE(back->preview.decoded);
  // Only the number of entities and of derelicts is compared, because the entities come back from
  // separate sections and need not keep their mixed order.
  std::size_t derelicts = 0;
  for (const auto& e : back->entities) derelicts += e.structure.derelict ? 1 : 0;
  EXPECT_EQ(derelicts, 1u);

  // The writer's own sections come from the parsed fields, so the map read
  // back writes the same bytes again.
  back->ini = map.ini;
  // Sections such as [Lighting] are copied out of ini, so both writes have to start from the same
  // ini for the bytes to match.
  EXPECT_EQ(multiplayer_map_text(*back, "Lake", 2, 4, &picture, &bounds), text);
}

TEST(MapExport, WritesTheFixedHeadAndSections) {
  MapFile map = generated();
  // The old [TilmDerelicts] entry must not be copied: the section is written anew from the
  // entities, so key 0 disappears and key 1 takes its place. [Lighting2] is there to show that it
  // is carried over in its own right.
  map.ini = packed_test::ini("[Lighting]\nAmbient=0.5\n[TilmDerelicts]\n0=yes\n[Lighting2]\nRed=1\n");
  // The semicolon, the line break and the DEL byte are dropped from the name, leaving "ColdLake".
  // A line break kept there would split the Name line in two.
  const std::string text = multiplayer_map_text(map, "Cold;\nLake\x7F", 2, 6, nullptr, nullptr);
  EXPECT_TRUE(
      text.starts_with("[Basic]\nName=ColdLake\nNewINIFormat=4\nMultiplayerOnly=1\nOfficial=no\n"
                       "GameMode=standard\nMinPlayer=2\nMaxPlayer=6\nMinPlayers=2\nMaxPlayers=6\n\n"
                       "[Map]\nTheater=SNOW\nSize=0,0,60,50\nLocalSize=2,4,56,42\n\n"
                       "[Lighting]\nAmbient=0.5\n\n[Lighting2]\nRed=1\n\n"))
      << text.substr(0, 400);
  EXPECT_EQ(section_of(text, "Waypoints"), "[Waypoints]\n1=11021\n2=11022\n10=11030\n\n");
  EXPECT_EQ(section_of(text, "Terrain"), "[Terrain]\n34012=TREE01\n4003=TREE02\n\n");
  // The tenth field is the powered flag, 0 only for GAWEAP. The derelict GAPILE looks like any
  // other structure here, as its mark is kept in [TilmDerelicts].
  EXPECT_EQ(section_of(text, "Structures"),
            "[Structures]\n0=Neutral,GAPOWR,200,10,9,64,None,1,0,1,0,0,None,None,None,1,0\n"
            "1=Neutral,GAPILE,200,12,9,64,None,1,0,1,0,0,None,None,None,1,0\n"
            "2=Neutral,GAWEAP,200,15,9,64,None,1,0,0,0,0,None,None,None,1,0\n\n");
  // The 100 and the 3 are the veterancy and group set on the second entity.
  EXPECT_EQ(section_of(text, "Units"), "[Units]\n0=Neutral,HTNK,200,11,9,64,None,None,100,3,0,-1,1,0\n\n");
  // Infantry carry the subcell, 2, straight after the position, and the facing comes two fields
  // later than it does for units.
  EXPECT_EQ(section_of(text, "Infantry"), "[Infantry]\n0=Neutral,E1,200,13,9,2,None,64,None,0,-1,0,1,0\n\n");
  EXPECT_EQ(section_of(text, "Aircraft"), "[Aircraft]\n0=Neutral,ORCA,200,14,9,64,None,None,0,-1,1,0\n\n");
  // The key is the number the structure has in [Structures], not its place in the entity list,
  // where GAPILE has index 2.
  EXPECT_EQ(section_of(text, "TilmDerelicts"), "[TilmDerelicts]\n1=yes\n\n");
  EXPECT_EQ(section_of(text, "Header"), "");
  EXPECT_EQ(section_of(text, "Preview"), "");
}

TEST(MapExport, EmptyObjectListsAndMismatchedPreviewWriteNothing) {
  MapFile map = generated();
  map.entities.clear();
  map.waypoints.clear();
  map.terrain_objects.clear();
  // A 2 by 2 picture needs 16 bytes and this one has 4, so the preview is left out and the rest of
  // the map is still written.
  const map::preview::DecodedPreview wrong{2, 2, {1, 2, 3, 4}};
  const std::string text = multiplayer_map_text(map, "x", 2, 2, &wrong, nullptr);
  // Waypoints and terrain keep their headings when empty, while the object sections below vanish
  // altogether.
  EXPECT_NE(text.find("[Waypoints]\n\n[Terrain]\n\n[OverlayPack]\n"), std::string::npos);
  for (const char* name : {"Structures", "Units", "Infantry", "Aircraft", "TilmDerelicts", "Preview", "PreviewPack"})
    EXPECT_EQ(section_of(text, name), "") << name;
}

TEST(MapExport, PackLinesAndGridSizes) {
  struct Case {
    std::size_t bytes;  // 3 bytes make 4 characters
    std::vector<std::size_t> lines;
  };
  // Lines hold at most 70 characters: 105 bytes make 140 characters, two full lines, and 106 bytes
  // make 144, which leaves 4 for a third. No bytes give a heading without lines.
  for (const Case& c : std::vector<Case>{{105, {70, 70}}, {106, {70, 70, 4}}, {0, {}}}) {
    std::string out;
    map::map_export::push_pack(out, "Pack", std::vector<std::uint8_t>(c.bytes, 0xAB));
    std::string expected = "[Pack]\n";
    // The question marks only stand in for length, since the sizes alone are compared here.
    for (std::size_t i = 0; i < c.lines.size(); ++i)
      expected += std::to_string(i + 1) + "=" + std::string(c.lines[i], '?') + "\n";
    expected += "\n";
    ASSERT_EQ(out.size(), expected.size()) << out;
  }
  std::string exact;
  map::map_export::push_pack(exact, "P", std::vector<std::uint8_t>(105, 0));
  EXPECT_EQ(exact, "[P]\n1=" + std::string(70, 'A') + "\n2=" + std::string(70, 'A') + "\n\n");

  // The grid grows once width plus height passes 512: 462 + 50 = 512 gives 512 * 512 = 262144
  // cells, and 463 + 50 = 513 gives 1024 * 1024 = 1048576.
  for (const auto& [width, cells] : std::vector<std::pair<std::uint32_t, std::size_t>>{{462, 262144}, {463, 1048576}}) {
    MapFile map = generated(width, 50);
    auto back = MapFile::from_bytes(map_file_test::bytes(multiplayer_map_text(map, "x", 2, 2, nullptr, nullptr)));
    ASSERT_TRUE(back) << back.error().message();
    ASSERT_NE(back->overlay_data_pack(), nullptr);
    EXPECT_EQ(back->overlay_data_pack()->bytes.size(), cells) << width;
  }
}

}  // namespace
