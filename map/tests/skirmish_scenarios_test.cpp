/*
 * Checks the records behind the skirmish map list: how they are read from map text or catalog
 * entries, how they are matched to game modes, and how they convert to and from menu entries. Most
 * tests start from a record parsed out of a short [Basic] section and a mode that carries just a
 * filter. The random map is a special record placed among the others, found again by later calls
 * and offered under its own rule.
 */
#include "map/skirmish_scenarios.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "packed_test_writer.h"

namespace {

using map::skirmish_scenarios::filter_records_for_mode;
using map::skirmish_scenarios::is_valid_map;
using map::skirmish_scenarios::PktEntryFields;
using map::skirmish_scenarios::record_matches_mode;
using map::skirmish_scenarios::ScenarioRecordSource;
using map::skirmish_scenarios::SkirmishScenarioRecord;
using skirmish_modes::game_mode::SkirmishGameMode;
using Kind = ScenarioRecordSource::Kind;

// The catalog index 3 and the name lake.map are fixed, so tests can tell these arguments from
// values read out of the text.
SkirmishScenarioRecord loose(std::string_view basic, std::optional<ScenarioRecordSource> source = std::nullopt) {
  return SkirmishScenarioRecord::concrete_from_ini(3, std::move(source), "lake.map", packed_test::ini(basic));
}

SkirmishGameMode mode(std::string filter, bool random = true) {
  SkirmishGameMode m;
  m.map_filter = std::move(filter);
  m.random_maps_allowed = random;
  return m;
}

TEST(SkirmishScenarios, ReadsRecordFromMapIni) {
  const auto record =
      loose("[Basic]\nName=Lake\nGameMode=standard, meat grinder \nMinPlayers=0\nMaxPlayers=6\nOfficial=yes\n",
            ScenarioRecordSource{Kind::LooseMap, "lake.map"});
  EXPECT_EQ(record.display_name, "Lake");
  // Mode names are split at commas and trimmed at both ends, while the space inside "meat grinder"
  // stays.
  EXPECT_EQ(record.game_modes, (std::vector<std::string>{"standard", "meat grinder"}));
  // Zero is a value of its own here and must not be taken for an absent limit.
  EXPECT_EQ(record.min_players, 0);
  EXPECT_EQ(record.max_players, 6);
  EXPECT_TRUE(record.official);
  EXPECT_EQ(record.catalog_index, 3u);
  EXPECT_FALSE(record.random_map);
  EXPECT_FALSE(record.description_key);
  EXPECT_EQ(record.source, (ScenarioRecordSource{Kind::LooseMap, "lake.map"}));
  EXPECT_FALSE(record.is_online());

  // The limit is held in 8 bits, so 0 to 255 can be stored. Both -1 and 256 give no value, just as
  // a missing key does.
  for (const char* text : {"[Basic]\nMinPlayers=-1\n", "[Basic]\nMinPlayers=256\n", "[Basic]\nName=x\n"})
    EXPECT_FALSE(loose(text).min_players) << text;
}

TEST(SkirmishScenarios, PktEntriesAreOfficialWithDefaultLimits) {
  // The catalog entry's title wins over the map's Name, and the record is official even though the
  // map says Official=no. Absent limits become 2 and 4.
  const auto record =
      SkirmishScenarioRecord::pkt_from_ini(0, ScenarioRecordSource{Kind::ArchivedCatalog, ""}, "lake.map",
                                           packed_test::ini("[Basic]\nName=Ini\nOfficial=no\n"),
                                           PktEntryFields{"Shown", {"standard"}, std::nullopt, std::nullopt});
  EXPECT_EQ(record.display_name, "Shown");
  EXPECT_EQ(record.min_players, 2);
  EXPECT_EQ(record.max_players, 4);
  EXPECT_TRUE(record.official);
  const auto limited = SkirmishScenarioRecord::pkt_from_ini(0, std::nullopt, "m", packed_test::ini(""),
                                                            PktEntryFields{"n", {}, std::uint8_t{3}, std::uint8_t{8}});
  EXPECT_EQ(limited.min_players, 3);
  EXPECT_EQ(limited.max_players, 8);
}

TEST(SkirmishScenarios, MatchingModes) {
  struct Case {
    SkirmishScenarioRecord record;
    std::string filter;
    bool official_only;
    bool offered;
  };
  const auto standard = loose("[Basic]\nGameMode=standard\n");
  const auto client = loose("[Basic]\nGameMode=standard\n", ScenarioRecordSource{Kind::ClientMap, ""});
  const auto none = loose("[Basic]\nName=x\n");
  const auto official = loose("[Basic]\nOfficial=yes\n");
  // Filters are compared with exact case, except for client maps. A record that names no mode is
  // offered under "standard" alone. With official_only set, it must also be official.
  const std::vector<Case> cases = {
      {standard, "standard", false, true}, {standard, "Standard", false, false}, {client, "Standard", false, true},
      {client, "standard", false, true},   {none, "standard", false, true},      {none, "Standard", false, false},
      {none, "meat", false, false},        {none, "standard", true, false},      {official, "standard", true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_valid_map(c.record, mode(c.filter), c.official_only), c.offered)
        << c.record.game_modes.size() << " " << c.filter << " " << c.official_only;

  std::vector<SkirmishScenarioRecord> records = {standard, none};
  map::skirmish_scenarios::upsert_random_map_sentinel(records, "Random", 8);
  // Index 2 is the random map, which joins the two ordinary records as long as the mode allows
  // random maps. The result holds positions in the list, not copies of records.
  EXPECT_EQ(filter_records_for_mode(records, mode("standard"), false), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(filter_records_for_mode(records, mode("standard", false), false), (std::vector<std::size_t>{0, 1}));
  // The random map ignores the filter, so any text matches it.
  EXPECT_TRUE(record_matches_mode(records[2], mode("anything")));
}

TEST(SkirmishScenarios, RandomMapSentinelIsUpdatedInPlace) {
  std::vector<SkirmishScenarioRecord> records = {loose("")};
  EXPECT_EQ(map::skirmish_scenarios::upsert_random_map_sentinel(records, "Random", 4), 1u);
  records.push_back(loose(""));
  // The earlier record at position 1 must be found and changed although another record now follows
  // it. Appending would have returned 3 and left four records.
  EXPECT_EQ(map::skirmish_scenarios::upsert_random_map_sentinel(records, "Zufall", 6), 1u);
  ASSERT_EQ(records.size(), 3u);
  const auto& sentinel = records[1];
  EXPECT_TRUE(sentinel.random_map);
  EXPECT_EQ(sentinel.catalog_index, 1u);
  EXPECT_EQ(sentinel.display_name, "Zufall");
  EXPECT_EQ(sentinel.file_name, "RandMap.Sed");
  EXPECT_EQ(sentinel.player_capacity, 6);
  EXPECT_EQ(sentinel.min_players, 2);
  // The upper limit is fixed at 120 and does not follow the capacity of 6 passed in.
  EXPECT_EQ(sentinel.max_players, 120);
  EXPECT_TRUE(sentinel.official);
  EXPECT_FALSE(sentinel.source);
}

TEST(SkirmishScenarios, MenuEntryConversions) {
  struct Case {
    std::string file_name;
    std::optional<ScenarioRecordSource> source;
  };
  // The kind of source follows from the file extension, whatever its case. An .mmx file or a name
  // with no extension gets no source.
  const std::vector<Case> cases = {
      {"ABC.MPR", ScenarioRecordSource{Kind::LooseMap, "ABC.MPR"}},
      {"a.map", ScenarioRecordSource{Kind::LooseMap, "a.map"}},
      {"a.Mdm", ScenarioRecordSource{Kind::LooseMap, "a.Mdm"}},
      {"list.PKT", ScenarioRecordSource{Kind::LoosePkt, "list.PKT"}},
      {"pack.mdo", ScenarioRecordSource{Kind::LooseMdo, "pack.mdo"}},
      {"lake.mmx", std::nullopt},
      {"noext", std::nullopt},
  };
  for (const Case& c : cases) {
    map::scenario_menu::MapMenuEntry entry;
    entry.file_name = c.file_name;
    entry.display_name = "Shown";
    entry.player_capacity = 5;
    const auto record = SkirmishScenarioRecord::from_map_menu_entry(7, entry);
    EXPECT_EQ(record.source, c.source) << c.file_name;
    EXPECT_EQ(record.catalog_index, 7u);
    EXPECT_FALSE(record.official);
    // Converting back must give an equal entry, so the record may not lose or alter any field of
    // the entry that takes part in the comparison.
    EXPECT_EQ(record.to_map_menu_entry(), entry);
  }
}

}  // namespace
