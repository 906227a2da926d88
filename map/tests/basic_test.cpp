/*
 * Checks how the basic and special flag sections of a map are read into optional fields, and how
 * the briefing text is drawn from the raw bytes. An unset field means the key was absent or its
 * value was not understood, and the later steps depend on that: retained destinations and campaign
 * defaults fill unset fields and leave set ones alone. The briefing has its own scanner, which
 * does not go through the INI reader and can look a label up in a string table.
 */
#include "map/basic.h"

#include <bit>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/csf_file.h"
#include "assets/tests/csf_test_writer.h"
#include "util/save_codec/save_codec.h"

namespace {

using map::basic::BasicSection;
using map::basic::NativeF64Bits;
using map::basic::SpecialFlagsSection;
using rules::ini_parser::IniFile;

BasicSection basic_of(std::string_view text) { return map::basic::parse_basic_section(IniFile::load_plain(text)); }

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Scans without a string table, so a briefing that is a label gives no text here.
std::optional<std::string> briefing(std::string_view text) { return map::basic::briefing_text(bytes(text)); }

// Expected values are compared as bit patterns, so they have to match exactly and not just
// closely.
NativeF64Bits bits_of(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }

TEST(BasicSection, MissingSectionsLeaveEveryFieldUnset) {
  const IniFile ini = IniFile::load_plain("[Other]\nName=x\n");
  EXPECT_EQ(map::basic::parse_basic_section(ini), BasicSection{});
  EXPECT_EQ(map::basic::parse_special_flags_section(ini), SpecialFlagsSection{});
}

TEST(BasicSection, ReadsEachKeyByItsReader) {
  const std::string long_name(70, 'n');
  const std::string long_next(300, 'x');
  const std::string long_post(200, 'p');
  const BasicSection basic = basic_of("[Basic]\nName=" + long_name + "\nAuthor=J\xC3\xBCrgen\n" +
                                      "AltHomeCell=12\nTheme= Calm \nNewINIFormat=4\nTrainCrate=yes\n" +
                                      "TruckCrate=maybe\nFreeRadar=no\nCarryOverCap=abc\nNextScenario=" + long_next +
                                      "\nPostScore=" + long_post + "\n");
  // Long text is cut, not refused, and the limit differs by key: 63 for the name, 259 for the next
  // scenario and 127 for the post score.
  EXPECT_EQ(basic.name, std::string(63, 'n'));
  EXPECT_EQ(basic.author, "J\xC3\xBCrgen");
  EXPECT_FALSE(basic.briefing);
  EXPECT_EQ(basic.alt_home_cell, 12);
  EXPECT_EQ(basic.theme, "Calm");
  EXPECT_EQ(basic.new_ini_format, 4);
  EXPECT_EQ(basic.train_crate, true);
  // A flag with an unknown word stays unset, while a number that cannot be read becomes 0 and
  // counts as set, as with carry_over_cap below.
  EXPECT_FALSE(basic.truck_crate);
  EXPECT_EQ(basic.free_radar, false);
  EXPECT_EQ(basic.carry_over_cap, 0);
  EXPECT_EQ(basic.next_scenario, std::string(259, 'x'));
  EXPECT_EQ(basic.post_score, std::string(127, 'p'));
}

TEST(BasicSection, PresentEmptyValuesAreNotTheDefaults) {
  // The text loader drops empty values; other INI sources keep them.
  rules::ini_parser::IniSection section("Basic");
  section.set("Intro", "");
  section.set("HomeCell", "");
  const BasicSection basic = map::basic::parse_basic_section(IniFile::from_sections({section}));
  // A present but empty text is an empty string and a present but empty number is 0. Keys that are
  // missing stay unset.
  EXPECT_EQ(basic.intro, "");
  EXPECT_EQ(basic.home_cell, 0);
  EXPECT_FALSE(basic.win);
  EXPECT_FALSE(basic.alt_home_cell);
}

TEST(BasicSection, NameInAnEightBitCodePageKeepsOneCharacterPerByte) {
  // The bytes E9 and FC are not UTF-8, so each stays the character it widens to.
  const std::string text = "[Basic]\nName=Caf\xE9 \xFC\n";
  const IniFile ini = *IniFile::from_bytes(text);
  // The name comes out as UTF-8, so the single byte E9 becomes the pair C3 A9.
  EXPECT_EQ(map::basic::parse_basic_section(ini).name, "Caf\xC3\xA9 \xC3\xBC");
}

TEST(BasicSection, CarryOverMoneyIsCappedAtOne) {
  struct Case {
    std::string value;
    std::optional<NativeF64Bits> expected;
  };
  // The cap works from above alone: 2.5 becomes 1.0, while -0.5 passes through unchanged.
  const Case cases[] = {{"2.5", bits_of(1.0)}, {"1", bits_of(1.0)}, {"-0.5", bits_of(-0.5)}, {"0.25", bits_of(0.25)}};
  for (const Case& c : cases) {
    EXPECT_EQ(basic_of("[Basic]\nCarryOverMoney=" + c.value + "\n").carry_over_money, c.expected) << c.value;
  }
  EXPECT_FALSE(basic_of("[Basic]\nName=x\n").carry_over_money);
}

TEST(BasicSection, SavedFormRoundTripsAndRefusesBadInput) {
  BasicSection basic = basic_of("[Basic]\nName=Ice\nHomeCell=98\nTrainCrate=no\nCarryOverMoney=0.5\n");
  basic.next_scenario = "next.map";
  auto written = util::save_codec::serialize(basic);
  ASSERT_TRUE(written);
  auto read = util::save_codec::deserialize<BasicSection>(*written);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, basic);
  // Nothing left over shows that the reader consumes exactly the bytes the writer produced.
  EXPECT_TRUE(read->rest.empty());

