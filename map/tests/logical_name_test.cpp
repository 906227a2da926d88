/*
 * Runs one table of map names through is_logical_name and validate_network_map_name, which must
 * give the same verdict on each row. A second test pins the text of the refusal, since the table
 * checks only whether a value came back.
 */
#include "map/logical_name.h"

#include <gtest/gtest.h>

#include <string>

namespace map::logical_name {
namespace {

struct Case {
  std::string name;
  bool logical;
};

TEST(LogicalName, AcceptsAndRefuses) {
  // Most rows sit beside an edge of the rule: 1024 bytes pass and 1025 fail. Device names are
  // matched without regard to case on the part before the first dot, even with a space after it,
  // so "maps/con .txt" fails while "aux1" and "COM10" pass.
  const Case cases[] = {
      {"a.map", true},
      {"maps/sub\\Arena.map", true},
      {std::string(1024, 'x'), true},
      {std::string(1025, 'x'), false},
      {"", false},
      {"maps//a.map", false},
      {"maps\\\\a.map", false},
      {"/a.map", false},
      {"a.map/", false},
      {"./a.map", false},
      {"maps/../a.map", false},
      {"..\\a.map", false},
      {"c:a.map", false},
      {"a\tb.map", false},
      {"a\x7f.map", false},
      {"a\xC2\x85.map", false},  // U+0085, a C1 control
      {"a\xC2\xA0.map", true},   // U+00A0 is not a control
      {"a\xFF.map", false},      // not UTF-8
      {"con", false},
      {"Con.map", false},
      {"maps/con .txt", false},
      {"nul.tar.gz", false},
      {"CONIN$", false},
      {"conout$.map", false},
      {"com1.map", false},
      {"LPT9", false},
      {"lpt\xC2\xB9.map", false},  // superscript one
      {"COM\xC2\xB3", false},
      {"lpt\xC2\xB9x.map", true},
      {"COM10", true},
      {"aux1", true},
      {"COM", true},
      {"console.map", true},
      {"xcon.map", true},
      {".con", true},  // the base before the first dot is empty
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_logical_name(c.name), c.logical) << c.name;
    EXPECT_EQ(validate_network_map_name(c.name).has_value(), c.logical) << c.name;
  }
}

TEST(LogicalName, RefusalMessage) {
  const auto result = validate_network_map_name("a/../b");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "invalid logical multiplayer map name");
}

}  // namespace
}  // namespace map::logical_name
