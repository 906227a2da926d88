/*
 * Feeds small map texts and archives to the map reader and checks the parsed fields, the errors
 * and the log lines. Input arrives by several ways: plain text goes through MapFile::from_bytes,
 * stored files may also be archives from which the map is picked, and transferred bytes pass
 * stricter checks. Other tests lay extra INI files over a loaded map, take its overlay packs and
 * fill in the home waypoint. The include tests depend on the mode object, which has to exist
 * before the bytes are expanded.
 */
#include "map/map_file.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/mix_archive.h"
#include "assets/tests/mix_test_writer.h"
#include "map_file_test_writer.h"
#include "rules/onyx_switch.h"
#include "test_support/capture_log.h"

namespace {

using map::map_error::MapError;
using map::map_file::MapFile;
using map::map_file::MapSmudgeEntry;
using map::map_header::MapHeader;
using map_file_test::bytes;
using map_file_test::iso_pack;
using map_file_test::map_text;
using packed_test::Bytes;
using packed_test::cell_record;

std::expected<MapFile, MapError> load(std::string_view text) { return MapFile::from_bytes(bytes(text)); }

// For tests whose map has to load. A gtest ASSERT cannot be used in a function that returns a
// value, so a failure is recorded with ADD_FAILURE and an empty map is returned; the caller runs
// on and may report further failures that follow from the first.
MapFile load_ok(std::string_view text) {
  auto map = load(text);
  if (!map) ADD_FAILURE() << map.error().message();
  return std::move(map).value_or(MapFile{});
}

Bytes mix(const std::vector<mix_test::File>& files) { return mix_test::write(mix_test::pack(files)); }

TEST(MapFile, MalformedMapsFailWithTheirErrors) {
  struct Case {
    std::string text;
    MapError error;
    std::string message;
  };
  const std::string cells = iso_pack({cell_record(1, 1, 0)});
  // One whole record of 11 bytes followed by 7 stray ones: the first is read, and the second stops
  // with "need 11 bytes, got 7".
  Bytes truncated_payload = cell_record(1, 1, 0);
  truncated_payload.insert(truncated_payload.end(), 7, 1);
  const std::string truncated =
      packed_test::packed_section("IsoMapPack5", util::lzo::compress_chunks(truncated_payload, 8192));
  // The dimension rows carry a good cell pack, so nothing but the size can refuse them. Neither
  // side may be 0 and the sum may be at most 1024, so 512 + 513 = 1025 fails. A missing Size reads
  // as 0x0, and -1 reads as 4294967295. A pack section whose values are all blank counts as
  // missing.
  const std::vector<Case> cases = {
      {"[Basic]\nName=x\n" + cells, MapError::MissingSection{"Map"}, "Missing [Map] section in map"},
      {"[Map]\nTheater=SNOW\n" + cells, MapError::InvalidDimensions{0, 0},
       "Map dimensions 0x0 exceed the fixed cell grid"},
      {"[Map]\nSize=0,0,0,64\n" + cells, MapError::InvalidDimensions{0, 64},
       "Map dimensions 0x64 exceed the fixed cell grid"},
      {"[Map]\nSize=0,0,512,513\n" + cells, MapError::InvalidDimensions{512, 513},
       "Map dimensions 512x513 exceed the fixed cell grid"},
      {"[Map]\nSize=0,0,1030,1\n" + cells, MapError::InvalidDimensions{1030, 1},
       "Map dimensions 1030x1 exceed the fixed cell grid"},
      {"[Map]\nSize=0,0,-1,2\n" + cells, MapError::InvalidDimensions{4294967295u, 2},
       "Map dimensions 4294967295x2 exceed the fixed cell grid"},
      {"[Map]\nSize=0,0,10,10\n", MapError::MissingIsoMapPack{}, "No [IsoMapPack5] data in map"},
      {"[Map]\nSize=0,0,10,10\n[IsoMapPack5]\n1=\n2=  \n", MapError::MissingIsoMapPack{},
       "No [IsoMapPack5] data in map"},
      {"[Map]\nSize=0,0,10,10\n" + truncated, MapError::CellDataTruncated{11, 7},
       "Cell data truncated: need 11 bytes, got 7"},
      {"[Map]\nSize=0,0,10,10\n" +
           packed_test::packed_section("IsoMapPack5", packed_test::raw_block(4, 65535, {1, 2, 3, 4})) +
           packed_test::packed_section("Unused", Bytes{}),
       MapError::Lzo{util::lzo::LzoError::InputTruncated{}}, "LZO decompress error: LZO: input truncated"},
  };
  for (const Case& c : cases) {
    const auto map = load(c.text);
    ASSERT_FALSE(map) << c.text;
    // Comparing the error value checks the numbers it carries as well as its kind.
    EXPECT_EQ(map.error(), c.error) << c.text;
    EXPECT_EQ(map.error().message(), c.message);
  }
}

TEST(MapFile, DimensionRuleAndSizeClass) {
  struct Case {
    std::string size;
    bool large;
  };
  // The class goes by width plus height: 256 + 256 = 512 is still small, 513 is large, and 512 +
  // 512 = 1024 is the largest sum that loads.
  for (const Case& c : std::vector<Case>{{"0,0,512,512", true}, {"0,0,256,256", false}, {"0,0,256,257", true}}) {
    MapFile map = load_ok(map_text(c.size));
    ASSERT_TRUE(map.authored_overlay_packs) << c.size;
    EXPECT_EQ(map.authored_overlay_packs->identity.large, c.large) << c.size;
  }
  // The extra parentheses are needed because the preprocessor would otherwise split the macro
  // argument at the comma inside the braces.
  EXPECT_FALSE((MapHeader{.width = 0, .height = 64}.fits_cell_grid()));
  // In 32 bits this sum wraps around to 1, which would look like a tiny map, so the check must not
  // rely on a wrapped sum.
  EXPECT_FALSE((MapHeader{.width = std::numeric_limits<std::uint32_t>::max(), .height = 2}.fits_cell_grid()));
  EXPECT_TRUE((MapHeader{.width = 1023, .height = 1}.fits_cell_grid()));
}

TEST(MapFile, ReadsTheHeader) {
  // Size stops after the width here, so the height falls back to 50, and the theater, fill and
  // level take their defaults. Without a LocalSize line the local size is all zeros.
  const MapFile plain = load_ok(map_text("0,0,64"));
  EXPECT_EQ(plain.header, (MapHeader{"TEMPERATE", "Clear", 0, 64, 50, {0, 0, 0, 0}}));
  // The theater is put in upper case and the fill is trimmed. A LocalSize that is present but
  // short is completed from the map's own width and height, giving 2,3,70,60, unlike a missing
  // one.
  const MapFile full = load_ok("[Map]\nTheater=snow\nFill=  Rough  \nLevel=3\nSize=9,9,70,60\nLocalSize=2,3\n" +
                               iso_pack({cell_record(1, 1, 0)}));
  EXPECT_EQ(full.header, (MapHeader{"SNOW", "Rough", 3, 70, 60, {2, 3, 70, 60}}));
}

TEST(MapFile, ReadsEverySectionAndKeepsTheIniWithoutDigest) {
  // Throws away lines logged earlier, so that the messages taken below come from this load alone.
  test_log::capture().take();
  const MapFile map = load_ok(map_text("0,0,50,40",
                                       "[Basic]\nName=Two Rivers\nNewINIFormat=4\n"
                                       "[Waypoints]\n0=12034\n"
                                       "[Terrain]\n12034=TREE01\n"
                                       "[Structures]\n0=Neutral,GAPOWR,256,34,12,0,None,1,0,1,0,0,None,None,None,1,0\n"
                                       "[Tags]\nT1=0,tag one,TR1\n"
                                       "[Digest]\n1=abc\n"));
  EXPECT_EQ(map.basic.name, "Two Rivers");
  EXPECT_EQ(map.cells.size(), 1u);
  EXPECT_EQ(map.cell_lookups.size(), 1u);
  ASSERT_TRUE(map.waypoints.contains(0));
  // A position is stored as ry * 1000 + rx, so 12034 is rx 34, ry 12.
  EXPECT_EQ(map.waypoints.at(0).rx, 34);
  EXPECT_EQ(map.terrain_objects, (std::vector<map::terrain_objects::TerrainObject>{{34, 12, "TREE01"}}));
  ASSERT_EQ(map.entities.size(), 1u);
  EXPECT_EQ(map.entities[0].type_name, "GAPOWR");
  EXPECT_TRUE(map.tags.contains("T1"));
  // [Digest] is dropped from the kept ini while the other sections stay available there.
  EXPECT_EQ(map.ini.section("Digest"), nullptr);
  EXPECT_NE(map.ini.section("Basic"), nullptr);
  const auto lines = test_log::capture().take_messages();
  // The single cell comes from map_text, whose record has tile 7, hence the equal minimum and
  // maximum.
  EXPECT_NE(std::ranges::find(lines,
                              "IsoMapPack5: 1 cells, 0 raw-negative, 0 positive-0xFFFF no-tile, tile_index "
                              "min=7, max=7, distinct=1"),
            lines.end());
  // A map without a preview still loads; the lack is only logged.
  EXPECT_NE(std::ranges::find(lines,
                              "Map preview unavailable; continuing without preview because [Preview] size or "
                              "[PreviewPack] data is missing"),
            lines.end());
}

TEST(MapFile, ReadsSmudges) {
  // Names are put in upper case. An entry is dropped when its fourth field is 1 (CR3), when it has
  // too few fields (CR4) or when it is blank. 70000 is cut to 16 bits, 70000 - 65536 = 4464, and
  // the empty field of CR6 is skipped, so 7 and 8 become its position.
  const MapFile map = load_ok(map_text("0,0,50,40",
                                       "[Smudge]\n0=cr1,10,20\n1=CR2,11,21,0\n2=CR3,1,2,1\n3=CR4,5\n4=\n"
                                       "5=cr5,70000,3\n6=CR6,,7,8\n"));
  EXPECT_EQ(map.smudges,
            (std::vector<MapSmudgeEntry>{{"CR1", 10, 20}, {"CR2", 11, 21}, {"CR5", 4464, 3}, {"CR6", 7, 8}}));
}

TEST(MapFile, OverlayPacksAreTakenOnce) {
  MapFile map = load_ok(map_text());
  // map_text writes no overlay sections, and the pack is there all the same.
  ASSERT_NE(map.overlay_data_pack(), nullptr);
  auto first = map.take_authored_overlay_packs();
  ASSERT_TRUE(first);
  // Taking moves the packs out of the map, so the accessor gives null afterwards and a second take
  // is an error instead of an empty result.
  EXPECT_EQ(map.overlay_data_pack(), nullptr);
  const auto second = map.take_authored_overlay_packs();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message(), "authored OverlayPack/OverlayDataPack receipt was already consumed");
  auto [identity, data] = std::move(*first).into_parts();
  EXPECT_FALSE(identity.large);
  // Even an empty list of additions yields a map with its packs present again, so the taken state
  // does not pass on to the new map.
  auto again = MapFile::with_additions(std::move(map), {});
  ASSERT_TRUE(again);
  EXPECT_NE(again->overlay_data_pack(), nullptr);
}

