/*
 * Checks how campaign scenario names and loading-screen settings are read from a mission's
 * section, and how the names are saved. Names come from the string table or from character codes
 * in the section, are held as UTF-16 units and are handed out as UTF-8 where text is asked for.
 * Several tests read one section after another into the same object, so the order of the calls
 * matters: some fields are replaced by each read, and others keep what an earlier section set.
 */
#include "rules/campaign_loading.h"

#include <gtest/gtest.h>

#include "assets/tests/csf_test_writer.h"
#include "util/save_codec/save_codec.h"

namespace {

using namespace rules::campaign_loading;
using rules::ini_parser::IniFile;

assets::csf_file::CsfFile strings() {
  // Only Name:All01 has a partner key ending in "Sav". Name:Zero passes its length of 5, because a
  // plain literal would end at the embedded null.
  const auto bytes = csf_test::table(3, 0,
                                     {{"Name:All01", {{u"Lone Guardian"}}},
                                      {"Name:All01Sav", {{u"Guardian Save"}}},
                                      {"Name:Long", {{std::u16string(60, u'n')}}},
                                      {"Name:Zero", {{std::u16string(u"ab\0cd", 5)}}}});
  return *assets::csf_file::CsfFile::from_bytes(bytes);
}

TEST(CampaignScenarioNames, NamesFromTheSectionAndTheStringTable) {
  const assets::csf_file::CsfFile table = strings();
  const IniFile ini = IniFile::load_plain(
      "[ALL01]\nName=41,42\nUIName=Name:All01\n[PLAIN]\nName=41,42\n[LONG]\nUIName=Name:Long\n"
      "[ZERO]\nUIName=Name:Zero\n");
  CampaignScenarioNames names;
  names.apply_ini(ini, "ALL01", table);
  // The UIName lookup wins over the codes in Name, and the save title comes from the same key with
  // "Sav" added.
  EXPECT_EQ(names.name_units(), u"Lone Guardian");
  EXPECT_EQ(names.ui_name(), "Name:All01");
  EXPECT_EQ(names.save_title(), "Guardian Save");

  names.apply_ini(ini, "PLAIN", table);
  // Without UIName the codes in Name are used, read as hexadecimal: 41 and 42 are A and B.
  EXPECT_EQ(names.name_units(), u"AB");
  EXPECT_EQ(names.ui_name(), "");
  EXPECT_EQ(names.save_title(), "Guardian Save");  // untouched

  names.apply_ini(ini, "LONG", table);
  // The 60 characters are cut to 44 units.
  EXPECT_EQ(names.name_units(), std::u16string(44, u'n'));
  EXPECT_EQ(names.save_title_units(), names.name_units());  // its "Sav" key is missing

  names.apply_ini(ini, "ZERO", table);
  // The text ends at the null unit, so "cd" is dropped.
  EXPECT_EQ(names.name_units(), u"ab");

  names.apply_ini(ini, "NONE", table);
  // A missing section clears the name left by the previous read.
  EXPECT_TRUE(names.name_units().empty());
}

TEST(CampaignScenarioNames, SavedForm) {
  const assets::csf_file::CsfFile table = strings();
  CampaignScenarioNames names;
  names.apply_ini(IniFile::load_plain("[ALL01]\nUIName=Name:All01\n"), "ALL01", table);
  const auto saved = util::save_codec::serialize(names);
  ASSERT_TRUE(saved);
  // "name" (8 + 13 x 2 bytes), "ui_name" (8 + 10), "save_title" (8 + 13 x 2).
  EXPECT_EQ(saved->size(), 34u + 18u + 34u);
  const auto back = util::save_codec::deserialize<CampaignScenarioNames>(*saved);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, names);
  // Pins the field names, their order and their types, so a change to the saved layout cannot go
  // unnoticed.
  EXPECT_EQ(*util::save_codec::layout::describe<CampaignScenarioNames>(),
            "CampaignScenarioNames\nCampaignScenarioNames struct{name:seq<u16>,ui_name:str,save_title:seq<u16>}\n");
  const auto json = util::save_codec::to_json_text(names);
  ASSERT_TRUE(json);
  EXPECT_EQ(*util::save_codec::from_json_text<CampaignScenarioNames>(*json), names);
}