  // One missing byte at the end is enough for a refusal; no partly filled section comes back.
  std::vector<std::uint8_t> short_input(written->begin(), written->end() - 1);
  EXPECT_FALSE(util::save_codec::deserialize<BasicSection>(short_input));
  std::vector<std::uint8_t> bad_option = *written;
  // The first byte of the saved form is the presence tag of the first optional field.
  bad_option[0] = 2;  // neither none nor some
  EXPECT_FALSE(util::save_codec::deserialize<BasicSection>(bad_option));
}

TEST(BasicSection, RetainedDestinationsFillOnlyUnsetOnes) {
  BasicSection fresh;
  fresh.alt_next_scenario = "own.map";
  fresh.name = "Fresh";
  BasicSection retained;
  retained.next_scenario = "kept.map";
  retained.alt_next_scenario = "other.map";
  retained.name = "Old";
  // next_scenario was unset and takes the retained value. The alternative destination and the name
  // were set, so they stay.
  fresh.resolve_retained_destinations(retained);
  EXPECT_EQ(fresh.next_scenario, "kept.map");
  EXPECT_EQ(fresh.alt_next_scenario, "own.map");
  EXPECT_EQ(fresh.name, "Fresh");
}

TEST(SpecialFlagsSection, ReadsItsKeys) {
  // Flags accept yes, 0 and True in these spellings. A word that is not understood leaves the flag
  // unset, the same as a missing key.
  const SpecialFlagsSection flags = map::basic::parse_special_flags_section(
      IniFile::load_plain("[SpecialFlags]\nMCVDeploy=yes\nFogOfWar=0\nInert=what\nHarvesterImmune=True\n"));
  EXPECT_EQ(flags.mcv_deploy, true);
  EXPECT_EQ(flags.fog_of_war, false);
  EXPECT_FALSE(flags.inert);
  EXPECT_EQ(flags.harvester_immune, true);
  EXPECT_FALSE(flags.destroyable_bridges);
}

TEST(SpecialFlagsSection, CampaignDefaults) {
  SpecialFlagsSection flags;
  // With no base section, two flags default to on and three to off. Fog of war and MCV deploy have
  // no default and stay unset.
  flags.resolve_campaign_defaults(std::nullopt);
  EXPECT_EQ(flags.tiberium_spreads, true);
  EXPECT_EQ(flags.destroyable_bridges, true);
  EXPECT_EQ(flags.inert, false);
  EXPECT_EQ(flags.tiberium_grows, false);
  EXPECT_EQ(flags.harvester_immune, false);
  EXPECT_FALSE(flags.fog_of_war);
  EXPECT_FALSE(flags.mcv_deploy);

  SpecialFlagsSection base;
  base.inert = true;
  base.tiberium_spreads = false;
  base.harvester_immune = false;
  SpecialFlagsSection with_base;
  with_base.destroyable_bridges = false;  // set flags keep their value
  // A flag is looked for in the section itself, then in the base, then in the built-in defaults.
  // Tiberium spread is off in the base, which beats the default of on; tiberium growth is set in
  // neither and falls to the default of off.
  with_base.resolve_campaign_defaults(base);
  EXPECT_EQ(with_base.inert, true);
  EXPECT_EQ(with_base.tiberium_grows, false);
  EXPECT_EQ(with_base.tiberium_spreads, false);
  EXPECT_EQ(with_base.destroyable_bridges, false);
  EXPECT_EQ(with_base.harvester_immune, false);
}