TEST(MapFile, AdditionsAreLaidOverTheMapInOrder) {
  const MapFile map = load_ok(map_text("0,0,50,40", "[Basic]\nName=First\n"));
  // Later text wins: the second name replaces the first, and 5006 adds waypoint 3 at rx 6, ry 5.
  const std::vector<rules::ini_parser::IniFile> additions = {packed_test::ini("[Basic]\nName=Second\n"),
                                                             packed_test::ini("[Waypoints]\n3=5006\n")};
  const auto added = MapFile::with_additions(map, additions);
  ASSERT_TRUE(added) << added.error().message();
  EXPECT_EQ(added->basic.name, "Second");
  ASSERT_TRUE(added->waypoints.contains(3));
  EXPECT_EQ(added->waypoints.at(3).ry, 5);
}

TEST(MapFile, HomeWaypoint) {
  struct Case {
    std::string extra;
    std::uint32_t number;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> cell;
  };
  // The number is 699 unless HomeCell names another. A waypoint that is absent or 0 is placed at
  // 80,80, which is (100 + 60) / 2 for this map, while an authored 5006 is kept as 6,5. The
  // numbers 20000 and -1, read as 4294967295, get no waypoint.
  const std::vector<Case> cases = {
      {"", 699, std::pair<std::uint16_t, std::uint16_t>{80, 80}},
      {"[Basic]\nHomeCell=20000\n", 20000, std::nullopt},
      {"[Basic]\nHomeCell=-1\n", 4294967295u, std::nullopt},
      {"[Waypoints]\n699=0\n", 699, std::pair<std::uint16_t, std::uint16_t>{80, 80}},
      {"[Waypoints]\n699=5006\n", 699, std::pair<std::uint16_t, std::uint16_t>{6, 5}},
      {"[Basic]\nHomeCell=4\n", 4, std::pair<std::uint16_t, std::uint16_t>{80, 80}},
  };
  for (const Case& c : cases) {
    MapFile map = load_ok(map_text("0,0,100,60", c.extra));
    map.initialize_authored_home_waypoint();
    const auto it = map.waypoints.find(c.number);
    if (!c.cell) {
      EXPECT_EQ(it, map.waypoints.end()) << c.extra;
      continue;
    }
    ASSERT_NE(it, map.waypoints.end()) << c.extra;
    EXPECT_EQ(std::pair(it->second.rx, it->second.ry), *c.cell) << c.extra;
  }
}

