// The extension's global combat settings of techno types.

#include "rules/onyx_techno_combat.h"

#include <gtest/gtest.h>

#include <bit>

#include "rules/ini_parser.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::onyx_techno_combat::TechnoCombatGlobalRules;

// Checks the global combat settings read from [CombatDamage]: each pass changes just the keys it
// can parse, and the repel query picks the player or the AI flag by its argument. The saved form
// is then checked byte by byte.
TEST(TechnoCombatGlobalRules, ReadsCombatDamageOverPasses) {
  TechnoCombatGlobalRules rules;
  EXPECT_EQ(rules.berserk_rof_multiplier.bits(), std::bit_cast<std::uint64_t>(0.5));
  rules.read_before_type_data(IniFile::load_plain("[CombatDamage]\nBerserkROFMultiplier=x\nPlayerAutoRepel=yes\n"));
  // The unreadable x leaves the default 0.5 in place.
  EXPECT_EQ(rules.berserk_rof_multiplier.bits(), std::bit_cast<std::uint64_t>(0.5));
  EXPECT_TRUE(rules.auto_repel(true));
  EXPECT_FALSE(rules.auto_repel(false));
  // Another section's keys are not read.
  rules.read_before_type_data(IniFile::load_plain("[General]\nAutoRepel=yes\nBerserkROFMultiplier=3\n"));
  EXPECT_FALSE(rules.auto_repel(false));
  rules.read_before_type_data(IniFile::load_plain("[CombatDamage]\nAutoRepel=yes\nBerserkROFMultiplier=75%\n"));
  // AutoRepel sets the AI flag alone; the player flag is still on from the first pass.
  EXPECT_TRUE(rules.auto_repel(false));
  EXPECT_TRUE(rules.auto_repel(true));
  EXPECT_EQ(rules.berserk_rof_multiplier.bits(), std::bit_cast<std::uint64_t>(0.75));
}

TEST(TechnoCombatGlobalRules, SavedFormRoundTripsAndRefusesBadInput) {
  TechnoCombatGlobalRules rules;
  rules.auto_repel_player = true;
  const auto bytes = saved_test::bytes_of(rules);
  // The first eight bytes are 0.5 as a little-endian double, 0x3FE0000000000000, followed by the
  // AI flag and the player flag.
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0xE0, 0x3F, 0, 1}));
  EXPECT_EQ(sc::deserialize<TechnoCombatGlobalRules>(bytes).value().value, rules);
  // Nine of the ten bytes cut off the player flag.
  EXPECT_FALSE(sc::deserialize<TechnoCombatGlobalRules>(std::span(bytes).first(9)));
  EXPECT_FALSE(sc::from_json_text<TechnoCombatGlobalRules>(
      R"({"berserk_rof_multiplier":"half","auto_repel_ai":false,"auto_repel_player":true})"));
}

}  // namespace
