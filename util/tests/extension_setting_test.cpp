/*
 * Checks the three-state setting, Auto, On or Off, as read from and written to ini text. Each row
 * is run through both the general parser and the onyx one, so the two cannot drift apart in what
 * they accept.
 */
#include "util/extension_setting.h"

#include <gtest/gtest.h>

#include "util/onyx_launch.h"

namespace {

using util::extension_setting::ExtensionSetting;
using util::onyx_launch::OnyxSetting;

TEST(ExtensionSetting, ParsingAndIniText) {
  struct Case {
    const char* text;
    std::optional<ExtensionSetting> parsed;
  };
  // Case and surrounding white space do not matter, and the no-break space counts as white space
  // too. A space inside the word does matter, so "o n" is refused.
  const Case cases[] = {
      {" YES ", ExtensionSetting::On},
      {"True", ExtensionSetting::On},
      {"1", ExtensionSetting::On},
      {"on", ExtensionSetting::On},
      {"Off", ExtensionSetting::Off},
      {"FALSE", ExtensionSetting::Off},
      {"0", ExtensionSetting::Off},
      {"no", ExtensionSetting::Off},
      {"AUTO", ExtensionSetting::Auto},
      {"", std::nullopt},
      {"maybe", std::nullopt},
      {"2", std::nullopt},
      {"o n", std::nullopt},
      {"\xc2\xa0on\xc2\xa0", ExtensionSetting::On},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(util::extension_setting::parse(c.text), c.parsed) << c.text;
    // Text that parse refuses falls back to Auto here, so a bad ini value is never an error.
    EXPECT_EQ(util::extension_setting::from_ini_text(c.text), c.parsed.value_or(ExtensionSetting::Auto)) << c.text;
    auto onyx = util::onyx_launch::parse(c.text);
    EXPECT_EQ(onyx.has_value(), c.parsed.has_value()) << c.text;
    if (onyx) {
      // The enums are separate types, so they are compared by number; their enumerators must keep
      // the same values.
      EXPECT_EQ(static_cast<int>(*onyx), static_cast<int>(*c.parsed));
    }
  }
  EXPECT_EQ(util::extension_setting::ini_value(ExtensionSetting::Auto), "Auto");
  EXPECT_EQ(util::extension_setting::ini_value(ExtensionSetting::On), "On");
  EXPECT_EQ(util::onyx_launch::ini_value(OnyxSetting::Off), "Off");
  EXPECT_EQ(util::onyx_launch::from_ini_text(util::onyx_launch::ini_value(OnyxSetting::Off)), OnyxSetting::Off);
  // Pins the number itself, so reordering the enumerators fails here.
  EXPECT_EQ(static_cast<int>(ExtensionSetting::Off), 2);
}

}  // namespace