TEST(MapFile, StoredBytesAreTextOrAnArchive) {
  const std::string text = map_text();
  // The map stands between a binary member and an unrelated INI, so neither being first nor being
  // readable text is enough to be picked.
  const Bytes archive =
      mix({{"BLOB.BIN", Bytes(4000, 0xEE)}, {"LAKE.MAP", bytes(text)}, {"NOTES.INI", bytes("[A]\nb=1\n")}});
  const auto picked = map::map_file::ini_from_file_bytes(archive);
  ASSERT_TRUE(picked) << picked.error().message();
  EXPECT_NE(picked->section("IsoMapPack5"), nullptr);

  // A first zero byte alone does not make an archive.
  Bytes almost = {0, 'x', '\n'};
  // The added line break ends the junk line, so that [Map] starts a line of its own.
  const std::string tail = "\n" + text;
  almost.insert(almost.end(), tail.begin(), tail.end());
  const auto as_text = map::map_file::ini_from_file_bytes(almost);
  ASSERT_TRUE(as_text) << as_text.error().message();
  EXPECT_NE(as_text->section("Map"), nullptr);

  // These bytes begin with two zeros, and the Asset error shows that they were taken for an
  // archive and not for text.
  const auto broken = map::map_file::ini_from_file_bytes(Bytes{0, 0, 1});
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().is<MapError::Asset>());
}

