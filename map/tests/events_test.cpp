/*
 * Feeds hand-written event values to the parser and compares the conditions, raw fields and log
 * messages that come back. A value opens with a condition count, and its conditions are returned
 * in the reverse of their written order. A malformed value still gives an event, just one without
 * conditions, so the tests compare results and expect no error. The last test sends one condition
 * through the save codec and back.
 */
#include "map/events.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rules/ini_parser/file.h"
#include "test_support/capture_log.h"
#include "util/save_codec/save_codec.h"

namespace {

using map::events::EventCondition;
using map::events::MapEvent;
using rules::ini_parser::IniFile;

std::vector<EventCondition> conditions_of(std::string_view value) {
  return map::events::parse_event_line("E", value).conditions;
}

TEST(MapEvent, ReadsConditionsLastFirst) {
  struct Case {
    std::string value;
    std::vector<EventCondition> conditions;
  };
  // Empty fields are skipped: 2,1,0,x,,2,0,,6 reads as 1,0,x and then 2,0,6, with x becoming 0. A
  // middle field of 2 makes the condition take one more field as its type name, which stays unset
  // when the value ends first.
  const Case cases[] = {
      {"2,13,0,5,8,2,3,GAPOWR", {{8, 3, "GAPOWR", std::nullopt}, {13, 5, std::nullopt, std::nullopt}}},
      {"3,13,0,5,8", {{13, 5, std::nullopt, std::nullopt}}},
      {"1,36,1,MyTeam", {{36, 0, std::nullopt, "MyTeam"}}},
      {"1,7,2,4", {{7, 4, std::nullopt, std::nullopt}}},
      {"1,7,9,4", {{7, 0, std::nullopt, std::nullopt}}},
      {"2,1,0,x,,2,0,,6", {{2, 6, std::nullopt, std::nullopt}, {1, 0, std::nullopt, std::nullopt}}},
      {"0,13,0,5", {}},
      {"-4,13,0,5", {}},
      {"x", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(conditions_of(c.value), c.conditions) << c.value;
}

TEST(MapEvent, TypeNamesKeep24Bytes) {
  EXPECT_EQ(conditions_of("1,8,2,3," + std::string(30, 'T'))[0].type_name, std::string(24, 'T'));
  // A two-byte character cut after its first byte.
  const std::string split = std::string(23, 'T') + "\xC3\xA9";
  // The cut at 24 bytes leaves a lone 0xC3, which becomes the three-byte U+FFFD, so the stored
  // name is 26 bytes long.
  EXPECT_EQ(conditions_of("1,8,2,3," + split)[0].type_name, std::string(23, 'T') + "\xEF\xBF\xBD");
}

TEST(MapEvent, SectionReading) {
  // Drained first, so that the exact list compared below holds only what this parse logged.
  test_log::capture().take();
  const auto events = map::events::parse_events(IniFile::load_plain("[Events]\nA=1,13,0,5\nB=junk\n"));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events.at("A").fields, (std::vector<std::string>{"1", "13", "0", "5"}));
  EXPECT_TRUE(events.at("B").conditions.empty());
  EXPECT_EQ(test_log::capture().take_messages(), std::vector<std::string>{"Parsed 2 events from [Events]"});

  // An empty value still makes a record (other INI sources keep empty values).
  rules::ini_parser::IniSection section("Events");
  section.set("C", "");
  const auto empty = map::events::parse_events(IniFile::from_sections({section}));
  EXPECT_EQ(empty.at("C"), (MapEvent{"C", {}, {}}));
  EXPECT_TRUE(map::events::parse_events(IniFile::load_plain("[Actions]\nA=0\n")).empty());
}

TEST(EventCondition, SavedFormRoundTripsAndRefusesShortInput) {
  const EventCondition condition{8, 3, "GAPOWR", std::nullopt};
  const auto written = util::save_codec::serialize(condition);
  ASSERT_TRUE(written);
  auto read = util::save_codec::deserialize<EventCondition>(*written);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, condition);
  EXPECT_FALSE(
      util::save_codec::deserialize<EventCondition>(std::vector<std::uint8_t>(written->begin(), written->end() - 1)));
}

}  // namespace
