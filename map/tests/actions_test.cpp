/*
 * Pins down how lines of the [Actions] section become entries, how the parameters of an entry are
 * read, and which animation names the actions pull in. Most tests feed text through the parser and
 * compare the entries; the parameter views are checked on entries built by hand, so that odd
 * parameter lists reach them directly. The saved form is tested by a round trip and a truncated
 * buffer, and the animation test replaces the rules with a small fake.
 */
#include "map/actions.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rules/ini_parser/file.h"
#include "test_support/capture_log.h"
#include "util/save_codec/save_codec.h"

namespace {

using map::actions::ActionEntry;
using map::actions::DefinitionFamily;
using map::actions::DefinitionReference;
using map::actions::MapAction;
using rules::ini_parser::IniFile;

// The id "A" is a filler, since these tests look at the entries alone.
std::vector<ActionEntry> entries_of(std::string_view value) {
  return map::actions::parse_action_line("A", value).entries;
}

// The kind is fixed at 1 because the parameter views are tested by their parameters alone.
ActionEntry entry_with(std::vector<std::string> params) { return ActionEntry{.kind = 1, .params = std::move(params)}; }

TEST(MapAction, ReadsGroupsOfEight) {
  struct Case {
    std::string value;
    std::size_t entries;
    std::optional<std::uint32_t> first_waypoint;
  };
  // A line is a count followed by groups of eight: a kind and seven parameters, the last of which
  // holds the waypoint letters. A is 0, B is 1 and AAA is 26 + 676 = 702, while the digit 5 gives
  // no waypoint. With 5 or 9 as first parameter, or in a group cut short, the waypoint is 0
  // whatever the letters say. A zero or negative count gives no entries.
  const Case cases[] = {
      {"1,27,0,0,0,0,0,0,B", 1, 1},
      {"2,27,0,0,0,0,0,0,A", 1, 0},
      {"1,27,0,0,0,0,0,0,AAA", 1, 702},
      {"1,27,0,0,0,0,0,0,5", 1, std::nullopt},
      {"1,27,5,0,0,0,0,0,B", 1, 0},
      {"1,27,9,0,0,0,0,0,B", 1, 0},
      {"1,27,0,0,0", 1, 0},
      {"0", 0, std::nullopt},
      {"-3,27,0,0,0,0,0,0,B", 0, std::nullopt},
      {"2,27,0,0,0,0,0,0,C,4,1", 2, 2},
  };
  for (const Case& c : cases) {
    const auto entries = entries_of(c.value);
    ASSERT_EQ(entries.size(), c.entries) << c.value;
    // For lines without entries the nullopt in the table is a filler and is not compared.
    if (!entries.empty()) {
      EXPECT_EQ(entries[0].waypoint_index, c.first_waypoint) << c.value;
    }
  }
  // The count of 2 is met although the second group stops after one parameter: it keeps its kind 4
  // and the single "1" without padding.
  const auto two = entries_of("2,27,0,0,0,0,0,0,C,4,1");
  EXPECT_EQ(two[0].params, (std::vector<std::string>{"0", "0", "0", "0", "0", "0", "C"}));
  EXPECT_EQ(two[1].kind, 4);
  EXPECT_EQ(two[1].params, std::vector<std::string>{"1"});
  EXPECT_EQ(two[1].waypoint_index, 0u);
}

TEST(MapAction, SectionReading) {
  // Emptying the capture first matters because the messages are compared as a whole list further
  // down.
  test_log::capture().take();
  const auto actions = map::actions::parse_actions(IniFile::load_plain("[Actions]\nA=0\nB=1,27,0,0,0,0,0,0,B\n"));
  ASSERT_EQ(actions.size(), 2u);
  // A count of zero still makes a record, which keeps its "0" and has no entries, so it is one of
  // the two actions in the log message.
  EXPECT_EQ(actions.at("A"), (MapAction{"A", {"0"}, {}}));
  EXPECT_EQ(actions.at("B").entries.size(), 1u);
  EXPECT_EQ(test_log::capture().take_messages(), std::vector<std::string>{"Parsed 2 actions from [Actions]"});

  // An empty value makes no record (other INI sources keep empty values).
  rules::ini_parser::IniSection section("Actions");
  section.set("C", "");
  EXPECT_TRUE(map::actions::parse_actions(IniFile::from_sections({section})).empty());
}

TEST(ActionEntry, ParameterViews) {
  struct Case {
    std::vector<std::string> params;
    std::optional<std::int32_t> literal;
    std::int32_t auxiliary;
    std::optional<DefinitionReference> reference;
    std::string label;
    std::string type_name;
  };
  // Six values, but with_tail skips the first because `second` takes its place. Form, second and
  // the other five make seven parameters, with "77" at index 6.
  const std::vector<std::string> seven_tail = {"0", "0", "0", "0", "0", "77"};
  auto with_tail = [&](std::string form, std::string second) {
    std::vector<std::string> p = {std::move(form), std::move(second)};
    p.insert(p.end(), seven_tail.begin() + 1, seven_tail.end());
    return p;
  };
  // The first parameter is the form that decides how the others are read. Form 0 takes its literal
  // from index 1, forms 5 and 9 from index 6, and form 11 takes the literal from index 1 and the
  // auxiliary value from index 6. Labels are trimmed and cut to 31 characters; type names are cut
  // to 24 and end at a NUL, which is why that string is built with an explicit length. "-1" means
  // no reference and no label, and "01000000" stays text while "7" becomes a number.
  const Case cases[] = {
      {{"0", "12"}, 12, 0, std::nullopt, "", ""},
      {{"0"}, 0, 0, std::nullopt, "", ""},
      {{"1", "12"}, 0, 0, DefinitionReference{DefinitionFamily::Team, 12}, "", ""},
      {{"1", "TeamName"}, 0, 0, DefinitionReference{DefinitionFamily::Team, "TeamName"}, "", ""},
      {{"1", "-1"}, 0, 0, std::nullopt, "", ""},
      {{"2", "01000000"}, 0, 0, DefinitionReference{DefinitionFamily::Trigger, "01000000"}, "", ""},
      {{"3", "7"}, 0, 0, DefinitionReference{DefinitionFamily::Tag, 7}, "", ""},
      {{"4", " TXT:Hello "}, 0, 0, std::nullopt, "TXT:Hello", ""},
      {{"4", std::string(40, 'L')}, 0, 0, std::nullopt, std::string(31, 'L'), ""},
      {{"4", "-1"}, 0, 0, std::nullopt, "", ""},
      {with_tail("5", "Tm"), 77, 0, DefinitionReference{DefinitionFamily::Team, 0}, "", ""},
      {{"5", "Team"}, 0, 0, DefinitionReference{DefinitionFamily::Team, "Team"}, "", ""},
      {{"6", "3"}, std::nullopt, 0, std::nullopt, "", ""},
      {{"8"}, std::nullopt, 0, std::nullopt, "", ""},
      {with_tail("9", "GAPOWR"), 77, 0, std::nullopt, "", "GAPOWR"},
      {{"10", std::string(30, 'T')}, 0, 0, std::nullopt, "", std::string(24, 'T')},
      {{"10", std::string("AB\0CD", 5)}, 0, 0, std::nullopt, "", "AB"},
      {with_tail("11", "12"), 12, 77, std::nullopt, "", ""},
      {{"11", "12"}, 12, 0, std::nullopt, "", ""},
      {{"12", "12"}, 0, 0, std::nullopt, "", ""},
      {{}, 0, 0, std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    const ActionEntry entry = entry_with(c.params);
    // The form labels a failure; the row without parameters has no index 0 to read, hence "none".
    const std::string form = c.params.empty() ? "none" : c.params[0];
    EXPECT_EQ(entry.literal_value(), c.literal) << form;
    EXPECT_EQ(entry.auxiliary_value(), c.auxiliary) << form;
    EXPECT_EQ(entry.definition_reference(), c.reference) << form;
    EXPECT_EQ(entry.csf_label(), c.label) << form;
    EXPECT_EQ(entry.inline_type_name(), c.type_name) << form;
  }
}

TEST(ActionEntry, FormElevenKeepsWaypointZero) {
  // The seventh parameter would be waypoint 1 as a letter, but form 11 claims that slot for its
  // auxiliary number.
  const auto entries = entries_of("1,27,11,4,0,0,0,0,B");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].waypoint_index, 0u);
  EXPECT_EQ(entries[0].auxiliary_value(), 0);  // "B" reads as the number 0
  EXPECT_EQ(entries_of("1,27,11,4,0,0,0,0,9")[0].auxiliary_value(), 9);
}