// Up to 64 members are examined. With exactly 64 and no map among them the answer is that the pack
// is missing; one more member gives the budget error instead. An empty archive counts as having no
// map.
TEST(MapFile, ArchiveExaminationBudget) {
  auto members = [](std::size_t count) {
    std::vector<mix_test::File> files;
    for (std::size_t i = 0; i < count; ++i)
      files.push_back({"M" + std::to_string(i) + ".INI", bytes("[Other]\na=1\n")});
    return mix(files);
  };
  const auto at_limit = map::map_file::ini_from_file_bytes(members(64));
  ASSERT_FALSE(at_limit);
  EXPECT_EQ(at_limit.error(), MapError(MapError::MissingIsoMapPack{}));
  const auto over = map::map_file::ini_from_file_bytes(members(65));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message(), "MIX map selection exceeds its parsing budget");
  const auto empty = map::map_file::ini_from_file_bytes(mix({}));
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), MapError(MapError::MissingIsoMapPack{}));
}

TEST(MapFile, TransferredBytesAreCheckedStrictly) {
  const std::string map_ini = map_text();
  // An accepted description has [MultiMaps] and the section it lists. The rows below vary this:
  // without [MultiMaps] it is refused, and so is a section that the list does not name.
  const Bytes description = bytes("[MultiMaps]\n0=Lake\n[Lake]\nDescription=x\n");
  struct Case {
    std::string label;
    Bytes bytes;
    bool allow_mix;
    std::optional<std::string> error;  // none: the map INI is the answer
    bool onyx = false;                 // sections are found by their CRC index
  };
  // Plain text is accepted even where archives are not allowed. An archive may hold one map, and
  // its other members must be map descriptions, whereas a stored file may have unrelated members
  // beside its map.
  const std::vector<Case> cases = {
      {"text", bytes(map_ini), false, std::nullopt},
      {"control byte", bytes("[Map]\nSize=0,0,5,5\x01\n"), true,
       "Invalid transferred map: INI contains binary control bytes"},
      {"archive refused", mix({{"LAKE.MAP", bytes(map_ini)}}), false,
       "Invalid transferred map: seed must be plaintext INI"},
      {"archive", mix({{"LAKE.MAP", bytes(map_ini)}}), true, std::nullopt},
      {"with description", mix({{"LAKE.MAP", bytes(map_ini)}, {"LAKE.INI", description}}), true, std::nullopt},
      {"two maps", mix({{"A.MAP", bytes(map_ini)}, {"B.MAP", bytes(map_ini)}}), true,
       "Invalid transferred map: Ambiguous MIX map member"},
      {"not a description", mix({{"A.MAP", bytes(map_ini)}, {"B.INI", bytes("[Other]\na=1\n")}}), true,
       "Invalid transferred map: MIX member is not a map description"},
      {"unlisted section",
       mix({{"A.MAP", bytes(map_ini)}, {"B.INI", bytes("[MultiMaps]\n0=Lake\n[Lake]\na=1\n[Extra]\nb=2\n")}}), true,
       "Invalid transferred map: Unrelated MIX metadata section"},
      {"binary member", mix({{"A.MAP", bytes(map_ini)}, {"B.BIN", Bytes{1, 2, 3}}}), true,
       "Invalid transferred map: INI contains binary control bytes"},
  };
  for (const Case& c : cases) {
    // Declared as a named object so that it lives through the parsing below; a nameless temporary
    // would be gone at the end of this statement.
    const rules::onyx_switch::OnyxWay mode(rules::onyx_switch::OnyxWay::mode_of(c.onyx));
    const auto ini = map::map_file::ini_from_transfer_bytes(c.bytes, c.allow_mix);
    if (!c.error) {
      ASSERT_TRUE(ini) << c.label << ": " << ini.error().message();
      EXPECT_NE(ini->section("IsoMapPack5"), nullptr) << c.label;
    } else {
      ASSERT_FALSE(ini) << c.label;
      EXPECT_EQ(ini.error().message(), *c.error) << c.label;
    }
  }
  // None of these members is a map, yet 65 of them give the work limit error, so the limit is
  // reported ahead of what the members contain.
  std::vector<mix_test::File> many;
  for (int i = 0; i < 65; ++i) many.push_back({"F" + std::to_string(i), bytes("[A]\n")});
  const auto over = map::map_file::ini_from_transfer_bytes(mix(many), true);
  ASSERT_FALSE(over);
  EXPECT_TRUE(over.error().is<MapError::WrappedMapWorkLimit>());
}

