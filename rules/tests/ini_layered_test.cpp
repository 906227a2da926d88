// Rules layers laid over a projection and the folding readers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layered_section.h"
#include "rules/ini_parser.h"

namespace {

using ini_test::layered;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::ini_value::Rgb;

TEST(IniLayers, PassesFoldFromTheDefault) {
  // Each text is one pass, and the result of a pass is the default of the next. "abc" reads as 0
  // and so replaces 100, while "$zz" is a failed hexadecimal number and keeps it.
  EXPECT_EQ(layered("Strength", {"100", "abc"}).read_int("Strength", 7), 0);
  EXPECT_EQ(layered("Strength", {"100", "$zz"}).read_int("Strength", 7), 100);
  EXPECT_TRUE(layered("Flag", {"Yes", "maybe"}).read_bool("Flag", false));
  EXPECT_TRUE(layered("Flag", {"Yes", ""}).read_bool("Flag", false));
  // 5 times 256 is 1280, and the -1 of the second pass keeps it. "junk" in the next case reads as
  // 0 and does replace it.
  EXPECT_EQ(layered("Range", {"5", "-1"}).read_range("Range", 0), 1280);
  EXPECT_EQ(layered("Range", {"5", "junk"}).read_range("Range", 0), 0);
  // A speed is a percentage of 256, so 50 gives 128; 250 would give 640 and is capped at 255. The
  // techno reader below keeps the percentage itself and caps it at 100.
  EXPECT_EQ(layered("Speed", {"50", "-1"}).read_speed("Speed", 0), 128);
  EXPECT_EQ(layered("Speed", {"250"}).read_speed("Speed", 0), 255);
  EXPECT_EQ(layered("Speed", {"$zz"}).read_speed("Speed", 9), 9);
  EXPECT_EQ(layered("Speed", {"30", "-1", "$zz"}).read_techno_speed("Speed", 0), 30);
  EXPECT_EQ(layered("Speed", {"130"}).read_techno_speed("Speed", 0), 100);
  EXPECT_EQ(layered("V", {"1", "$zz"}).read_int_value("V"), 1);
  // The readers without a default answer nullopt when no pass decides a value.
  EXPECT_EQ(layered("V", {"$zz"}).read_int_value("V"), std::nullopt);
  EXPECT_EQ(layered("B", {"no", "x"}).read_bool_value("B"), false);
  EXPECT_EQ(layered("B", {"x"}).read_bool_value("B"), std::nullopt);
}

TEST(IniLayers, NamedKinds) {
  EXPECT_EQ(layered("Factory", {"unittype"}).read_factory("Factory", 5), 40);
  EXPECT_EQ(layered("Factory", {"RadSite"}).read_factory("Factory", 5), 69);
  EXPECT_EQ(layered("Factory", {"Temporal"}).read_factory("Factory", 5), 70);
  // An unknown name gives 0, not the default 5.
  EXPECT_EQ(layered("Factory", {"Nonsense"}).read_factory("Factory", 5), 0);
  EXPECT_EQ(layered("Action", {"ironcurtain"}).read_action_name_with("Action", std::nullopt, {}), "IronCurtain");
  // An unknown name in a later pass resets the action to "None" instead of keeping the earlier
  // one. A name from the extra list counts as known and comes back in that list's spelling.
  EXPECT_EQ(layered("Action", {"ironcurtain", "Banana"}).read_action_name_with("Action", std::nullopt, {}), "None");
  const std::string_view extra[] = {"Banana"};
  EXPECT_EQ(layered("Action", {"BANANA"}).read_action_name_with("Action", std::nullopt, extra), "Banana");
  EXPECT_EQ(layered("SpeedType", {"Hover"}).read_speed_type("SpeedType", 0), 3);
  // The unknown name overrides the earlier Hover with 255; it does not fall back to it.
  EXPECT_EQ(layered("SpeedType", {"Hover", "bogus"}).read_speed_type("SpeedType", 0), 255);
}

TEST(IniLayers, FieldReaders) {
  const std::array<std::int32_t, 2> pair{8, 9};
  EXPECT_EQ(layered("P", {"3"}).read_minmax("P", pair), pair);
  EXPECT_EQ(layered("P", {"3,4"}).read_minmax("P", pair), (std::array<std::int32_t, 2>{3, 4}));
  // The blank before the comma stops the scan after 3, and one number is not enough to replace the
  // pair.
  EXPECT_EQ(layered("P", {"3 ,4"}).read_minmax("P", pair), pair);
  // The second pass has two of three numbers, so it is ignored as a whole.
  EXPECT_EQ(layered("C", {"1,2,3", "4,5"}).read_coord3_fold("C", {0, 0, 0}), (std::array<std::int32_t, 3>{1, 2, 3}));
  const IniSection colours = layered("Color", {"1,2"});
  EXPECT_EQ(colours.read_color_rgb("Color", Rgb{7, 7, 7}), (Rgb{7, 7, 7}));
  std::array<std::int32_t, 3> scratch{7, 8, 9};
  // With a scratch array, the numbers that were scanned land in it and the rest keep what it held:
  // 1 and 2 are new, 9 is left over. Without one, the same short text keeps the default colour.
  EXPECT_EQ(colours.read_color_rgb("Color", Rgb{0, 0, 0}, &scratch), (Rgb{1, 2, 9}));
  // Components wrap to one byte: 300 - 256 = 44.
  EXPECT_EQ(IniSection::read_color_rgb_raw("300,2,3", Rgb{}, nullptr), (Rgb{44, 2, 3}));
  // One hour and thirty minutes is 5400 seconds, and 60 units to the second make 324000.
  EXPECT_EQ(layered("T", {"1:30"}).read_campaign_score_time("T", 5), 324000);
}

TEST(IniLayers, SetEndsTheProjectedList) {
  IniSection section = layered("Strength", {"100", "$zz"});
  ASSERT_TRUE(section.projected_values("Strength").has_value());
  // Setting a key discards its list of passes. The failed "$zz" then falls back to the default 7;
  // had the list survived, the earlier 100 would be the answer.
  section.set("Strength", "$zz");
  EXPECT_FALSE(section.projected_values("Strength").has_value());
  EXPECT_EQ(section.read_int("Strength", 7), 7);
}

TEST(IniLayers, KeysKeepTheirSpelling) {
  IniFile projection;
  IniSection first("S");
  first.set("Speed", "10");
  IniSection second("S");
  second.set("SPEED", "20");
  // Keys that differ in case stay separate entries, so the second pass does not add to the list of
  // Speed, which still reads 10.
  projection.merge_rules_projection(IniFile::from_sections({first}));
  projection.merge_rules_projection(IniFile::from_sections({second}));
  const IniSection& s = projection.section_or_empty("S");
  EXPECT_EQ(s.keys().to_vector(), (std::vector<std::string_view>{"Speed", "SPEED"}));
  EXPECT_EQ(s.read_int("Speed", 0), 10);
  EXPECT_EQ(s.projected_values("Speed")->size(), 1u);
}

TEST(IniLayers, MissingKeysGiveTheDefaultUnrecorded) {
  const IniSection section = layered("Other", {"1"});
  // Finding no key records nothing, so a recorded read means the key was present.
  auto [value, reads] = rules::onyx_switch::record([&] { return section.read_int("Strength", 12); });
  EXPECT_EQ(value, 12);
  EXPECT_TRUE(reads.empty());
  auto [found, found_reads] = rules::onyx_switch::record([&] { return section.read_int("Other", 12); });
  EXPECT_EQ(found, 1);
  EXPECT_EQ(found_reads.keys(rules::onyx_switch::ReadKind::Plain), (rules::onyx_switch::KeyPairs{{"S", "Other"}}));
}

TEST(IniLayers, OverlayingAnEmptyPassKeepsTheIndex) {
  IniFile file = IniFile::load_plain("[S]\na=1\n");
  IniSection& section = *file.section_mut("S");
  // A pass without keys changes nothing and leaves the index valid. The overlay of a section
  // holding b below does drop it.
  section.overlay_rules_pass(IniSection("S"));
  section.overlay(IniSection("S"));
  EXPECT_TRUE(section.is_indexed());
  IniSection other("S");
  other.set("b", "2");
  section.overlay(other);
  EXPECT_FALSE(section.is_indexed());
  EXPECT_EQ(section.get("b"), "2");
}

TEST(IniLayers, PlainSectionsFoldTheirOneValue) {
  const IniFile file = IniFile::load_plain("[S]\nD=0.1\nF=0.3\nP=50%\n");
  const IniSection& s = *file.section("S");
  // 0.1 rounded to single precision and then widened, hence the long literal; comparing with 0.1
  // would fail.
  EXPECT_EQ(s.read_double("D", 9.0), 0.100000001490116119384765625);
  EXPECT_EQ(s.read_double("Missing", 9.0), 9.0);
  EXPECT_EQ(std::bit_cast<float>(s.read_double_to_float("F", {}).bits()), 0.3f);
  EXPECT_EQ(s.read_double("P", 0.0), 0.5);
}

TEST(IniLayers, ApassProjectedTwiceListsTwice) {
  IniFile pass = IniFile::load_plain("[S]\nk=1\n");
  IniFile projection;
  projection.merge_rules_projection(pass);
  // Passes are not compared with each other, so laying the same one twice lists its value twice.
  projection.merge_rules_projection(pass);
  EXPECT_EQ(projection.section("S")->projected_values("k")->to_vector(), (std::vector<std::string_view>{"1", "1"}));
  EXPECT_FALSE(projection.is_indexed());
}

}  // namespace
