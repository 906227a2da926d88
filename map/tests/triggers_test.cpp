/*
 * Feeds trigger rows through the INI loader and the section parser, then checks the typed values
 * read from each row and the log line the parser leaves. Single-row tests go through trigger_of,
 * while the section test parses its own text because it looks at several ids and at the log. The
 * log capture is shared state, so it must be drained before a parse whose messages are compared.
 */
#include "map/triggers.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rules/ini_parser/file.h"
#include "test_support/capture_log.h"

namespace {

using map::triggers::MapTrigger;
using map::triggers::TriggerDifficulty;
using rules::ini_parser::IniFile;

// Puts the value under the key T in a one-row section, so the trigger id is T in each case.
MapTrigger trigger_of(std::string_view value) {
  const auto triggers =
      map::triggers::parse_triggers(IniFile::load_plain("[Triggers]\nT=" + std::string(value) + "\n"));
  // The function returns a value, which rules out ASSERT_EQ; a failed count therefore carries on,
  // and the fallback below avoids looking up a missing key.
  EXPECT_EQ(triggers.size(), 1u) << value;
  return triggers.empty() ? MapTrigger("", {}) : triggers.at("T");
}

TEST(MapTrigger, ReadsItsFields) {
  struct Case {
    std::string value;
    std::optional<std::string> owner;
    std::optional<std::string> linked;
    std::optional<std::string> name;
    bool enabled;
    TriggerDifficulty difficulty;
    bool transfer_on_capture;
  };
  // The fourth field is a disabled flag: 0 gives enabled, 1 gives disabled, and a missing field
  // also gives disabled. The text x counts as 0, so that trigger is enabled.
  const Case cases[] = {
      {"Americans,<none>,Trig,0,1,1,1,0", "Americans", std::nullopt, "Trig", true, {true, true, true}, false},
      {"Soviets,NONE,Trig2,1", "Soviets", std::nullopt, "Trig2", false, {}, false},
      {"Soviets,Other,Trig3", "Soviets", "Other", "Trig3", false, {}, false},
      // The empty field drops out and moves the later ones forward.
      {"Americans,,Trig,0,1,1,1", "Americans", "Trig", "0", false, {true, true, false}, false},
      {"A,none,T,0,0,0,0,1", "A", std::nullopt, "T", true, {}, true},
      {"A,none,T,x,0,0,0", "A", std::nullopt, "T", true, {}, false},
      {",,,", std::nullopt, std::nullopt, std::nullopt, false, {}, false},
  };
  for (const Case& c : cases) {
    const MapTrigger trigger = trigger_of(c.value);
    EXPECT_EQ(trigger.id(), "T");
    EXPECT_EQ(trigger.owner(), c.owner) << c.value;
    EXPECT_EQ(trigger.linked_trigger_id(), c.linked) << c.value;
    EXPECT_EQ(trigger.name(), c.name) << c.value;
    EXPECT_EQ(trigger.enabled(), c.enabled) << c.value;
    EXPECT_EQ(trigger.difficulty(), c.difficulty) << c.value;
    EXPECT_EQ(trigger.transfer_on_capture(), c.transfer_on_capture) << c.value;
  }
  EXPECT_EQ(trigger_of("Americans,,Trig,0,1,1,1").fields().size(), 6u);
}

TEST(MapTrigger, NamesAreCutTo48Characters) {
  EXPECT_EQ(trigger_of("A,none," + std::string(60, 'n') + ",0").name(), std::string(48, 'n'));
}

TEST(MapTrigger, SectionReading) {
  test_log::capture().take();
  const auto triggers = map::triggers::parse_triggers(
      IniFile::load_plain("[Triggers]\n01000000=A,none,First,0\n01000001=B,none,Second,1\n"));
  ASSERT_EQ(triggers.size(), 2u);
  EXPECT_EQ(triggers.at("01000000").name(), "First");
  EXPECT_EQ(triggers.at("01000001").owner(), "B");
  EXPECT_EQ(test_log::capture().take_messages(), std::vector<std::string>{"Parsed 2 triggers from [Triggers]"});

  // A file without the section gives an empty result and logs nothing, not a count of zero.
  EXPECT_TRUE(map::triggers::parse_triggers(IniFile::load_plain("[Tags]\nx=1\n")).empty());
  EXPECT_TRUE(test_log::capture().take_messages().empty());
}

}  // namespace
