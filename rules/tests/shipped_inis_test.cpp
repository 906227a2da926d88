/*
 * Checks how game files are traced to the archive or loose file they come from and compared with
 * the retail copies. The fixture tests first write archives and loose files, then open an
 * AssetStore, and then hand that store to a ShippedInis, a FolderFiles or a free function. File
 * contents are short strings that often name their archive or differ in one value, so that picking
 * the wrong copy shows up in the compared text.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "room_store.h"
#include "rules/retail_sources.h"

namespace {

using namespace rules::retail_sources;
using room_test::bytes;
using room_test::text;

// The loose artmd.ini below changes Picture and keeps Strength, so the two differ in a drawing key
// alone.
const std::string kArt = "[Tank]\nPicture=TANK\nStrength=100\n";

class ShippedInisTest : public room_test::RoomStoreTest {};

TEST(SourceDescriptions, TellShippedSourcesAndGameFolderFiles) {
  struct Case {
    std::string_view source;
    bool shipped;
    std::string_view outermost;
    std::string_view folder_file;
  };
  // A chain is split at an arrow with spaces around it. The part before the arrow, trimmed but in
  // its own case, is the outermost archive; du2.mix->local.mix has no spaces, so it stays one name
  // and is not shipped. A loose source keeps its full text as outermost, while its folder file is
  // the last path part: /game/mods/ gives mods despite the closing slash.
  const Case cases[] = {
      {"loose:/game/rulesmd.ini", false, "loose:/game/rulesmd.ini", "rulesmd.ini"},
      {"loose:/game/mods/", false, "loose:/game/mods/", "mods"},
      {"loose:..", false, "loose:..", ".."},
      {"expandmd01.mix -> x.mix", true, "expandmd01.mix", "expandmd01.mix"},
      {"  DU2MD.MIX  -> localmd.mix", true, "DU2MD.MIX", "DU2MD.MIX"},
      {"langmd.mix", true, "langmd.mix", "langmd.mix"},
      {"expandmd02.mix", false, "expandmd02.mix", "expandmd02.mix"},
      {"du2.mix->local.mix", false, "du2.mix->local.mix", "du2.mix->local.mix"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shipped_source(c.source), c.shipped) << c.source;
    EXPECT_EQ(outermost_archive(c.source), c.outermost) << c.source;
    EXPECT_EQ(game_folder_file(c.source), c.folder_file) << c.source;
  }
}

TEST_F(ShippedInisTest, ShippedCopiesFollowTheRetailPrecedence) {
  archive("langmd.mix", {{"a.ini", bytes("langmd")}});
  archive("language.mix", {{"a.ini", bytes("language")}, {"b.ini", bytes("language")}});
  install({{"a.ini", bytes("expand")}, {"b.ini", bytes("expand")}, {"c.ini", bytes("expand")}},
          {{"d.ini", bytes("localmd")}, {"f.ini", bytes("localmd")}},
          {{"e.ini", bytes("local")}, {"f.ini", bytes("local")}, {"g.ini", bytes("local")}});
  // du2md.mix and du2.mix hold some names directly as well.
  archive("du2md.mix", {{"localmd.mix", store_test::mix({{"d.ini", bytes("localmd")}, {"f.ini", bytes("localmd")}})},
                        {"c.ini", bytes("du2md")},
                        {"d.ini", bytes("du2md")}});
  archive("du2.mix",
          {{"local.mix",
            store_test::mix({{"e.ini", bytes("local")}, {"f.ini", bytes("local")}, {"g.ini", bytes("local")}})},
           {"e.ini", bytes("du2")}});
  const assets::asset_manager::AssetStore store = open_store();
  ShippedInis shipped(store);
  struct Case {
    std::string_view name;
    std::string_view archive;
    std::string_view content;
  };
  // The winners put langmd.mix before language.mix, then expandmd01.mix, then du2md.mix. A file
  // held directly beats the same name in a nested archive, so d.ini reads du2md and not localmd.
  // f.ini is taken from localmd.mix rather than local.mix, yet is reported under the outer
  // du2md.mix. B.INI finds b.ini, so case does not matter.
  const Case cases[] = {{"a.ini", "langmd.mix", "langmd"},     {"B.INI", "language.mix", "language"},
                        {"c.ini", "expandmd01.mix", "expand"}, {"d.ini", "du2md.mix", "du2md"},
                        {"e.ini", "du2.mix", "du2"},           {"f.ini", "du2md.mix", "localmd"},
                        {"g.ini", "du2.mix", "local"}};
  for (const Case& c : cases) {
    const auto copy = shipped.shipped(c.name);
    // An ASSERT, because the following lines dereference the copy.
    ASSERT_TRUE(copy) << c.name;
    EXPECT_EQ(copy->archive, c.archive) << c.name;
    EXPECT_EQ(text(copy->bytes), c.content) << c.name;
  }
  EXPECT_FALSE(shipped.shipped("h.ini"));
}

TEST_F(ShippedInisTest, UsedCopiesCompareWithoutDrawingKeys) {
  install({{"artmd.ini", bytes(kArt)}, {"rulesmd.ini", bytes("[General]\nA=1\n")}});
  loose_file("artmd.ini", "[Tank]\nPicture=OTHER\nStrength=100\n");
  loose_file("rulesmd.ini", "[General]\nA=2\n");
  loose_file("mine.ini", "[X]\nY=1\n");
  const assets::asset_manager::AssetStore store = open_store();
  ShippedInis shipped(store);

  // The loose file wins over the archive, but its changed Picture does not count, so it is still
  // Unchanged.
  const auto art = shipped.used("artmd.ini");
  ASSERT_TRUE(art);
  EXPECT_EQ(art->kind, UsedIni::Kind::Unchanged);
  EXPECT_TRUE(art->source.starts_with("loose:"));

  // The name is trimmed before the lookup. The loose A=2 is in use, while shipped_bytes still
  // gives the archive's A=1 to compare against.
  const auto rules = shipped.used(" rulesmd.ini ");
  ASSERT_TRUE(rules);
  EXPECT_EQ(rules->kind, UsedIni::Kind::Changed);
  ASSERT_TRUE(rules->shipped_bytes());
  EXPECT_EQ(text(*rules->shipped_bytes()), "[General]\nA=1\n");

  // With no retail copy to compare against, a file counts as Changed and has no shipped bytes.
  const auto mine = shipped.used("mine.ini");
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->kind, UsedIni::Kind::Changed);
  EXPECT_FALSE(mine->shipped_bytes());

  // A blank name or one found nowhere gives no result, unlike mine.ini, which exists without being
  // shipped.
  EXPECT_FALSE(shipped.used("   "));
  EXPECT_FALSE(shipped.used("none.ini"));
}

TEST_F(ShippedInisTest, UnchangedCopiesOfTheArchivesAndByteEqualFiles) {
  install({{"artmd.ini", bytes(kArt)}, {"rulesmd.ini", bytes("[General]\nA=1\n")}});
  loose_file("rulesmd.ini", "[General]\nA=1\n");
  const assets::asset_manager::AssetStore store = open_store();
  ShippedInis shipped(store);
  // No loose artmd.ini exists here, so the copy in use is the shipped one and its source is the
  // archive's name.
  const auto art = shipped.used("artmd.ini");
  ASSERT_TRUE(art);
  EXPECT_EQ(art->kind, UsedIni::Kind::Unchanged);
  EXPECT_EQ(art->source, "expandmd01.mix");
  EXPECT_EQ(text(*art->shipped_bytes()), kArt);
  EXPECT_EQ(shipped.used("rulesmd.ini")->kind, UsedIni::Kind::Unchanged);
}

TEST_F(ShippedInisTest, ChangingFilesAreListedOnceEach) {
  install({{"rulesmd.ini", bytes("[A]\nx=1\n")},
           {"artmd.ini", bytes("[A]\nStrength=1\n")},
           {"aimd.ini", bytes("[A]\nx=1\n")}});
  // Mounted before expandmd01.mix: its INIs replace the shipped ones.
  archive("expandmd02.mix", {{"rulesmd.ini", bytes("[A]\nx=2\n")}, {"artmd.ini", bytes("[A]\nStrength=2\n")}});
  loose_file("aimd.ini", "[A]\nx=3\n");
  const assets::asset_manager::AssetStore store = open_store();
  const std::string_view names[] = {"rulesmd.ini", "artmd.ini", "aimd.ini", "missing.ini"};
  // Two of the names lead to expandmd02.mix, which is listed once, at the place of the first. The
  // loose aimd.ini is listed by its plain file name, and missing.ini adds nothing.
  const auto files = files_changing_shipped_inis(store, names);
  EXPECT_EQ(files, (std::vector<std::string>{"expandmd02.mix", "aimd.ini"}));
}

TEST_F(ShippedInisTest, OriginalFilesNameTheRetailArchives) {
  install({{"artmd.ini", bytes("[A]\nx=1\n")}, {"aimd.ini", bytes("[A]\nx=1\n")}},
          {{"rulesmd.ini", bytes("[A]\nx=1\n")}});
  loose_file("aimd.ini", "[A]\nx=2\n");
  const assets::asset_manager::AssetStore store = open_store();
  // Drains what opening the store logged, so that the warnings collected below come from
  // original_files.
  rules_test::capture_logs().take();
  const DifferingIni entries[] = {
      {"rulesmd.ini", false}, {"artmd.ini", false}, {"artmd.ini", true}, {"aimd.ini", false}, {"aimd.ini", true}};
  const OriginalFiles original = original_files(store, "rulesmd.ini", entries);
  // rulesmd.ini was installed in localmd.mix and not in expandmd01.mix, which is what marks the
  // expansion as unpatched.
  EXPECT_TRUE(original.unpatched_expansion);
  EXPECT_EQ(original.archives, (std::vector<std::string>{"expandmd01.mix"}));
  std::vector<std::string> warnings;
  for (const auto& line : rules_test::capture_logs().take()) {
    if (line.level == util::log::Level::Warn && line.target == kLogTarget) warnings.push_back(line.message);
  }
  // Warnings are given per entry, so artmd.ini appears twice, while the archive list above names
  // expandmd01.mix once. aimd.ini also has two entries, but its loose file is in use, and just one
  // of them leads to the archive.
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Zudo's Revenge without patch 1.001: rulesmd.ini comes from du2md.mix's localmd.mix, as no "
                          "expandmd01.mix holds one",
                          "artmd.ini in expandmd01.mix is not the original game's",
                          "artmd.ini in expandmd01.mix is not the original game's",
                          "aimd.ini in expandmd01.mix is not the original game's"}));
}

TEST_F(ShippedInisTest, DrawingKeysOfArtAndTheaterInis) {
  install({{"TEMPERATmd.ini", bytes("[A]\nx=1\n")}});
  const assets::asset_manager::AssetStore store = open_store();
  // Names are matched without regard to case or surrounding spaces.
  EXPECT_EQ(tilm_drawing_keys(store, " ARTMD.INI ").size(), 7u);
  EXPECT_EQ(tilm_drawing_keys(store, "temperatmd.ini"), (std::vector<std::string_view>{"PictureFileName"}));
  EXPECT_EQ(tilm_drawing_keys(store, "SNOWmd.ini"), (std::vector<std::string_view>{"PictureFileName"}));
  EXPECT_TRUE(tilm_drawing_keys(store, "rulesmd.ini").empty());
}

TEST_F(ShippedInisTest, RegisteredRetailArchivesAndTheirNestedCounterparts) {
  install({{"a.ini", bytes("x")}});
  archive("du2md.mix", {{"localmd.mix", store_test::mix({{"l.ini", bytes("l")}})},
                        {"conqmd.mix", store_test::mix({{"c.shp", bytes("retail")}})}});
  const assets::asset_manager::AssetStore store = open_store();
  std::vector<std::pair<std::string, std::optional<std::string>>> listed;
  for (const auto& record : registered_retail(store)) listed.emplace_back(record.source, record.inner);
  // The order is part of the check. Nested archives follow the outer ones under a chained source,
  // whereas conqmd.mix, written inside du2md.mix, is listed under its own name and is the one
  // record with an inner name.
  const std::vector<std::pair<std::string, std::optional<std::string>>> expected = {
      {"expandmd01.mix", std::nullopt},
      {"du2md.mix", std::nullopt},
      {"du2.mix", std::nullopt},
      {"du2md.mix -> localmd.mix", std::nullopt},
      {"du2.mix -> local.mix", std::nullopt},
      {"conqmd.mix", "conqmd.mix"}};
  EXPECT_EQ(listed, expected);
}

TEST_F(ShippedInisTest, FolderFilesNoteFilesThatChangeWhatIsDerived) {
  install({{"a.shp", bytes("1234")}, {"b.shp", bytes("1234")}, {"c.shp", bytes("1234")}});
  loose_file("a.shp", "1299");  // same first two bytes
  loose_file("b.shp", "9999");
  loose_file("new.shp", "1234");
  const assets::asset_manager::AssetStore store = open_store();
  FolderFiles files(store);
  NotedFiles noted;
  // Stands for whatever a caller derives from a file, here its first two bytes. The min keeps
  // first() within a span shorter than two.
  auto head = [](std::span<const std::uint8_t> b) {
    return std::optional(text(b.first(std::min<std::size_t>(2, b.size()))));
  };
  EXPECT_EQ(text(*files.read_noting("a.shp", noted, head)), "1299");
  EXPECT_EQ(text(*files.read_noting("b.shp", noted, head)), "9999");
  EXPECT_EQ(text(*files.read_noting("c.shp", noted, head)), "1234");
  EXPECT_TRUE(files.read_noting("new.shp", noted, head));
  EXPECT_FALSE(files.read_noting("gone.shp", noted, head));
  // A file is noted when the derived value differs from the retail one, not when the bytes do.
  // a.shp gives 12 either way and stays out, b.shp gives 99 against 12, and new.shp has no retail
  // copy. c.shp is the archive's own, and gone.shp was not found.
  EXPECT_EQ(noted, (NotedFiles{"b.shp", "new.shp"}));

  NotedFiles stand_ins;
  const std::string_view candidates[] = {"gone.shp", "c.shp"};
  // The result tells whether the given value differs from what the candidates yield. gone.shp is
  // passed over and c.shp yields 12, so 12 gives false and 99 gives true.
  EXPECT_FALSE(files.note_stand_in("b.shp", std::optional<std::string>("12"), candidates, stand_ins, head));
  EXPECT_TRUE(files.note_stand_in("b.shp", std::optional<std::string>("99"), candidates, stand_ins, head));
  EXPECT_TRUE(files.note_stand_in("c.shp", std::optional<std::string>("99"), candidates, stand_ins, head));
  EXPECT_TRUE(files.note_stand_in("unknown.shp", std::optional<std::string>("99"), candidates, stand_ins, head));
  const std::string_view nowhere[] = {"gone.shp"};
  EXPECT_FALSE(files.note_stand_in("b.shp", std::optional<std::string>(), nowhere, stand_ins, head));
  EXPECT_TRUE(files.note_stand_in("b.shp", std::optional<std::string>("12"), nowhere, stand_ins, head));
  // c.shp returned true above but is not noted, since it comes from the retail archive;
  // unknown.shp has no retail copy and is. b.shp differed twice and is held once.
  EXPECT_EQ(stand_ins, (NotedFiles{"b.shp", "unknown.shp"}));
}

TEST_F(ShippedInisTest, MatchAiFileReadsTheStore) {
  install({{"a.ini", bytes("x")}});
  const assets::asset_manager::AssetStore store = open_store();
  // Of the flag pairs tried, true with false alone gives a match, and the same pair fails on a
  // store opened with the last argument true.
  EXPECT_TRUE(match_ai_file(store, true, false));
  EXPECT_FALSE(match_ai_file(store, true, true));
  EXPECT_FALSE(match_ai_file(store, false, false));
  const assets::asset_manager::AssetStore modded = open_store(room_test::OnyxSetting::Off, true);
  EXPECT_FALSE(match_ai_file(modded, true, false));
}

}  // namespace
