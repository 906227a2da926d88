/*
 * Checks how the lobby's extra skirmish colours are read, numbered and saved.
 * SkirmishColorMode::from_ini takes the names in [SkirmishColors], or a built-in set when the
 * section is absent, finds each in the caller's scheme list, and may append built-in colours to
 * that list. The mode keeps the entry indices, and its other methods turn a lobby priority into an
 * entry or a scheme index. Tests that compare log messages drain the shared capture first, so that
 * earlier output does not count.
 */
#include "rules/skirmish_colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "log_capture.h"

namespace {

using rules::color_scheme::ColorSchemeEntry;
using rules::ini_parser::IniFile;
using rules::skirmish_colors::SkirmishColorMode;

// The PlainN names match no built-in colour, so a test renames just the entries it needs.
std::vector<ColorSchemeEntry> retail_like(std::size_t count) {
  std::vector<ColorSchemeEntry> schemes;
  for (std::size_t i = 0; i < count; ++i) schemes.push_back({"Plain" + std::to_string(i), {1, 2, 3}});
  return schemes;
}

std::size_t count_of(const std::vector<std::string>& messages, std::string_view part) {
  return static_cast<std::size_t>(
      std::ranges::count_if(messages, [&](const std::string& m) { return m.find(part) != std::string::npos; }));
}

TEST(SkirmishColors, ListedNamesSkipEmptyValuesWithoutAGap) {
  // Values are trimmed, and the 70 character name is cut to 63.
  const IniFile ini =
      IniFile::from_str("[SkirmishColors]\n1=Rose\n2=\n3=  Plum \n4=" + std::string(70, 'x') + "\n").value();
  EXPECT_EQ(rules::skirmish_colors::listed_names(ini.section_or_empty("SkirmishColors")),
            (std::vector<std::string>{"Rose", "Plum", std::string(63, 'x')}));
}

TEST(SkirmishColors, BuiltInColoursJoinALongEnoughList) {
  // Fifteen entries are just enough for the built-in colours. They are appended as entries 15 to
  // 36, and the lobby then offers its 8 standard colours plus 22.
  auto schemes = retail_like(15);
  const SkirmishColorMode mode = SkirmishColorMode::from_ini(IniFile(), schemes);
  EXPECT_EQ(mode.extra_count, 22);
  EXPECT_EQ(mode.lobby_color_count(), 30u);
  ASSERT_EQ(schemes.size(), 37u);
  EXPECT_EQ(schemes[15], (ColorSchemeEntry{"TilmBurgundy", {250, 255, 120}}));
  EXPECT_EQ(schemes[36], (ColorSchemeEntry{"TilmOrchid", {204, 165, 255}}));
  EXPECT_EQ(mode.extra_entries[0], 15);
  EXPECT_EQ(mode.entry_for_priority(9), 15);
  // Priority 9 is the first extra colour, so priority 30 is the 22nd, at entry 36, with scheme
  // index 73.
  EXPECT_EQ(mode.scheme_index_for_priority(30), 2 * 36 + 1);

  rules_test::capture_logs().take();
  // One entry fewer, and no built-in colour is added: the list keeps its size and each of the 22
  // names is logged.
  auto short_list = retail_like(14);
  const SkirmishColorMode none = SkirmishColorMode::from_ini(IniFile(), short_list);
  EXPECT_EQ(none.extra_count, 0);
  EXPECT_EQ(short_list.size(), 14u);
  EXPECT_EQ(count_of(rules_test::capture_logs().take_messages(), "but [Colors] has no such entry"), 22u);
}

TEST(SkirmishColors, RulesListSkipsNoneRepeatsAndRetailEntries) {
  auto schemes = retail_like(15);
  schemes[11].name = "Gold";
  schemes[5].name = "Taken";
  // Gold is entry 11, and gold repeats it in another case. Taken, at entry 5, is left out without
  // a message, as is none. tilmnavy is not in the list but is a built-in name, so it is appended
  // as entry 15.
  const IniFile rules =
      IniFile::from_str("[SkirmishColors]\n1=none\n2=Gold\n3=gold\n4=Taken\n5=Unknown\n6=tilmnavy\n").value();
  rules_test::capture_logs().take();
  const SkirmishColorMode mode = SkirmishColorMode::from_ini(rules, schemes);
  EXPECT_EQ(mode.extra_count, 2);
  EXPECT_EQ(mode.extra_entries[0], 11);
  EXPECT_EQ(mode.extra_entries[1], 15);
  EXPECT_EQ(schemes.back().name, "TilmNavy");
  EXPECT_EQ(rules_test::capture_logs().take_messages(),
            (std::vector<std::string>{"[SkirmishColors] names Unknown, but [Colors] has no such entry"}));

  auto again = retail_like(15);
  // The section is present without keys, unlike the plain IniFile() elsewhere, which brings in the
  // built-in colours.
  const IniFile empty = IniFile::from_sections({rules::ini_parser::IniSection("SkirmishColors")});
  EXPECT_EQ(SkirmishColorMode::from_ini(empty, again).extra_count, 0);  // a present, empty list offers none
}

TEST(SkirmishColors, TwentyThirdNameEndsTheList) {
  auto schemes = retail_like(60);
  std::string text = "[SkirmishColors]\n";
  // The names run from Plain20 to Plain44. The 22 places take Plain20 to Plain41, so Plain42 is
  // the first one dropped. All of them exist among the 60 schemes, so no unknown-name message
  // joins the expected one.
  for (int i = 0; i < 25; ++i) text += std::to_string(i) + "=Plain" + std::to_string(20 + i) + "\n";
  rules_test::capture_logs().take();
  const SkirmishColorMode mode = SkirmishColorMode::from_ini(IniFile::from_str(text).value(), schemes);
  EXPECT_EQ(mode.extra_count, 22);
  EXPECT_EQ(rules_test::capture_logs().take_messages(),
            (std::vector<std::string>{"[SkirmishColors] lists more than 22 colours; Plain42 and later are ignored"}));
}

TEST(SkirmishColors, PrioritiesMapToEntriesAndSchemeIndices) {
  SkirmishColorMode mode;
  mode.extra_count = 3;
  mode.extra_entries = {20, 21, 22};
  // Priority 8 is not offered: the standard colours are 0 to 7, and three extras take 9 to 11.
  EXPECT_EQ(mode.lobby_priorities(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11}));
  EXPECT_FALSE(mode.is_lobby_priority(8));
  EXPECT_TRUE(mode.is_lobby_priority(11));
  EXPECT_FALSE(mode.is_lobby_priority(12));
  // The entry is half the scheme index, rounded down: priority 10 is the second extra, entry 21,
  // scheme 43. Priorities past the extras, such as 12 and 40, are used as scheme indices
  // themselves. -2 and 8 share scheme 5, and -1 gives 0.
  struct Case {
    std::int32_t priority, scheme, entry;
  } cases[] = {{-2, 5, 2}, {8, 5, 2}, {-1, 0, 0}, {40, 40, 20}, {0, 3, 1}, {7, 15, 7}, {10, 43, 21}, {12, 12, 6}};
  for (const Case& c : cases) {
    EXPECT_EQ(mode.scheme_index_for_priority(c.priority), c.scheme) << c.priority;
    EXPECT_EQ(mode.entry_for_priority(c.priority), c.entry) << c.priority;
  }
  // Unlimited mode gives the standard priorities other schemes: 0 moves from 3 to 11.
  mode.unlimited = true;
  EXPECT_EQ(mode.scheme_index_for_priority(0), 11);
  EXPECT_EQ(mode.scheme_index_for_priority(3), 15);
  EXPECT_EQ(mode.scheme_index_for_priority(4), 9);
  EXPECT_EQ(mode.scheme_index_for_priority(-5), 0);
}

