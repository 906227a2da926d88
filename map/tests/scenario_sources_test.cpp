/*
 * Checks how the list of skirmish maps is gathered from catalogs, archives, loose map files, the
 * downloaded-maps folder, built-in maps and the catalog of an outside client. The first tests hand
 * INI text straight to the record builders, with a callback standing in for the map lookup. The
 * others lay out real files under a scratch folder, then open an asset store over them and compare
 * the records and their order. Files are written before the store is opened, and a new store is
 * opened after they change. The downloaded-maps folder is a setting shared by the whole process,
 * so tests that need it skip themselves when it cannot be set.
 */
#include "map/scenario_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "assets/client_install.h"
#include "assets/csf_file.h"
#include "assets/mod_definition.h"
#include "assets/tests/csf_test_writer.h"
#include "assets/tests/mix_test_writer.h"
#include "map/map_lookup.h"
#include "map_file_test_writer.h"
#include "probe_store.h"
#include "scratch_folder.h"
#include "test_support/temp_dir.h"
#include "util/mod_package.h"

namespace map::scenario_sources {
namespace {

namespace fs = std::filesystem;
using map_file_test::bytes;
using rules::ini_parser::IniFile;
using Kind = ScenarioRecordSource::Kind;

// The [Basic] section comes last in what is passed on, so that callers can append further keys to
// it, such as MultiplayerOnly=no, or start a new section.
std::string named_map(std::string_view name) {
  return map_file_test::map_text("0,0,50,40", "[Basic]\nName=" + std::string(name) + "\n");
}

std::vector<std::string> file_names(const std::vector<SkirmishScenarioRecord>& records) {
  std::vector<std::string> out;
  for (const auto& record : records) out.push_back(record.file_name);
  return out;
}

// Sized against the 43-character limit of archive titles: 41 characters leave room for just two of
// the added player limits.
constexpr std::string_view kTitle41 = "A title of exactly forty-one characters..";

// Covers the ways an entry can go: ICEAGE has no description, GONE has no map, entry 3 is blank,
// Desc carries literal text and Keyed a string table key. MinPlayers=300 does not fit the 8-bit
// field.
const std::string kPkt =
    "[MultiMaps]\n1=ICEAGE\n2=GONE\n3=\n4=Desc\n5=Keyed\n"
    "[ICEAGE]\nGameMode=standard, teamgame\nMinPlayers=2\nMaxPlayers=8\n"
    "[Desc]\nDescriptionText=" +
    std::string(kTitle41) + "\nMinPlayers=2\nMaxPlayers=2\n" + "[Keyed]\nDescription=NAME:Keyed\nMinPlayers=300\n";

TEST(ScenarioSourcesPkt, EntriesOfACatalog) {
  std::vector<std::string> asked;
  // Records the names it is asked for, so the test can check which lookups happen and in which
  // order, including the one for GONE.MAP that fails.
  const MapIniFinder finder = [&](std::string_view file_name) -> std::optional<IniFile> {
    asked.emplace_back(file_name);
    if (file_name == "GONE.MAP") return std::nullopt;
    return packed_test::ini(file_name == "ICEAGE.MAP" ? named_map("Ice Age") : map_file_test::map_text());
  };
  std::vector<SkirmishScenarioRecord> records(1);  // one record listed before
  append_pkt_records(records, packed_test::ini(kPkt), ScenarioRecordSource{Kind::LoosePkt, "extra.pkt"}, nullptr,
                     finder);
  // The blank entry 3 leads to no lookup. The missing GONE.MAP is looked up but yields no record,
  // and the entries after it are still read.
  EXPECT_EQ(asked, (std::vector<std::string>{"ICEAGE.MAP", "GONE.MAP", "Desc.MAP", "Keyed.MAP"}));
  ASSERT_EQ(file_names(records), (std::vector<std::string>{"", "ICEAGE.MAP", "Desc.MAP", "Keyed.MAP"}));

  struct Expected {
    std::string display_name;
    std::vector<std::string> game_modes;
    std::uint8_t min_players;
    std::uint8_t max_players;
    std::optional<std::string> description_key;
  };
  // Without a description the map's own name is used. For Keyed the unusable minimum of 300
  // becomes 2 and the absent maximum becomes 4. With no string table the key itself is the title.
  const Expected expected[] = {
      {"Ice Age", {"standard", "teamgame"}, 2, 8, std::nullopt},
      {std::string(kTitle41), {}, 2, 2, std::nullopt},
      {"NAME:Keyed", {}, 2, 4, "NAME:Keyed"},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& record = records[i + 1];
    // The index is the position in the whole list, so with one record there before, the first
    // appended one gets 1.
    EXPECT_EQ(record.catalog_index, i + 1);
    EXPECT_EQ(record.display_name, expected[i].display_name);
    EXPECT_EQ(record.game_modes, expected[i].game_modes);
    EXPECT_EQ(record.min_players, expected[i].min_players);
    EXPECT_EQ(record.max_players, expected[i].max_players);
    EXPECT_EQ(record.description_key, expected[i].description_key);
    EXPECT_TRUE(record.official);
    EXPECT_EQ(record.source, (ScenarioRecordSource{Kind::LoosePkt, "extra.pkt"}));
  }

  // From a loose archive the titles carry the player limits, within 43
  // characters.
  std::vector<SkirmishScenarioRecord> archived;
  append_pkt_records(archived, packed_test::ini(kPkt), ScenarioRecordSource{Kind::LooseMdo, "pack.mdo"}, nullptr,
                     finder);
  ASSERT_EQ(archived.size(), 3u);
  EXPECT_EQ(archived[0].display_name, "Ice Age (2-8)");
  // The full title would be 41 characters plus " (2-2)", 47 in all. Cutting it at 43 leaves just
  // the space and the opening bracket.
  EXPECT_EQ(archived[1].display_name, std::string(kTitle41) + " (");
  EXPECT_EQ(archived[2].display_name, "NAME:Keyed (2-4)");

  // A new string table renames the keyed records only.
  const auto table_bytes = csf_test::table(3, 0, {{"NAME:Keyed", {{u"Keyed Title", std::nullopt}}}});
  const auto table = assets::csf_file::CsfFile::from_bytes(table_bytes);
  ASSERT_TRUE(table) << table.error().message();
  // Relabelling must rebuild the title with its player limits for archive records, and without
  // them for the loose catalog below. Ice Age has no key and keeps its title.
  relabel_records(archived, &*table);
  EXPECT_EQ(archived[0].display_name, "Ice Age (2-8)");
  EXPECT_EQ(archived[2].display_name, "Keyed Title (2-4)");
  relabel_records(records, &*table);
  EXPECT_EQ(records[3].display_name, "Keyed Title");
  const auto keyed = pkt_display_name(packed_test::ini(kPkt), "Keyed", &*table);
  ASSERT_TRUE(keyed);
  EXPECT_EQ(keyed->name, "Keyed Title");
  // There is no name to give when the section has no description, as for ICEAGE, or when the
  // section does not exist.
  EXPECT_FALSE(pkt_display_name(packed_test::ini(kPkt), "ICEAGE", &*table));
  EXPECT_FALSE(pkt_display_name(packed_test::ini(kPkt), "Nowhere", &*table));

  std::vector<SkirmishScenarioRecord> none;
  // Without a [MultiMaps] list nothing is appended, even though an [ICEAGE] section is present.
  append_pkt_records(none, packed_test::ini("[ICEAGE]\nMinPlayers=2\n"), ScenarioRecordSource{}, nullptr, finder);
  EXPECT_TRUE(none.empty());
}

TEST(ScenarioSourcesNames, DisplayNameFromBasicOrFile) {
  struct Case {
    std::string ini;
    std::string name;
  };
  // Only a Name that is not blank and stands in [Basic] is used. The same key in another section
  // does not count.
  const Case cases[] = {
      {"[Basic]\nName=Lake\n", "Lake"},
      {"[Basic]\nName= \n", "x.map"},
      {"[Basic]\nAuthor=a\n", "x.map"},
      {"[Other]\nName=Lake\n", "x.map"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(display_name_from_basic_or_file(packed_test::ini(c.ini), "x.map"), c.name) << c.ini;
}

// Gives tests a scratch folder with a game and a mod folder below it. The order of the members
// matters: scratch_ is declared first because game_ and mod_ are initialised from it.
class ScenarioSourcesFolders : public testing::Test {
 protected:
  void write(const fs::path& path, std::string_view text) { test_support::write_file(path, text); }
  // Opens a new store over the game folder at each call, adding the mod folder as a source when
  // one is given. Write the files first, as the tests here do.
  assets::asset_manager::AssetStore store(std::optional<fs::path> mod = std::nullopt) {
    auto opened = map_test::probe_store(game_);
    if (mod) {
      assets::mod_definition::ResourceConfig config;
      config.mod_folder = util::mod_package::ModFolder::loose(*mod);
      opened.with_mod_sources(config);
    }
    return opened;
  }

  map_test::ScratchFolder scratch_;
  fs::path game_ = scratch_ / "game";
  fs::path mod_ = scratch_ / "mod";
};

TEST_F(ScenarioSourcesFolders, LooseMapRecordsAndFolderEntries) {
  write(game_ / "a.map", named_map("Lake"));
  // The bytes hold no readable name, yet the folder listing still shows the file under its file
  // name.
  write(game_ / "b.mmx", "\x01\x02junk");
  write(game_ / "c.txt", named_map("Text"));
  // The extra key lands in [Basic] and keeps this otherwise sound map out of both the single
  // record and the folder listing.
  write(game_ / "d.mpr", named_map("Off") + "MultiplayerOnly=no\n");
  write(game_ / "e.mpr", "[Basic]\nName=No map\n");
  write(game_ / "f.MPR", named_map("Skirmish"));
  fs::create_directories(game_ / "g.map");

  const auto assets = store();
  EXPECT_FALSE(loose_map_record(game_ / "d.mpr", "d.mpr", 0, &assets));
  EXPECT_FALSE(loose_map_record(game_ / "e.mpr", "e.mpr", 0, &assets));
  EXPECT_FALSE(loose_map_record(game_ / "g.map", "g.map", 0, &assets));
  // The record takes its file name from the path. The text "given" goes only into the source, and
  // a null store is accepted.
  const auto record = loose_map_record(game_ / "f.MPR", "given", 7, nullptr);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->file_name, "f.MPR");
  EXPECT_EQ(record->display_name, "Skirmish");
  EXPECT_EQ(record->catalog_index, 7u);
  EXPECT_EQ(record->source, (ScenarioRecordSource{Kind::LooseMap, "given"}));

  auto entries = list_available_maps_in(game_, &assets);
  ASSERT_TRUE(entries) << entries.error().message();
  // Collected in a sorted map because the order of the folder listing is not part of what is
  // checked. The .txt file, the folder named g.map and the two rejected .mpr files must be absent.
  std::map<std::string, std::string> shown;
  for (const auto& entry : *entries) shown[entry.file_name] = entry.display_name;
  EXPECT_EQ(shown, (std::map<std::string, std::string>{{"a.map", "Lake"}, {"b.mmx", "b.mmx"}, {"f.MPR", "Skirmish"}}));
  EXPECT_FALSE(list_available_maps_in(game_ / "missing", &assets));
}

TEST_F(ScenarioSourcesFolders, CatalogOfEveryPlace) {
  const fs::path downloaded = scratch_ / "downloaded";
  map_lookup::set_downloaded_maps_dir(downloaded);
  // Reads the setting back because an earlier value may remain in force. The test would then look
  // at another folder than the one it fills.
  if (map_lookup::downloaded_maps_dir() != downloaded) GTEST_SKIP() << "the downloaded-maps folder is set already";

  write(game_ / "missionsmd.pkt", "[MultiMaps]\n1=CAT\n");
  write(game_ / "CAT.MAP", named_map("Catalogued"));
  // The second entry climbs out of the game folder. OUTSIDE.MAP is really written there, so its
  // absence from the result shows that the name was refused and not merely that no file was found.
  write(game_ / "extra.pkt", "[MultiMaps]\n1=LOOSE\n2=../OUTSIDE\n");
  write(scratch_ / "OUTSIDE.MAP", named_map("Outside the folders"));
  write(mod_ / "LOOSE.MAP", named_map("From the mod"));
  write(game_ / "LOOSE.MAP", named_map("From the game"));
  // The archive holds both a catalog and the map it names, so PACKED.MAP must be found without any
  // loose copy.
  const auto pack = mix_test::write(mix_test::pack(
      {{"PACK.PKT", bytes("[MultiMaps]\n1=PACKED\n[PACKED]\nMinPlayers=2\nMaxPlayers=6\nDescriptionText=Packed\n")},
       {"PACKED.MAP", bytes(named_map("Inside"))}}));
  write(game_ / "pack.mdo", std::string(pack.begin(), pack.end()));
  write(game_ / "MISSIONS.MDO", "not read");
  // The same name is spelled in three cases across the game, mod and downloaded folders. It must
  // be listed once, with the mod's copy winning.
  write(game_ / "MapA.mpr", named_map("Game copy"));
  write(mod_ / "MAPA.MPR", named_map("Mod copy"));
  write(game_ / "plain.map", named_map("Plain"));
  write(downloaded / "mapa.mpr", named_map("Downloaded copy"));
  write(downloaded / "plain.map", named_map("Downloaded plain"));
  write(downloaded / "other.map", named_map("Other"));

  auto assets = store(mod_);
  const auto records = list_skirmish_scenario_records_with_assets(game_, assets, nullptr);
  ASSERT_TRUE(records) << records.error().message();
  std::vector<std::pair<std::string, std::string>> listed;
  for (std::size_t i = 0; i < records->size(); ++i) {
    const auto& record = (*records)[i];
    EXPECT_EQ(record.catalog_index, i);
    listed.emplace_back(record.file_name, record.display_name);
  }
  // The order runs from the main catalog over the loose catalog, the archive and the loose map to
  // the downloaded maps. Neither copy of plain.map appears: the game folder's .map files are not
  // listed while other records exist, and the downloaded one shares its name with a game file.
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{
                        {"CAT.MAP", "Catalogued"},
                        {"LOOSE.MAP", "From the mod"},
                        {"PACKED.MAP", "Packed (2-6)"},
                        {"MAPA.MPR", "Mod copy"},
                        {"other.map", "Other"},
                    }));
  // The main catalog counts as archived and has no source name, although the test supplies it as a
  // loose missionsmd.pkt.
  EXPECT_EQ((*records)[0].source, (ScenarioRecordSource{Kind::ArchivedCatalog, {}}));
  EXPECT_EQ((*records)[1].source, (ScenarioRecordSource{Kind::LoosePkt, "extra.pkt"}));
  EXPECT_EQ((*records)[2].source, (ScenarioRecordSource{Kind::LooseMdo, "pack.mdo"}));
  EXPECT_EQ((*records)[3].source, (ScenarioRecordSource{Kind::LooseMap, "MAPA.MPR"}));