TEST(ActionEntry, SavedFormRoundTripsAndRefusesShortInput) {
  // ZZ is the last two-letter waypoint: 26 + 25 * 26 + 25 = 701, one before AAA.
  const ActionEntry entry = entries_of("1,27,0,0,0,0,0,0,ZZ")[0];
  const auto written = util::save_codec::serialize(entry);
  ASSERT_TRUE(written);
  auto read = util::save_codec::deserialize<ActionEntry>(*written);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, entry);
  EXPECT_EQ(read->value.waypoint_index, 701u);
  // Losing just the final byte must make the read fail rather than return a partly filled entry.
  EXPECT_FALSE(
      util::save_codec::deserialize<ActionEntry>(std::vector<std::uint8_t>(written->begin(), written->end() - 1)));
}

// Rules that know a few animation types by index and by name.
struct FakeAnimationRules {
  std::optional<std::string> drop_zone;
  std::vector<std::string> anims;

  // The view points into the member string, so the fake must outlive the result.
  std::optional<std::string_view> drop_zone_anim() const { return drop_zone; }
  std::optional<std::string_view> anim_type_runtime_key_by_index(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= anims.size()) return std::nullopt;
    return anims[static_cast<std::size_t>(index)];
  }
  bool has_anim_type(std::string_view name) const { return std::ranges::find(anims, name) != anims.end(); }
};

TEST(TriggerAnimClassRoots, CollectsSortedNamesOnce) {
  // B names animation index 1 through kind 41, and C names index 9, which is past both fake lists
  // and must add nothing. The repeated kind 58 entries check that a name is not listed twice.
  const auto actions = map::actions::parse_actions(
      IniFile::load_plain("[Actions]\nA=2,58,0,0,0,0,0,0,A,58,0,0,0,0,0,0,A\nB=1,41,0,1,0,0,0,0,A\n"
                          "C=2,8,0,0,0,0,0,0,A,41,0,9,0,0,0,0,A\n"));
  const FakeAnimationRules meteors{std::nullopt, {"METLARGE", "METSMALL"}};
  EXPECT_EQ(map::actions::trigger_anim_class_roots(meteors, actions),
            (std::vector<std::string>{"METLARGE", "METSMALL"}));
  // Index 1 is now BOOM, and ZAP stays out because no action names index 0. FLARE is collected
  // although it is not among the known animation types, so the drop zone name is taken without
  // that check.
  const FakeAnimationRules flare{"FLARE", {"ZAP", "BOOM"}};
  EXPECT_EQ(map::actions::trigger_anim_class_roots(flare, actions), (std::vector<std::string>{"BOOM", "FLARE"}));
}

}  // namespace
