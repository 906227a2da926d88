/*
 * Tests how the unit, aircraft, infantry and structure lines of a map's INI text become a list of
 * entities. The parsing tests pass text through entities_of and check the resulting fields or the
 * captured log. A line is split into fields, must have a minimum number of them and usable
 * coordinates, and gets defaults for the trailing columns it lacks; a line that fails is logged
 * and skipped. The log capture is shared, so tests that compare whole message lists empty it
 * first.
 */
#include "map/entities.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rules/ini_parser/file.h"
#include "test_support/capture_log.h"
#include "util/save_codec/save_codec.h"

namespace {

using map::entities::EntityCategory;
using map::entities::MapEntity;
using rules::ini_parser::IniFile;
using rules::mission_data::MissionType;

// The format number decides which layout infantry lines are read in.
std::vector<MapEntity> entities_of(std::string_view text, std::int32_t format = 4) {
  return map::entities::parse_map_entities(IniFile::load_plain(text), format);
}

// The warnings of the last parse; the info summary is dropped.
std::vector<std::string> warnings() {
  std::vector<std::string> out;
  // Taking the lines empties the capture, so the next call sees only what was logged in between.
  for (test_log::Line& line : test_log::capture().take()) {
    if (line.level == util::log::Level::Warn) out.push_back(std::move(line.message));
  }
  return out;
}

// EXPECT_EQ does not end the test, so an empty list has to give a default entity here instead of
// reaching front().
MapEntity only(const std::vector<MapEntity>& entities) {
  EXPECT_EQ(entities.size(), 1u);
  return entities.empty() ? MapEntity{} : entities.front();
}

TEST(MapEntities, FullUnitLine) {
  // The columns are owner, type, health, x, y, facing, mission, tag, veterancy, group, bridge
  // flag, follows and the two autocreate flags.
  const MapEntity unit = only(entities_of("[Units]\n0=Americans,MTNK,256,50,60,64,Guard,None,0,-1,0,-1,0,1\n"));
  EXPECT_EQ(unit.category, EntityCategory::Unit);
  EXPECT_EQ(unit.owner, "Americans");
  EXPECT_EQ(unit.type_name, "MTNK");
  EXPECT_EQ(unit.health, 256);
  EXPECT_EQ(unit.rx, 50);
  EXPECT_EQ(unit.ry, 60);
  EXPECT_EQ(unit.facing, 64);
  EXPECT_EQ(unit.mission, MissionType::Guard);
  // The word None is kept as text, unlike a missing tag column, which leaves the tag empty.
  EXPECT_EQ(unit.tag, "None");
  EXPECT_EQ(unit.veterancy, 0);
  EXPECT_EQ(unit.group, -1);
  EXPECT_FALSE(unit.on_bridge);
  EXPECT_EQ(unit.follows, -1);
  EXPECT_FALSE(unit.autocreate_no);
  EXPECT_TRUE(unit.autocreate_yes);
  EXPECT_EQ(unit.structure, map::entities::StructureColumns{});
}

TEST(MapEntities, ShortLinesTakeTheDefaults) {
  // Seven fields end at the mission. The missing tag, veterancy and follows stay empty, whereas
  // group falls back to -1 and both autocreate flags to true.
  const MapEntity unit = only(entities_of("[Units]\n0=Americans,MTNK,256,50,60,64,Guard\n"));
  EXPECT_FALSE(unit.tag);
  EXPECT_FALSE(unit.veterancy);
  EXPECT_EQ(unit.group, -1);
  EXPECT_FALSE(unit.on_bridge);
  EXPECT_FALSE(unit.follows);
  EXPECT_TRUE(unit.autocreate_no);
  EXPECT_TRUE(unit.autocreate_yes);

  // Aircraft lines have no bridge or follows column, so the autocreate flags come straight after
  // the group, as fields 11 and 12.
  const MapEntity plane = only(entities_of("[Aircraft]\n0=Soviets,PLANE,100,1,2,3,Nowhere,T1,50,2,0,0\n"));
  EXPECT_EQ(plane.category, EntityCategory::Aircraft);
  EXPECT_FALSE(plane.mission);  // not a mission name
  EXPECT_EQ(plane.tag, "T1");
  EXPECT_EQ(plane.veterancy, 50);
  EXPECT_EQ(plane.group, 2);
  EXPECT_FALSE(plane.autocreate_no);
  EXPECT_FALSE(plane.autocreate_yes);
  EXPECT_FALSE(plane.follows);
}

TEST(MapEntities, RejectedLinesAreSkippedWithAWarning) {
  // Drops what earlier tests logged, because each case compares the complete list of warnings.
  test_log::capture().take();
  struct Case {
    std::string text;
    std::string warning;
  };
  // A coordinate is cut to 16 bits and read as signed, and a negative result is refused: 40000
  // becomes 40000 - 65536 = -25536. When both are bad, only x is reported. Count warnings name the
  // section, such as [Units], but coordinate warnings name the category, such as [Unit]. The
  // refused text is quoted as written, leading space included.
  const Case cases[] = {
      {"[Units]\n7=A,B,1,2,3\n", "[Units] key 7: expected >= 6 fields, got 5"},
      {"[Aircraft]\n7=A,B,1,2,3\n", "[Aircraft] key 7: expected >= 6 fields, got 5"},
      {"[Structures]\n7=A,B,1,2,3\n", "[Structures] key 7: expected >= 6 fields, got 5"},
      {"[Infantry]\n7=A,B,1,2,3,0,Guard\n", "[Infantry] key 7: expected >= 8 fields, got 7"},
      {"[Units]\n7=A,B,1,-1,3,0\n", "[Unit] key 7: invalid X '-1'"},
      {"[Units]\n7=A,B,1,40000,-3,0\n", "[Unit] key 7: invalid X '40000'"},
      {"[Aircraft]\n7=A,B,1,3,32768,0\n", "[Aircraft] key 7: invalid Y '32768'"},
      {"[Structures]\n7=A,B,1,3, -2,0\n", "[Structure] key 7: invalid Y ' -2'"},
      {"[Infantry]\n7=A,B,1,-9,3,0,Guard,0\n", "[Infantry] key 7: invalid X '-9'"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(entities_of(c.text).empty()) << c.text;
    EXPECT_EQ(warnings(), std::vector<std::string>{c.warning}) << c.text;
  }
}

TEST(MapEntities, FieldsSplitTheStrtokWayAndKeepLowBits) {
  const auto fields =
      map::entities::object_line_fields(*IniFile::load_plain("[Units]\n1=a,b,,c,,,d\n").section("Units"), "1", 4);
  // A run of commas is one separator, so an empty column does not hold its place: c becomes the
  // third field and later ones move left.
  EXPECT_EQ(fields, (std::vector<std::string>{"a", "b", "c", "d"}));
  const MapEntity far = only(entities_of("[Units]\n0=A,B,1,70000,2,0\n"));
  // 70000 - 65536 = 4464 is positive in 16 bits, so this line passes although 40000 does not.
  EXPECT_EQ(far.rx, 70000 & 0xFFFF);
}

TEST(MapEntities, InfantryLinesInBothLayouts) {
  // This layout packs both coordinates into one field: 6450 = 50 * 128 + 50. That leaves seven
  // fields instead of eight, so the same line is refused under format 4 below.
  const std::string old_line = "[Infantry]\n3=Americans,E1,256,6450,0,Guard,64\n";
  const MapEntity old = only(entities_of(old_line, 0));
  EXPECT_EQ(old.category, EntityCategory::Infantry);
  EXPECT_EQ(old.rx, 50);
  EXPECT_EQ(old.ry, 50);
  EXPECT_EQ(old.subcell, 0);
  EXPECT_EQ(old.mission, MissionType::Guard);
  EXPECT_EQ(old.facing, 64);
  EXPECT_FALSE(old.tag);

  test_log::capture().take();
  EXPECT_TRUE(entities_of(old_line, 4).empty());
  EXPECT_EQ(warnings(), std::vector<std::string>{"[Infantry] key 3: expected >= 8 fields, got 7"});

  struct Case {
    std::string subcell;
    std::string facing;
    std::uint8_t expected_subcell;
    std::uint8_t expected_facing;
  };
  // Facing is clamped to 0 to 255, so 300 gives 255 and not its low byte, 44. The sub-cell ends up
  // within 0 to 4, but 256 gives 0 rather than 4, which fits taking the low byte as signed before
  // clamping.
  const Case cases[] = {{"7", "300", 4, 255}, {"-2", "-5", 0, 0}, {"3", "0", 3, 0}, {"256", "255", 0, 255}};
  for (const Case& c : cases) {
    const MapEntity man =
        only(entities_of("[Infantry]\n1=A,E1,1,2,3," + c.subcell + ",Guard," + c.facing + ",Tg,75,4,1,0,0\n"));
    EXPECT_EQ(man.subcell, c.expected_subcell) << c.subcell;
    EXPECT_EQ(man.facing, c.expected_facing) << c.facing;
    EXPECT_EQ(man.tag, "Tg");
    EXPECT_EQ(man.veterancy, 75);
    EXPECT_EQ(man.group, 4);
    EXPECT_TRUE(man.on_bridge);
    EXPECT_FALSE(man.autocreate_no);
    EXPECT_FALSE(man.autocreate_yes);
  }
}

TEST(MapEntities, StructureColumns) {
  // Field 11 is the upgrade count, field 12 the spotlight, and fields 13 to 15 the upgrade names.
  const MapEntity full = only(entities_of("[Structures]\n0=A,GAPOWR,256,5,6,32,Tg,1,0,0,2,3,U1,U2,U3,1,0\n"));
  EXPECT_EQ(full.category, EntityCategory::Structure);
  EXPECT_EQ(full.tag, "Tg");
  EXPECT_TRUE(full.ai_sellable);
  EXPECT_FALSE(full.powered);
  EXPECT_EQ(full.structure.upgrade_count, 2);
  EXPECT_EQ(full.structure.spotlight, 3);
  EXPECT_EQ(full.structure.upgrades, (std::array<std::optional<std::string>, 3>{"U1", "U2", "U3"}));
  EXPECT_TRUE(full.ai_repairable);
  // Structure lines carry no mission, veterancy or group, so the first two stay empty and group is
  // -1.
  EXPECT_FALSE(full.mission);
  EXPECT_FALSE(full.veterancy);
  EXPECT_EQ(full.group, -1);

  const MapEntity nine = only(entities_of("[Structures]\n0=A,GAPOWR,256,5,6,32,Tg,0,1\n"));
  EXPECT_TRUE(nine.powered);
  EXPECT_EQ(nine.structure.spotlight, 1);
  EXPECT_EQ(nine.structure.upgrade_count, 0);
  // The count is taken as given: 3 upgrades with no names after it leave the name slots empty.
  const MapEntity eleven = only(entities_of("[Structures]\n0=A,GAPOWR,256,5,6,32,Tg,0,1,1,3\n"));
  EXPECT_EQ(eleven.structure.upgrade_count, 3);
  EXPECT_EQ(eleven.structure.spotlight, 1);
  EXPECT_EQ(eleven.structure.upgrades[0], std::nullopt);
}

TEST(MapEntities, DerelictsAndSectionOrder) {
  test_log::capture().take();
  // The result runs units, aircraft, infantry, structures, whatever the order in the text.
  // Derelict entries match structures by key: 5=yes marks S1, while 6=no leaves S2 unmarked.
  const auto entities = entities_of(
      "[Structures]\n5=A,S1,1,1,1,0\n6=A,S2,1,1,1,0\n[TilmDerelicts]\n5=yes\n6=no\n"
      "[Infantry]\n0=A,E1,1,1,1,0,Guard,0\n[Units]\n0=A,U1,1,1,1,0\n[Aircraft]\n0=A,P1,1,1,1,0\n");
  ASSERT_EQ(entities.size(), 5u);
  std::vector<std::string> order;
  for (const MapEntity& e : entities) order.push_back(e.type_name);
  EXPECT_EQ(order, (std::vector<std::string>{"U1", "P1", "E1", "S1", "S2"}));
  EXPECT_TRUE(entities[3].structure.derelict);
  EXPECT_FALSE(entities[4].structure.derelict);
  EXPECT_EQ(test_log::capture().take_messages(),
            std::vector<std::string>{"Parsed 5 map entities (1 units, 1 aircraft, 1 infantry, 2 structures)"});

  EXPECT_FALSE(only(entities_of("[Structures]\n5=A,S1,1,1,1,0\n")).structure.derelict);
  EXPECT_TRUE(entities_of("[Basic]\nName=x\n").empty());
  // The parse of the single structure logged too, so only the last message counts. A map with no
  // object sections still logs its summary.
  EXPECT_EQ(test_log::capture().take_messages().back(),
            "Parsed 0 map entities (0 units, 0 aircraft, 0 infantry, 0 structures)");
}

TEST(EntityCategory, ConversionFootAndForms) {
  using rules::object_type::ObjectCategory;
  EXPECT_EQ(map::entities::from_object_category(ObjectCategory::Vehicle), EntityCategory::Unit);
  EXPECT_EQ(map::entities::from_object_category(ObjectCategory::Infantry), EntityCategory::Infantry);
  EXPECT_EQ(map::entities::from_object_category(ObjectCategory::Aircraft), EntityCategory::Aircraft);
  EXPECT_EQ(map::entities::from_object_category(ObjectCategory::Building), EntityCategory::Structure);
  EXPECT_FALSE(map::entities::is_foot(EntityCategory::Structure));
  EXPECT_TRUE(map::entities::is_foot(EntityCategory::Aircraft));
  EXPECT_EQ(util::save_codec::to_json_text(EntityCategory::Aircraft).value(), "\"Aircraft\"");

  const auto written = util::save_codec::serialize(EntityCategory::Aircraft);
  ASSERT_TRUE(written);
  // The binary form is the category's index in four bytes, lowest first. Aircraft is 3 and the
  // last one, so 4 must be refused.
  EXPECT_EQ(*written, (std::vector<std::uint8_t>{3, 0, 0, 0}));
  EXPECT_FALSE(util::save_codec::deserialize<EntityCategory>(std::vector<std::uint8_t>{4, 0, 0, 0}));
}

}  // namespace
