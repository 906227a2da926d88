/*
 * Tests the path helpers that split a relative path into components and join one component to a
 * base directory, giving nullopt for input they refuse.
 */
#include "util/safe_path.h"

#include <gtest/gtest.h>

namespace {

using util::safe_path::is_safe_component;
using util::safe_path::relative_components;

TEST(SafePath, Components) {
  for (const char* ok : {"rules.ini", "TILM HD", "a..b", "...", "\xC3\xA9", "ab:c"})
    EXPECT_TRUE(is_safe_component(ok)) << ok;
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "C:", "c:x", "a\nb", "\x7F", "tab\t"}) {
    EXPECT_FALSE(is_safe_component(bad)) << bad;
  }
}

TEST(SafePath, RelativePaths) {
  using Parts = std::vector<std::string_view>;
  // Both separators split, and the empty part between doubled slashes is dropped, not refused.
  EXPECT_EQ(relative_components("Sounds\\Taunts//tau01.wav"), (Parts{"Sounds", "Taunts", "tau01.wav"}));
  // An empty path is accepted with no parts.
  EXPECT_EQ(relative_components(""), Parts{});
  for (const char* bad : {"/etc/passwd", "\\x", "a/../b", "C:/x", "a/./b"}) {
    EXPECT_EQ(relative_components(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(util::safe_path::join_component("/m", "x"), std::filesystem::path("/m/x"));
  EXPECT_EQ(util::safe_path::join_component("/m", ".."), std::nullopt);
}

}  // namespace
