/*
 * Feeds short INI texts to parse_tags and compares the returned map, keyed by the INI key, and the
 * captured log lines with exact expected values, emptying the shared log first so that only this
 * parse's lines are seen.
 */
#include "map/tags.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rules/ini_parser/file.h"
#include "test_support/capture_log.h"

namespace {

using map::tags::MapTag;
using rules::ini_parser::IniFile;

TEST(MapTag, ReadsItsFields) {
  test_log::capture().take();
  const auto tags = map::tags::parse_tags(
      IniFile::load_plain("[Tags]\n01000002=2,My Tag,01000000\n01000003=1\n01000004=x,,Named\n01000005=0,y,z,extra\n"
                          "01000006=1," +
                          std::string(50, 'n') + "\n"));
  ASSERT_EQ(tags.size(), 5u);
  EXPECT_EQ(tags.at("01000002"), (MapTag{"My Tag", "01000000", 2}));
  EXPECT_EQ(tags.at("01000003"), (MapTag{"", std::nullopt, 1}));
  // The empty part between the commas is skipped, so Named becomes the name, and x, not a number,
  // reads as 0.
  EXPECT_EQ(tags.at("01000004"), (MapTag{"Named", std::nullopt, 0}));
  EXPECT_EQ(tags.at("01000005"), (MapTag{"y", "z", 0}));
  EXPECT_EQ(tags.at("01000006").name, std::string(48, 'n'));
  EXPECT_EQ(test_log::capture().take_messages(), std::vector<std::string>{"Parsed 5 tags from [Tags]"});

  EXPECT_TRUE(map::tags::parse_tags(IniFile::load_plain("[Triggers]\nx=1\n")).empty());
  EXPECT_TRUE(test_log::capture().take_messages().empty());
}

}  // namespace
