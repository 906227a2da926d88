/*
 * Builds one error of nearly every kind through the RulesError factories and compares the exact
 * texts. message() is the sentence for users and debug() a structured dump with quoted fields. The
 * later tests cover the cause behind an error and the conversion to the general util::Error.
 */
#include "rules/error.h"

#include <gtest/gtest.h>

namespace {

using rules::RulesError;

TEST(RulesError, MessagesAndStructure) {
  const RulesError value = RulesError::invalid_value("General", "Speed", "a number", "fast");
  EXPECT_EQ(value.message(), "Invalid value for [General] Speed: expected a number, got 'fast'");
  EXPECT_EQ(value.debug(),
            "InvalidValue { section: \"General\", key: \"Speed\", expected: \"a number\", value: \"fast\" }");
  // The text of a module error is passed through as it is, with no prefix, even when empty.
  EXPECT_EQ(RulesError::ext_module("").message(), "");
  EXPECT_EQ(RulesError::missing_scenario_registry().message(),
            "map Terrain factory requires the current scenario Rules owner");
  EXPECT_EQ(RulesError::lang_rule_digest_rejected().message(), "LANGRULE.INI failed its Digest check");
  EXPECT_EQ(RulesError::lang_rule_digest_rejected().debug(), "LangRuleDigestRejected");
  EXPECT_EQ(RulesError::invalid_saved_state("no layers").message(), "Invalid saved Rules state: no layers");
  EXPECT_EQ(RulesError::invalid_saved_state("no layers").debug(), "InvalidSavedState(\"no layers\")");
  EXPECT_EQ(RulesError::invalid_foundation("GAPOWR").message(),
            "[GAPOWR] Foundation=Custom is out of range in its art: Foundation.X and Foundation.Y must lie in 0 to "
            "65535, and FoundationOutline.Length at most 1048576");
}

TEST(RulesError, OnlyInvalidUtf8HasACause) {
  // 0xFF can never start a UTF-8 sequence, so the check stops at index 2, after the two valid
  // letters.
  const auto check = util::utf8::check("ab\xFF");
  const RulesError utf8 = RulesError::invalid_utf8(rules::error::Utf8Error::from_check(check));
  EXPECT_EQ(utf8.message(), "INI data is not valid UTF-8: invalid utf-8 sequence of 1 bytes from index 2");
  ASSERT_NE(utf8.source(), nullptr);
  // Without a length the sequence counts as cut off by the end of the data, which selects the
  // other wording.
  EXPECT_EQ(RulesError::invalid_utf8({3, std::nullopt}).message(),
            "INI data is not valid UTF-8: incomplete utf-8 byte sequence from index 3");
  EXPECT_EQ(RulesError::ext_module("x").source(), nullptr);
  EXPECT_EQ(RulesError::missing_scenario_registry().source(), nullptr);
}

TEST(RulesError, ConvertsToTheSystemError) {
  const RulesError error = RulesError::ext_module("module failed");
  // The conversion is implicit and keeps the message. Context is put in front of it, separated by
  // a colon.
  const util::Error plain = error;
  EXPECT_EQ(plain.message(), "module failed");
  EXPECT_EQ(error.with_context("cannot load rules").message(), "cannot load rules: module failed");
}

}  // namespace
