/*
 * Parses small [Terrain] sections and compares the objects, in file order, and the log lines with
 * exact expected values, covering how a key splits into coordinates, how long a name may be and
 * what a map without the section gives.
 */
#include "map/terrain_objects.h"

#include <gtest/gtest.h>

#include "test_support/capture_log.h"

namespace {

using map::terrain_objects::parse_terrain_objects;
using map::terrain_objects::TerrainObject;
using Objects = std::vector<TerrainObject>;

rules::ini_parser::IniFile ini(std::string_view text) { return *rules::ini_parser::IniFile::from_str(text); }

TEST(TerrainObjectsTest, CellNumbersByFormatVersion) {
  const auto map = ini("[Terrain]\n12345=TREE01\n  -7x=ROCK02\nblank=\n1001=   TREE02   \n0=TREE01\n");
  struct Case {
    std::int32_t version;
    Objects expected;
  };
  // Version 4 splits the key by 1000, so 12345 gives 345 and 12. Versions 0 and -1 split it by
  // 128, as 12345 = 96 * 128 + 57. In each of them -7x reads as -7, whose remainder wraps to 65529
  // and whose quotient is 0, and the key without a value gives no object.
  const Case cases[] = {
      {4, {{345, 12, "TREE01"}, {static_cast<std::uint16_t>(-7), 0, "ROCK02"}, {1, 1, "TREE02"}, {0, 0, "TREE01"}}},
      {0, {{57, 96, "TREE01"}, {static_cast<std::uint16_t>(-7), 0, "ROCK02"}, {105, 7, "TREE02"}, {0, 0, "TREE01"}}},
      {-1, {{57, 96, "TREE01"}, {static_cast<std::uint16_t>(-7), 0, "ROCK02"}, {105, 7, "TREE02"}, {0, 0, "TREE01"}}},
  };
  for (const Case& c : cases) {
    test_log::capture().take();
    EXPECT_EQ(parse_terrain_objects(map, c.version), c.expected) << c.version;
    const auto lines = test_log::capture().take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().message, "Parsed 4 terrain objects from [Terrain]");
  }

  const std::string long_name(200, 'A');
  const auto objects = parse_terrain_objects(ini("[Terrain]\n5=" + long_name + "\n"), 4);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].name.size(), 127u);
}

TEST(TerrainObjectsTest, MissingSectionGivesNone) {
  test_log::capture().take();
  EXPECT_TRUE(parse_terrain_objects(ini("[Basic]\nName=x\n"), 4).empty());
  const auto lines = test_log::capture().take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message, "No [Terrain] section in map");
}

}  // namespace
