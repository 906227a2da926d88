// The rule set's answers that combine an extension record with the
// decision whether that extension plays.

#include <gtest/gtest.h>

#include "rules/ini_parser.h"
#include "rules/ruleset/rule_set.h"

namespace {

using rules::ruleset::RuleSet;

// In these rows the parallel queues act when Helios plays and allow is set, whatever Onyx does.
// The serial ones act when both extensions play and allow is clear. Without Helios neither acts,
// even with Onyx playing and allow set.
TEST(RuleSetExtensionQueries, AiQueuesFollowTheirExtension) {
  struct Case {
    bool helios;
    bool onyx;
    bool allow;
    bool parallel;
    bool serial;
  };
  for (const Case& c : {Case{true, false, true, true, false}, Case{true, true, false, false, true},
                        Case{false, true, true, false, false}, Case{false, false, false, false, false},
                        Case{true, true, true, true, false}}) {
    RuleSet rules;
    rules.helios_plays = c.helios;
    rules.onyx_plays = c.onyx;
    rules.parallel_ai_queues.allow = c.allow;
    EXPECT_EQ(rules.parallel_ai_queues_act(), c.parallel) << c.helios << c.onyx << c.allow;
    EXPECT_EQ(rules.serial_ai_queues_act(), c.serial) << c.helios << c.onyx << c.allow;
  }
}

TEST(RuleSetExtensionQueries, RadiationTypesOnlyWhenHeliosPlays) {
  RuleSet rules;
  // The plain record and the catalog disagree on purpose, 500 against 9 and no owner against an
  // owner, so each answer reveals its source.
  rules.radiation.level_max = 500;
  rules.radiation.has_owner = false;
  rules.radiation_types = rules::helios_radiation::RadiationTypeCatalog::with_default();
  rules.radiation_types.apply_pass(rules::ini_parser::IniFile::load_plain(
      "[RadiationTypes]\n1=RadGreen\n[RadGreen]\nRadLevelMax=9\n[Radiation]\nRadHasOwner=yes\n"));

  rules.helios_plays = true;
  EXPECT_EQ(rules.effective_radiation("RadGreen").level_max, 9);
  // The type "Radiation" stands for an unnamed radiation.
  EXPECT_TRUE(rules.effective_radiation(std::nullopt).has_owner);

  // The catalog stays filled; clearing the flag alone must send both a named and an unnamed
  // radiation back to the plain record.
  rules.helios_plays = false;
  for (const std::optional<std::string_view> name :
       {std::optional<std::string_view>("RadGreen"), std::optional<std::string_view>()}) {
    const auto plain = rules.effective_radiation(name);
    EXPECT_EQ(plain.level_max, 500);
    EXPECT_FALSE(plain.has_owner);
  }
}

}  // namespace