TEST(MapFile, IncludesResolveOnlyInsideTheMapsOwnArchive) {
  const rules::onyx_switch::OnyxWay onyx(rules::onyx_switch::OnyxWay::mode_of(true));
  const std::string with_include = map_text("0,0,50,40", "[#include]\n1=EXTRA.INI\n");
  const Bytes extra = bytes("[Basic]\nName=Included\n");

  // The included name can only come from the EXTRA.INI member, since the map itself has no [Basic]
  // section.
  const auto inside = map::map_file::expanded_ini_from_file_bytes(
      mix({{"LAKE.MAP", bytes(with_include)}, {"EXTRA.INI", extra}}), "lake.mmx");
  ASSERT_TRUE(inside) << inside.error().message();
  const auto map = MapFile::from_ini(*inside);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->basic.name, "Included");

  struct Case {
    std::string label;
    Bytes bytes;
  };
  // In the two path rows a member with the bare file name is present, so it is the path that gets
  // refused and not a missing file. Loose text has no archive to look in, and so its include is
  // refused too.
  const std::vector<Case> refused = {
      {"loose text", bytes(with_include)},
      {"member missing", mix({{"LAKE.MAP", bytes(with_include)}})},
      {"outside path",
       mix({{"LAKE.MAP", bytes(map_text("0,0,50,40", "[#include]\n1=../rules.ini\n"))}, {"RULES.INI", extra}})},
      {"folder path",
       mix({{"LAKE.MAP", bytes(map_text("0,0,50,40", "[#include]\n1=sub/EXTRA.INI\n"))}, {"EXTRA.INI", extra}})},
  };
  for (const Case& c : refused) {
    const auto ini = map::map_file::expanded_ini_from_file_bytes(c.bytes, "lake.mmx");
    ASSERT_FALSE(ini) << c.label;
    EXPECT_TRUE(ini.error().is<MapError::IncludeRefused>()) << c.label << ": " << ini.error().message();
  }
}

// The same loose text that is refused above loads here, and its include list stays in the result
// as an ordinary section.
TEST(MapFile, IncludesStayUnreadOutsideTheOnyxMode) {
  const rules::onyx_switch::OnyxWay stock(rules::onyx_switch::OnyxWay::mode_of(false));
  const auto ini =
      map::map_file::expanded_ini_from_file_bytes(bytes(map_text("0,0,50,40", "[#include]\n1=EXTRA.INI\n")), "x");
  ASSERT_TRUE(ini) << ini.error().message();
  EXPECT_NE(ini->section("#include"), nullptr);
}

}  // namespace
