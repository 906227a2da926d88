/*
 * Feeds small INI sections to read_pass and checks what the spotlight rules keep. A pass changes
 * the fields whose keys carry a value it accepts and leaves the others, so successive passes over
 * one object add up. The state they leave is then saved, read back and written as JSON.
 */
#include "rules/onyx_spotlight.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::onyx_spotlight::SpotlightTypeRules;

// Returned by value, since the IniFile is a temporary that ends with the return statement.
IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}

TEST(SpotlightTypeRules, AttachmentWords) {
  struct Case {
    std::string_view value;
    std::uint8_t attached;  // starting from the barrel
  };
  // Starting from barrel shows what is kept: hull, turrets and the empty value leave 2 in place,
  // while BODY matches despite its case and the spaces around it.
  for (const Case& c :
       std::vector<Case>{{"Turret", 1}, {"  BODY ", 0}, {"barrel", 2}, {"hull", 2}, {"turrets", 2}, {"", 2}}) {
    SpotlightTypeRules spotlight;
    spotlight.attached_to = rules::onyx_spotlight::kBarrel;
    SpotlightTypeRules::read_pass(spotlight, section("Spotlight.AttachedTo=" + std::string(c.value) + "\n"));
    EXPECT_EQ(spotlight.attached_to, c.attached) << c.value;
    EXPECT_EQ(spotlight.follows_secondary(), c.attached != 0) << c.value;
  }
}

TEST(SpotlightTypeRules, DefaultsGlowFlagsAndSavedForm) {
  SpotlightTypeRules spotlight;
  // The word wide is not a number, so distance stays at its default of 1024.
  SpotlightTypeRules::read_pass(spotlight, section("Spotlight.Distance=wide\n"));
  EXPECT_EQ(spotlight, SpotlightTypeRules{});
  EXPECT_EQ(spotlight.start_height, 430u);
  EXPECT_EQ(spotlight.distance, 1024u);
  EXPECT_EQ(spotlight.glow_flags(), 0);
  EXPECT_FALSE(spotlight.follows_secondary());

  SpotlightTypeRules::read_pass(spotlight, section("Spotlight.DisableRed=yes\nSpotlight.StartHeight=-1\n"));
  EXPECT_EQ(spotlight.glow_flags(), 2);
  EXPECT_EQ(spotlight.start_height, 0xFFFFFFFFu);
  SpotlightTypeRules::read_pass(spotlight, section("Spotlight.DisableGreen=yes\nSpotlight.DisableBlue=yes\n"
                                                   "Spotlight.DisableColor=yes\n"));
  EXPECT_EQ(spotlight.glow_flags(), 15);
  // Clears the bit worth 2 that DisableRed=yes had set and leaves the other three: 15 - 2 = 13.
  SpotlightTypeRules::read_pass(spotlight, section("Spotlight.DisableRed=no\n"));
  EXPECT_EQ(spotlight.glow_flags(), 13);

  auto read = sc::deserialize<SpotlightTypeRules>(saved_test::bytes_of(spotlight));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, spotlight);
  const auto json = sc::to_json_text(spotlight);
  ASSERT_TRUE(json);
  // JSON writes the height as signed, so the 0xFFFFFFFF kept from the earlier pass appears as -1.
  EXPECT_NE(json->find(R"("start_height":-1)"), std::string::npos) << *json;
}

}  // namespace
