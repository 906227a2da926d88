/*
 * Builds campaign registries from [Battles] lists and from client catalog entries, then checks the
 * order, defaults and length limits of what they hold. Each listed value leads to a section of the
 * same name, and final movies are turned into indices into a shared movie list. A registry can
 * take several passes, which add to the campaigns already there. Descriptions are resolved when
 * asked for, with or without a string table.
 */
#include "rules/campaigns.h"

#include <gtest/gtest.h>

#include "assets/tests/csf_test_writer.h"

namespace {

using namespace rules::campaigns;
using rules::ini_parser::IniFile;

// The order matters, since tests compare final movies by their index here: ALLEND is 0 and SOVEND
// is 1.
const std::vector<std::string> kMovies = {"ALLEND", "SOVEND", "INTRO"};

CampaignRegistry read(std::string_view text) {
  CampaignRegistry registry;
  registry.apply_ini(IniFile::load_plain(text), kMovies);
  return registry;
}

TEST(CampaignRegistry, ReadsTheBattleList) {
  const CampaignRegistry registry = read(
      "[Battles]\n1=ALL1\n2=SOV1\n3=Custom\n4=all1\n"
      "[ALL1]\nCD=1\nFinalMovie=allend\nScenario=all01umd.map\nSummary=" +
      std::string(40, 's') +
      "\nDescription=Name:All1\n"
      "[SOV1]\nHoverSound=<none>\nDebugOnly=yes\nDescription=Test\n"
      "[Custom]\nHoverSound=MySound\nFinalMovie=missing\n");
  // Four entries are listed, but "all1" repeats ALL1 apart from letter case and adds nothing.
  ASSERT_EQ(registry.iter().size(), 3u);
  const CampaignDefinition& allied = *registry.get(0);
  EXPECT_EQ(allied.id(), "ALL1");
  EXPECT_EQ(allied.cd(), 1);
  // "allend" finds ALLEND at index 0, so movie names match without regard to case. An unknown name
  // gives -1, as [Custom] shows.
  EXPECT_EQ(allied.final_movie(), 0);
  EXPECT_EQ(allied.scenario(), "ALL01UMD.MAP");
  // The summary is cut from 40 to 31 characters.
  EXPECT_EQ(allied.summary(), std::string(31, 's'));
  EXPECT_EQ(allied.hover_sound(), "AlliedCampaignSelect");
  EXPECT_EQ(allied.description_setting(), Description::key("Name:All1"));
  EXPECT_TRUE(allied.enabled());
  EXPECT_FALSE(allied.debug_only());

  const CampaignDefinition& soviet = *registry.get(1);
  EXPECT_EQ(soviet.hover_sound(), "");
  ASSERT_TRUE(soviet.hover_sound_setting());
  // "Test" is kept as literal text, not as a string key, and the suffix comes with DebugOnly=yes.
  EXPECT_EQ(soviet.description_setting(), Description::text("Test - for debug/testing"));
  EXPECT_EQ(soviet.description(nullptr), "Test - for debug/testing");
  EXPECT_EQ(soviet.cd(), -1);

  const CampaignDefinition& custom = *registry.get(2);
  EXPECT_EQ(custom.hover_sound(), "MySound");
  EXPECT_EQ(custom.final_movie(), -1);
  EXPECT_EQ(registry.find_index("sov1"), 1u);
  EXPECT_FALSE(registry.find_index("TUT1"));
  EXPECT_EQ(registry.get(3), nullptr);
  EXPECT_FALSE(registry.is_client_catalog());
}

TEST(CampaignRegistry, DefaultsWithoutASectionAndIdsOfTwentyFourCharacters) {
  // The value has 28 characters, four more than an id can hold.
  const std::string long_value = std::string(24, 'L') + "TAIL";
  CampaignRegistry registry =
      read("[Battles]\n1=TUT1\n2=" + long_value + "\n3=" + long_value + "\n[" + std::string(24, 'L') + "]\nCD=2\n");
  // The second file has a [TUT1] section, but its list does not name TUT1. It has no section for
  // the long id either, so the CD=2 read earlier must survive.
  registry.apply_ini(IniFile::load_plain("[Battles]\n1=" + long_value + "\n[TUT1]\nCD=4\n"), kMovies);
  // The long value maps to its 24-character id every time it is listed.
  ASSERT_EQ(registry.iter().size(), 2u);
  EXPECT_EQ(registry.get(0)->id(), "TUT1");
  EXPECT_FALSE(registry.get(0)->hover_sound_setting());  // no section: nothing read
  EXPECT_EQ(registry.get(1)->id(), std::string(24, 'L'));
  EXPECT_EQ(registry.get(1)->cd(), 2);
  EXPECT_TRUE(read("[Other]\nA=1\n").is_empty());
}

TEST(CampaignRegistry, FromTheClientCatalog) {
  const ClientCampaign campaigns[] = {
      {"ALL1", "all01.map", "SovEnd", 2, true}, {"X", "x.map", "<NONE>", 0, false}, {"Y", "y.map", "", 1, true}};
  const CampaignRegistry registry = CampaignRegistry::from_client(campaigns, kMovies);
  EXPECT_TRUE(registry.is_client_catalog());
  ASSERT_EQ(registry.iter().size(), 3u);
  EXPECT_EQ(registry.get(0)->final_movie(), 1);
  EXPECT_EQ(registry.get(0)->cd(), 2);
  // Both "<NONE>" and an empty movie name mean no final movie.
  EXPECT_EQ(registry.get(1)->final_movie(), -1);
  EXPECT_FALSE(registry.get(1)->enabled());
  EXPECT_EQ(registry.get(2)->final_movie(), -1);
  EXPECT_EQ(registry.get(0)->description_setting().kind(), Description::Kind::None);
  EXPECT_EQ(registry.get(0)->description(nullptr), "");
}

TEST(CampaignDefinition, DescriptionsAreLookedUpAndCut) {
  const auto bytes = csf_test::table(3, 0, {{"Name:Long", {{std::u16string(200, u'x')}}}});
  const auto table = assets::csf_file::CsfFile::from_bytes(bytes);
  ASSERT_TRUE(table);
  const CampaignRegistry registry = read(
      "[Battles]\n1=A\n2=B\n3=C\n[A]\nDescription=Name:Long\n[B]\nDescription=Name:Gone\n"
      "[C]\nDescription=\xF0\x9F\x98\x80" +
      std::string(130, 'y') + "\n");
  // The table text of 200 characters is cut to 127.
  EXPECT_EQ(registry.get(0)->description(&*table), std::string(127, 'x'));
  EXPECT_TRUE(registry.get(1)->description(&*table).starts_with("MISSING:"));
  // Without a table the key itself is shown; with a table that lacks the key, the result is marked
  // as missing.
  EXPECT_EQ(registry.get(1)->description(nullptr), "Name:Gone");
  // A character outside the basic plane takes two of the 127 units.
  EXPECT_EQ(registry.get(2)->description(nullptr), "\xF0\x9F\x98\x80" + std::string(125, 'y'));
}

}  // namespace
