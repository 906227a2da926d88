/*
 * Checks which archive names and prefixes a configuration may hold, and the message for the one
 * refused. When several fields are bad, validate() reports only the first in its fixed order, so
 * one test breaks several at once and mends them in turn. The last test covers the helpers for
 * plain stems and reserved device names on their own.
 */
#include "util/archive_names.h"

#include <gtest/gtest.h>

namespace {

using util::archive_names::ArchiveNames;

TEST(ArchiveNames, StockSetsPass) {
  EXPECT_TRUE(ArchiveNames{}.validate());
  EXPECT_TRUE(ArchiveNames::du2().validate());
  EXPECT_EQ(ArchiveNames{}.multiplayer, "multimd.mix");
  EXPECT_EQ(ArchiveNames::du2().movie_prefix, "movies");
}

TEST(ArchiveNames, MixNames) {
  const std::string kMessage = "archive multiplayer must be a plain .mix filename of ASCII letters, digits, _ or -";
  struct Case {
    const char* name;
    bool ok;
  };
  // com10 passes because a device name has exactly one digit after com or lpt; .mix fails because
  // nothing stands before the ending.
  const Case cases[] = {
      {"MULTI.MIX", true},     {"com10.mix", true},      {"a-b_c.Mix", true}, {"multi.mi", false},
      {".mix", false},         {"con.mix", false},       {"com1.mix", false}, {"LPT9.MIX", false},
      {"multi md.mix", false}, {"dir/multi.mix", false}, {"nul.MIX", false},
  };
  for (const Case& c : cases) {
    ArchiveNames names;
    names.multiplayer = c.name;
    auto result = names.validate();
    EXPECT_EQ(result.has_value(), c.ok) << c.name;
    if (!result) {
      EXPECT_EQ(result.error().message(), kMessage);
    }
  }
  ArchiveNames long_theme;
  // 252 letters plus the 4 characters of .mix make 256, one too many; 251 make 255 and pass.
  long_theme.theme = std::string(252, 'a') + ".mix";
  EXPECT_FALSE(long_theme.validate());
  long_theme.theme = std::string(251, 'a') + ".mix";
  EXPECT_TRUE(long_theme.validate());
}

TEST(ArchiveNames, PrefixesInFieldOrder) {
  ArchiveNames names;
  names.expansion_prefix = std::string(249, 'x');
  EXPECT_TRUE(names.validate());
  // Two fields are bad from here on, and the message names expansion_prefix because it is checked
  // before map_prefix.
  names.expansion_prefix = std::string(250, 'x');
  names.map_prefix = "";
  ASSERT_FALSE(names.validate());
  EXPECT_EQ(names.validate().error().message(),
            "archive expansion_prefix must be a nonempty prefix of ASCII letters, digits, _ or -");
  names.expansion_prefix = "expand";
  EXPECT_EQ(names.validate().error().message(),
            "archive map_prefix must be a nonempty prefix of ASCII letters, digits, _ or -");
  names.map_prefix = "maps";
  names.movie_prefix = "mov.md";
  // The theme lacks its .mix ending as well, but movie_prefix is reported first.
  names.theme = "bad";
  EXPECT_EQ(names.validate().error().message(),
            "archive movie_prefix must be a nonempty prefix of ASCII letters, digits, _ or -");
}

TEST(ArchiveNames, StemsAndDevices) {
  EXPECT_FALSE(util::archive_names::plain_stem(""));
  EXPECT_TRUE(util::archive_names::plain_stem("Ab-_9"));
  EXPECT_FALSE(util::archive_names::plain_stem("a.b"));
  for (const char* device : {"CON", "prn", "Aux", "nul", "COM0", "lpt9"}) {
    EXPECT_TRUE(util::archive_names::reserved_device(device)) << device;
  }
  for (const char* other : {"COM", "COM10", "LPTX", "CONX", ""}) {
    EXPECT_FALSE(util::archive_names::reserved_device(other)) << other;
  }
}

}  // namespace