  auto without_mod = store();
  EXPECT_FALSE(list_skirmish_scenario_records_with_assets(scratch_ / "nowhere", without_mod, nullptr));
}

TEST_F(ScenarioSourcesFolders, StockFallbackAddsTheBuiltInMaps) {
  write(game_ / "a.map", named_map("Lake"));
  write(game_ / "b.mmx", named_map("Hills"));
  auto assets = store();
  const auto records = list_skirmish_scenario_records_with_assets(game_, assets, nullptr);
  ASSERT_TRUE(records) << records.error().message();
  auto names = file_names(*records);
  ASSERT_EQ(names.size(), 3u);
  // Sorts everything but the last name. The order of the folder listing is left open, while the
  // built-in map must stay at the end.
  std::sort(names.begin(), names.end() - 1);
  EXPECT_EQ(names, (std::vector<std::string>{"a.map", "b.mmx", "tilm-ice-lake.map"}));
  EXPECT_EQ(records->back().source, (ScenarioRecordSource{Kind::BuiltInMap, {}}));
  EXPECT_EQ(records->back().display_name, "Ice Lake");

  // One record found that is not the installed map: no folder listing.
  write(game_ / "one.mpr", named_map("Only"));
  auto again = store();
  const auto one = list_skirmish_scenario_records_with_assets(game_, again, nullptr);
  ASSERT_TRUE(one) << one.error().message();
  EXPECT_EQ(file_names(*one), (std::vector<std::string>{"one.mpr", "tilm-ice-lake.map"}));

  // A built-in name the folder already holds is not added again.
  write(game_ / "Arctic_Circle_16_Ice_Passages.map", named_map("Arctic"));
  // With one.mpr gone no record is found in the earlier steps, so the folder listing, and with it
  // the Arctic map, comes back.
  fs::remove(game_ / "one.mpr");
  auto arctic = store();
  const auto with_arctic = list_skirmish_scenario_records_with_assets(game_, arctic, nullptr);
  ASSERT_TRUE(with_arctic) << with_arctic.error().message();
  names = file_names(*with_arctic);
  EXPECT_EQ(std::ranges::count(names, "Arctic_Circle_16_Ice_Passages.map"), 1);
  EXPECT_EQ(names.back(), "tilm-ice-lake.map");
}

// A downloaded copy of this particular map does not count as a find that stops the folder listing.
// Its record is set aside and ends up behind x.map and the built-in map.
TEST_F(ScenarioSourcesFolders, InstalledMapAloneIsPutBackAfterTheFolder) {
  const fs::path downloaded = scratch_ / "downloaded";
  map_lookup::set_downloaded_maps_dir(downloaded);
  if (map_lookup::downloaded_maps_dir() != downloaded) GTEST_SKIP() << "the downloaded-maps folder is set already";
  write(downloaded / "Arctic_Circle_16_Ice_Passages.map", named_map("Arctic"));
  write(game_ / "x.map", named_map("Game map"));
  auto assets = store();
  const auto records = list_skirmish_scenario_records_with_assets(game_, assets, nullptr);
  ASSERT_TRUE(records) << records.error().message();
  EXPECT_EQ(file_names(*records),
            (std::vector<std::string>{"x.map", "tilm-ice-lake.map", "Arctic_Circle_16_Ice_Passages.map"}));
  EXPECT_EQ(records->back().display_name, "Arctic");
}

TEST_F(ScenarioSourcesFolders, OutsideClientCatalogReplacesTheOthers) {
  // The modes known to the game are standard and freeforall. They decide which client maps are
  // kept.
  write(game_ / "MPModesMD.ini",
        "[Battle]\n1=GUI:Battle,STT:Battle,MPBattle.ini,standard,true\n"
        "[FreeForAll]\n3=GUI:Free,STT:Free,MPFree.ini,freeforall,yes\n");
  write(game_ / "missionsmd.pkt", "[MultiMaps]\n1=CAT\n");
  write(game_ / "CAT.MAP", named_map("Catalogued"));
  const std::string four_starts = named_map("Client map") + "[Waypoints]\n0=1001\n1=1002\n2=1003\n3=1004\n";
  write(mod_ / "Maps" / "one.map", four_starts);
  write(mod_ / "Maps" / "two.map", four_starts);
  write(mod_ / "Maps" / "three.map", four_starts);

  auto client = std::make_shared<assets::client_install::ClientInstall>();
  // One.map matches despite the capital letter, and two.map is kept for its second mode. Three.map
  // has no known mode and gone.map has no file, so both drop out.
  client->maps = {
      {"Maps/one.map", {"Standard"}, "One", 2, 3},
      {"Maps/two.map", {"Unknown", "freeforall"}, std::nullopt, std::nullopt, 6},
      {"Maps/three.map", {"Unknown"}, "Three", 2, 2},
      {"Maps/gone.map", {"standard"}, "Gone", 2, 2},
  };
  auto assets = store();
  assets::mod_definition::ResourceConfig config;
  config.mod_folder = util::mod_package::ModFolder::loose(mod_);
  config.client_install = client;
  assets.with_mod_sources(config);

  const auto records = list_skirmish_scenario_records_with_assets(game_, assets, nullptr);
  ASSERT_TRUE(records) << records.error().message();
  // CAT.MAP is missing here although its catalog and file exist, because the client's catalog
  // takes the place of the other sources.
  ASSERT_EQ(file_names(*records), (std::vector<std::string>{"Maps/one.map", "Maps/two.map"}));
  const auto& one = (*records)[0];
  EXPECT_EQ(one.source, (ScenarioRecordSource{Kind::ClientMap, {}}));
  EXPECT_EQ(one.display_name, "One");
  EXPECT_EQ(one.game_modes, (std::vector<std::string>{"Standard"}));
  EXPECT_EQ(one.min_players, 2);
  EXPECT_EQ(one.max_players, 3);
  // Capacity is the smaller of the client's maximum and the starts in the map. Four starts with a
  // maximum of 3 give 3, and with a maximum of 6 they give 4 for the second map.
  EXPECT_EQ(one.player_capacity, 3);
  const auto& two = (*records)[1];
  EXPECT_EQ(two.catalog_index, 1u);
  EXPECT_EQ(two.display_name, "Client map");
  EXPECT_EQ(two.min_players, std::nullopt);
  EXPECT_EQ(two.player_capacity, 4);

  fs::remove(game_ / "MPModesMD.ini");
  auto without_roster = store();
  without_roster.with_mod_sources(config);
  // Without the mode list the client's maps cannot be matched, so the call fails and does not
  // return an empty list.
  EXPECT_FALSE(list_skirmish_scenario_records_with_assets(game_, without_roster, nullptr));
}

}  // namespace
}  // namespace map::scenario_sources
