#include "rules/ruleset/loading.h"

#include <gtest/gtest.h>

#include "log_capture.h"

namespace {

using rules::ini_parser::IniFile;

TEST(ParseRegistry, KeepsFirstSpellingOfEachNameAndLogsRepeats) {
  rules_test::capture_logs().take();
  const IniFile ini = IniFile::from_str("[InfantryTypes]\n0=E1\n1=e1\n2=\n3=E2\n4=e2\n").value();
  EXPECT_EQ(rules::ruleset::parse_registry(ini, "InfantryTypes"), (std::vector<std::string>{"E1", "E2"}));
  const auto lines = rules_test::capture_logs().take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, util::log::Level::Info);
  EXPECT_EQ(lines[0].message, "Registry [InfantryTypes]: removed 2 duplicate entries");

  EXPECT_TRUE(rules::ruleset::parse_registry(ini, "VehicleTypes").empty());
  const auto missing = rules_test::capture_logs().take();
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].level, util::log::Level::Warn);
  EXPECT_EQ(missing[0].message, "Registry section [VehicleTypes] not found in rules.ini");

  const IniFile clean = IniFile::from_str("[Warheads]\n1=AP\n2=HE\n").value();
  EXPECT_EQ(rules::ruleset::parse_registry(clean, "Warheads"), (std::vector<std::string>{"AP", "HE"}));
  EXPECT_TRUE(rules_test::capture_logs().take().empty());
}

}  // namespace
