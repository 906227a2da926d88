// The crate rules and the power-up table: one pass at a time, presence-only
// keys, clamps and the power-up name lookup.

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "rules/crate_rules.h"
#include "rules/ini_parser.h"
#include "rules/powerups.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::crate_rules::CrateReferences;
using rules::crate_rules::CrateRules;
using rules::ini_parser::IniFile;
using rules::powerups::PowerupTable;
namespace sc = util::save_codec;

// Resolves a present name to itself upper-cased ("none" to none); sounds
// take the value when given.
CrateReferences references(const IniFile& pass) {
  // The two optional layers carry different answers: an empty outer one means the pass has no such
  // key and the old value stays, while an empty inner one means the key says none and the value is
  // cleared.
  const auto type = [&pass](std::string_view key) -> std::optional<std::optional<std::string>> {
    const auto name = pass.section_or_empty("CrateRules").read_name(key, 128);
    if (!name) return std::nullopt;
    if (*name == "none") return std::optional<std::string>();
    return std::optional<std::string>(std::string(*name));
  };
  // These callbacks hold a reference to the pass, so the result must not outlive it; apply keeps
  // both in one scope.
  return {type, type, [&pass](std::string_view key, std::optional<std::string> current) {
            const auto name = pass.section_or_empty("CrateRules").read_name(key, 128);
            return name ? std::optional<std::string>(std::string(*name)) : current;
          }};
}

void apply(CrateRules& crates, std::string_view text) {
  const IniFile pass = IniFile::load_plain(text);
  crates.apply_pass(pass, references(pass));
}

TEST(CrateRules, PassesOverrideOnlyWhatTheyGive) {
  CrateRules crates;
  apply(crates,
        "[CrateRules]\nCrateMaximum=1000\nCrateMinimum=3\nCrateRadius=3\nCrateImg=BOX\nSilverCrate=nothing\n"
        "WoodCrate=armor\nHealCrateSound=heal\nCrateRegen=2.5\nUnitCrateType=TANK\nFreeMCV=yes\n");
  // CrateMaximum=1000 is clamped to 512.
  EXPECT_EQ(crates.maximum, 512);
  EXPECT_EQ(crates.minimum, 3);
  // The radius is stored in 256ths of the unit the key uses: 3 * 256 = 768.
  EXPECT_EQ(crates.radius, 768);
  EXPECT_EQ(crates.crate_img, "BOX");
  // An unknown power-up name falls back to index 0, while "armor" finds index 9 whatever its case.
  EXPECT_EQ(crates.silver_crate, 0u);
  EXPECT_EQ(crates.wood_crate, 9u);
  EXPECT_EQ(crates.heal_crate_sound_binding, "heal");
  EXPECT_EQ(crates.regen.bits(), std::bit_cast<std::uint64_t>(2.5));
  EXPECT_TRUE(crates.free_mcv);

  apply(crates, "[CrateRules]\nCrateImg=none\nSoloCrateMoney=5\n");
  EXPECT_EQ(crates.maximum, 512);
  EXPECT_EQ(crates.radius, 768);
  // The second pass names CrateImg as none, which clears it; UnitCrateType is not mentioned, so
  // TANK remains from the first pass.
  EXPECT_EQ(crates.crate_img, std::nullopt);
  EXPECT_EQ(crates.unit_crate_type, "TANK");
  EXPECT_EQ(crates.wood_crate, 9u);
  EXPECT_EQ(crates.solo_crate_money, 5);

  const CrateRules before = crates;
  // A pass without a [CrateRules] section must leave the whole record as it was, even if another
  // section holds the same key.
  apply(crates, "[Other]\nCrateMaximum=3\n");
  EXPECT_EQ(crates, before);
  auto read = sc::deserialize<CrateRules>(saved_test::bytes_of(crates));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, crates);
}

TEST(PowerupTable, LinesSetWeightAnimationWaterAndMagnitude) {
  PowerupTable table;
  const auto animations = [](std::string_view name) -> std::optional<std::size_t> {
    if (name == "SPARK") return 4;
    return std::nullopt;
  };
  // The fields of a line are weight, animation, water flag and magnitude. Here Money fills slot 0,
  // Armor slot 9 and Speed slot 10.
  table.apply_pass(IniFile::load_plain("[Powerups]\nMoney=50,SPARK,yes,2000\nArmor=7,<NONE>,no,50%\n"
                                       "Speed= 3 ,,GONE, maybe\nUnit=x,SPARK\n"),
                   animations);
  EXPECT_EQ(table.weights[0], 50);
  EXPECT_EQ(table.animation_index(0), 4);
  EXPECT_TRUE(table.over_water[0]);
  EXPECT_EQ(table.magnitudes[0].bits(), std::bit_cast<std::uint64_t>(2000.0));
  EXPECT_EQ(table.weights[9], 7);
  EXPECT_EQ(table.animation_index(9), -1);
  // A percent sign divides by a hundred, so 50% is stored as 0.5, while the plain 2000 above is
  // kept as it is.
  EXPECT_EQ(table.magnitudes[9].bits(), std::bit_cast<std::uint64_t>(0.5));
  EXPECT_EQ(table.weights[10], 3);
  EXPECT_EQ(table.animation_index(10), -1);  // unknown animation
  EXPECT_FALSE(table.over_water[10]);
  // A word other than yes or no keeps the water flag; a magnitude without a
  // leading number is 0.
  table.apply_pass(IniFile::load_plain("[Powerups]\nMoney=1,SPARK,maybe,abc\n"), animations);
  EXPECT_EQ(table.weights[0], 1);
  EXPECT_TRUE(table.over_water[0]);
  EXPECT_EQ(table.magnitudes[0].bits(), 0u);
  EXPECT_EQ(table.weights[1], 0);
  // A power-up without a key takes "0,NONE".
  EXPECT_EQ(table.weights[2], 0);
  EXPECT_EQ(table.animation_index(19), -1);

  PowerupTable untouched;
  // A file without the section changes nothing, unlike a section that merely lacks a key, where
  // the power-up takes its default line.
  untouched.apply_pass(IniFile::load_plain("[General]\n"), animations);
  EXPECT_EQ(untouched, PowerupTable{});
  auto read = sc::deserialize<PowerupTable>(saved_test::bytes_of(table));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, table);
}

TEST(PowerupTable, NamesIgnoreCase) {
  EXPECT_EQ(rules::powerups::powerup_from_name("ionstorm"), 15u);
  EXPECT_EQ(rules::powerups::powerup_from_name("POD"), 18u);
  // Only whole names match, so "Pods" is unknown and gives 0. Money also has index 0, so a caller
  // cannot tell the two apart from the result.
  EXPECT_EQ(rules::powerups::powerup_from_name("Pods"), 0u);
}

}  // namespace
