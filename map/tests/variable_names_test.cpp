/*
 * Checks the reading of local variables from INI sections: which keys become indices, how a value
 * splits into a name and an optional starting state, and how many entries are read. Most inputs
 * are text, but the empty value needs a section built by hand.
 */
#include "map/variable_names.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rules/ini_parser/file.h"
#include "test_support/capture_log.h"

namespace {

using map::variable_names::LocalVariable;
using map::variable_names::LocalVariableMap;
using rules::ini_parser::IniFile;

LocalVariableMap variables_of(std::string_view text) {
  return map::variable_names::parse_local_variables(IniFile::load_plain(text));
}

TEST(LocalVariables, ReadsNamesAndInitialValues) {
  test_log::capture().take();
  // Key -1 is skipped. Keys 5 and 05 are the same index: the later name replaces the first, but
  // the starting value true stays because the second entry gives none. In ,,0 the empty fields
  // drop out, so 0 becomes the name and no starting value is left.
  const LocalVariableMap variables =
      variables_of("[VariableNames]\n0=Bridge destroyed,1\n1=Flag\n-1=Skipped,1\n5=First,1\n05=Second\n7=,,0\n");
  ASSERT_EQ(variables.size(), 4u);
  EXPECT_EQ(variables.at(0), (LocalVariable{"Bridge destroyed", 0, true}));
  EXPECT_EQ(variables.at(1), (LocalVariable{"Flag", 1, std::nullopt}));
  EXPECT_EQ(variables.at(5), (LocalVariable{"Second", 5, true}));
  EXPECT_EQ(variables.at(7), (LocalVariable{"0", 7, std::nullopt}));
  EXPECT_EQ(test_log::capture().take_messages(),
            std::vector<std::string>{"Parsed 4 local variables from [VariableNames]"});

  // A key without digits reads as index 0.
  EXPECT_EQ(variables_of("[VariableNames]\nabc=Letters,0\n").at(0), (LocalVariable{"Letters", 0, false}));
  EXPECT_TRUE(variables_of("[Tags]\n1=x\n").empty());
}

TEST(LocalVariables, ReadsAtMostTheFirstHundredEntries) {
  // The skipped key -5 still uses one of the hundred entries, leaving 99 for the keys 0 to 98.
  std::string text = "[VariableNames]\n-5=counted\n";
  for (int n = 0; n < 150; ++n) text += std::to_string(n) + "=V" + std::to_string(n) + "\n";
  const LocalVariableMap variables = variables_of(text);
  EXPECT_EQ(variables.size(), 99u);
  EXPECT_TRUE(variables.contains(98));
  EXPECT_FALSE(variables.contains(99));
}

TEST(LocalVariables, EmptyValuesGiveAnEmptyName) {
  // The text loader drops empty values; other INI sources keep them.
  rules::ini_parser::IniSection section("VariableNames");
  section.set("3", "");
  const auto variables = map::variable_names::parse_local_variables(IniFile::from_sections({section}));
  EXPECT_EQ(variables.at(3), (LocalVariable{"", 3, std::nullopt}));
}

}  // namespace