TEST(SpecialFlagsSection, EffectiveDestroyableBridges) {
  SpecialFlagsSection flags;
  // The argument, when present, overrides the section's own flag in both directions. Without it
  // the flag decides, and with neither the answer is true.
  EXPECT_TRUE(flags.effective_destroyable_bridges(std::nullopt));
  flags.destroyable_bridges = true;
  EXPECT_FALSE(flags.effective_destroyable_bridges(false));
  flags.destroyable_bridges = false;
  EXPECT_FALSE(flags.effective_destroyable_bridges(std::nullopt));
  EXPECT_TRUE(flags.effective_destroyable_bridges(true));
}

TEST(BriefingText, ScansAndLaysOutTheValue) {
  struct Case {
    std::string text;
    std::optional<std::string> expected;
  };
  // An @ breaks the line, runs of blanks shrink to one space, and breaks at either end are
  // trimmed, so "@@a@b@@" leaves two lines. An empty value is passed over for a later one, and a
  // header without its closing bracket ends the section. The literal with \x01 is split because
  // the b after it is a hex digit and would join the escape.
  const Case cases[] = {
      {"[Basic]\nBriefing=Go@north\n", "Go\nnorth"},
      {"[Basic]\nBriefing=Go@@north\n", "Go\n\nnorth"},
      {"[Basic]\nBriefing=  Go    far \t now  \n", "Go far now"},
      {"[Basic]\nBriefing=Hold the line ; a comment\n", "Hold the line"},
      {"[ BASIC ]\r\n  briefing  =  found  \r\n", "found"},
      {"[Other]\nBriefing=elsewhere\n", std::nullopt},
      {"[Basic]\nBriefing=\nBriefing=second\n", "second"},
      {"[Basic]\n[Broken\nBriefing=lost\n", std::nullopt},
      {"[Basic]\nName=x\n[Other]\n[basic]\nBriefing=back\n", "back"},
      {"[Basic]\nBriefingX=no\n", std::nullopt},
      {"[Basic]\nBriefing=@@a@b@@\n", "a\nb"},
      {"[Basic]\nBriefing=a\x01"
       "b\n",
       "ab"},
      {"[Basic]\nBriefing=MSG:Intro1\n", std::nullopt},
      {"[Basic]\nBriefing=MSG: Intro1\n", "MSG: Intro1"},
      {"[Basic]\nBriefing=Caf\xC3\xA9\n", "Caf\xC3\xA9"},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(briefing(c.text), c.expected) << c.text;
}

TEST(BriefingText, CutsToTwoThousandCharactersBeforeTheTrim) {
  // The cut at 2000 keeps the 1999 letters and the space, and the trim then removes the space.
  // Trimming first would leave a result of 2000 characters ending in a blank.
  std::string value(1999, 'a');
  value += " ";
  value += std::string(1000, 'b');
  EXPECT_EQ(briefing("[Basic]\nBriefing=" + value + "\n"), std::string(1999, 'a'));
  const std::string wide = "[Basic]\nBriefing=" + std::string(3000, 'w') + "\n";
  EXPECT_EQ(briefing(wide)->size(), 2000u);
}

TEST(BriefingText, LabelsComeFromTheStringTable) {
  // The table's text goes through the same layout as text written in the map: blanks shrink and @@
  // becomes two line breaks.
  auto table = assets::csf_file::CsfFile::from_bytes(csf_test::table(3, 0, {{"MSG:Intro1", {u"Move   out@@now"}}}));
  ASSERT_TRUE(table);
  const auto with = [&](std::string_view text) { return map::basic::briefing_text_with_csf(bytes(text), &*table); };
  EXPECT_EQ(with("[Basic]\nBriefing=MSG:Intro1\n"), "Move out\n\nnow");
  // A label missing from the table gives no text, not the label itself. With a space after the
  // colon it is not a label but ordinary text.
  EXPECT_EQ(with("[Basic]\nBriefing=MSG:Other\n"), std::nullopt);
  EXPECT_EQ(with("[Basic]\nBriefing=MSG: Intro1\n"), "MSG: Intro1");
}

}  // namespace