TEST(CampaignScenarioNames, UnpairedSurrogatesBecomeReplacementCharacters) {
  CampaignScenarioNames names;
  // Filling the object through its saved form gets raw units in without a string table. 0xD800 has
  // no low half after it and 0xDC00 no high half before it, so each becomes U+FFFD, while 0xD83D
  // with 0xDE00 is a valid pair and becomes one character.
  util::save_codec::ProxyForm<CampaignScenarioNames>::from_proxy(
      names, SavedScenarioNames{{}, "", {0x41, 0xD800, 0x42, 0xD83D, 0xDE00, 0xDC00}});
  // The literal is split before B because a hex escape takes in every hex digit that follows, and
  // B would be read as part of the last one.
  EXPECT_EQ(names.save_title(),
            "A\xEF\xBF\xBD"
            "B\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST(CampaignLoadingMetadata, ReadsTheLoadingScreenKeys) {
  const IniFile ini =
      IniFile::load_plain("[SOV01]\nLSLoadMessage=LoadMsg:Sov01\nLSLoadBriefing=" + std::string(40, 'b') +
                          "\nLS640BriefLocX=10\nLS640BriefLocY=20\nLS800BkgdName=bg800.shp\nLS800BkgdPal=bg.pal\n"
                          "[tutorial]\nLoadScreenText.Color=Custom\nBriefing=Brief:Tut\n");
  CampaignLoadingMetadata metadata;
  metadata.apply_ini(ini, "SOV01");
  // The section sets no colour, so the default follows from the start of its name.
  EXPECT_EQ(metadata.load_text_color(), "SovietLoad");
  EXPECT_EQ(metadata.load_message_key(), "LoadMsg:Sov01");
  // The 40 characters are cut to 30.
  EXPECT_EQ(metadata.load_briefing_key(), std::string(30, 'b'));
  EXPECT_EQ(metadata.brief_location_640(), (CampaignLoadingMetadata::Location{10, 20}));
  EXPECT_EQ(metadata.background_name_800(), "bg800.shp");
  EXPECT_EQ(metadata.background_palette_name(), "bg.pal");

  metadata.apply_ini(ini, "tutorial");
  EXPECT_EQ(metadata.load_text_color(), "Custom");
  // Text keys are reset when the new section lacks them, unlike the location below.
  EXPECT_EQ(metadata.load_message_key(), "");
  EXPECT_EQ(metadata.brief_location_640(), (CampaignLoadingMetadata::Location{10, 20}));  // kept

  struct Case {
    std::string section;
    std::string color;
  };
  // The name's beginning picks the colour, whatever its letter case. Names matching no other
  // group, including the too short "so", get AlliedLoad.
  const Case colors[] = {{"zud04", "ZudoLoad"}, {"TUT02", "LightGrey"}, {"all01", "AlliedLoad"}, {"so", "AlliedLoad"}};
  for (const Case& c : colors) {
    metadata.apply_ini(ini, c.section);  // no such section: the default colour
    EXPECT_EQ(metadata.load_text_color(), c.color) << c.section;
  }

  EXPECT_EQ(briefing_key(ini, "tutorial"), "Brief:Tut");
  EXPECT_FALSE(briefing_key(ini, "SOV01"));
  // The section exists but has no Briefing key; LSLoadBriefing does not count. The restating
  // lookup then gives a fixed error key where briefing_key gives nothing.
  EXPECT_EQ(restate_briefing_key(ini, "SOV01"), "Brief:Error");
  EXPECT_EQ(restate_briefing_key(ini, "missing"), "Brief:Error");
}

TEST(CampaignLoadingMetadata, ReportsOnlyThePlainKeysItFinds) {
  const IniFile ini = IniFile::load_plain("[SOV01]\nLoadScreenText.Color=Red\nLSLoadMessage=M\n");
  CampaignLoadingMetadata metadata;
  auto [unit, reads] = rules::onyx_switch::record([&] {
    metadata.apply_ini(ini, "SOV01");
    return 0;
  });
  (void)unit;
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Plain, "SOV01", "LSLoadMessage"));
  // The dotted key still counts as a plain read, so the list of Onyx-only reads stays empty.
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Plain, "SOV01", "LoadScreenText.Color"));
  EXPECT_TRUE(reads.onyx_only().empty());
}

}  // namespace