TEST(SkirmishColors, JsonRoundTripAndRefusals) {
  SkirmishColorMode mode;
  mode.extra_count = 2;
  mode.extra_entries[0] = 15;
  mode.extra_entries[1] = 40;
  const std::string text = rules::skirmish_colors::to_json(mode);
  // All 22 slots are written, with 0 in the unused ones; extra_count tells how many are in use.
  EXPECT_EQ(text, R"({"unlimited":false,"extra_entries":[15,40,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],)"
                  R"("extra_count":2})");
  EXPECT_EQ(rules::skirmish_colors::from_json(text).value(), mode);
  const std::string zeros = "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";
  // In order: too short an array, a count above 22, an unknown key, a missing count, and a value
  // that is not an object.
  for (const std::string& bad : std::vector<std::string>{
           R"({"unlimited":false,"extra_entries":[1,2],"extra_count":0})",
           R"({"unlimited":false,"extra_entries":)" + zeros + R"(,"extra_count":23})",
           R"({"unlimited":false,"extra_entries":)" + zeros + R"(,"extra_count":1,"x":0})",
           R"({"unlimited":false,"extra_entries":)" + zeros + "}",
           "[true]",
       }) {
    EXPECT_FALSE(rules::skirmish_colors::from_json(bad)) << bad;
  }
}

}  // namespace
