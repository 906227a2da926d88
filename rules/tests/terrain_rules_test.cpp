// The land type rules of a rules pass: the clamped costs, the fixed ground
// blocking, rows left alone, the terrain codes of tiles, the speed
// multiplier and the one-percent comparison.

#include <gtest/gtest.h>

#include "rules/ini_parser.h"
#include "rules/terrain_rules.h"

namespace {

using namespace rules::terrain_rules;
using rules::locomotor_type::SpeedType;
using util::native_x87::MaskedX87Ordering;

// The argument is the raw bit pattern of a single, not a number: f32(1) would be the smallest
// subnormal, not 1.0.
NativeF32Bits f32(std::uint32_t bits) { return NativeF32Bits::from_bits(bits); }
constexpr std::uint32_t kOne = 0x3F800000u;

TEST(TerrainRules, PassReadsClampsAndStoresTheLandSections) {
  const auto ini = rules::ini_parser::IniFile::load_plain(
      "[Clear]\nTrack=2.5\nWheel=-0.5\nFoot=0.005\nHover=0.3\nFloat=1e999\nAmphibious=-1e999\nBuildable=yes\n"
      "[Water]\nBuildable=yes\nFloat=0.75\n");
  const TerrainRules rules = TerrainRules::from_ini(ini);

  const SpeedCostProfile& clear = rules.row(LandType::Clear).speed_costs;
  // 2.5 is above full speed and is cut to 1.0; a finite value below zero is not raised in the same
  // way.
  EXPECT_EQ(clear.track, f32(kOne));
  EXPECT_EQ(clear.wheel, f32(0xBF000000u));  // -0.5 stays
  EXPECT_EQ(clear.foot, f32(0x3BA3D70Au));   // 0.005 stays
  EXPECT_EQ(clear.hover, f32(0x3E99999Au));  // the single the reader gives for 0.3
  EXPECT_EQ(clear.float_, f32(kOne));        // positive infinity
  EXPECT_EQ(clear.amphibious, f32(0u));      // negative infinity
  // A key missing from a present section gives 1.0, while a missing section leaves its whole row
  // at 0.0, as the Weeds check below shows.
  EXPECT_EQ(clear.float_beach, f32(kOne));   // absent
  EXPECT_EQ(clear.winged, f32(kOne));
  EXPECT_TRUE(rules.row(LandType::Clear).buildable);

  const LandTypeSemantics& water = rules.row(LandType::Water);
  EXPECT_TRUE(water.buildable);
  // The section sets no such key, and Buildable=yes does not lift the block: it follows from the
  // land type itself.
  EXPECT_TRUE(water.ground_blocked);
  EXPECT_EQ(water.speed_costs.float_, f32(0x3F400000u));

  // No section: the zero row stays.
  EXPECT_EQ(rules.row(LandType::Rock), LandTypeSemantics::zero(LandType::Rock));
  EXPECT_TRUE(rules.row(LandType::Rock).ground_blocked);
  EXPECT_EQ(rules.row(LandType::Weeds).speed_costs.foot, f32(0u));
  // Rows that no section touched hold stored zeros, not absent values, so a table with such rows
  // still passes the check.
  EXPECT_TRUE(TerrainRules::valid_saved_state(rules));
}

TEST(TerrainRules, APresentEmptySectionGivesFullSpeed) {
  // The text loader drops empty sections; a pass made of sections keeps them.
  const TerrainRules rules =
      TerrainRules::from_ini(rules::ini_parser::IniFile::from_sections({rules::ini_parser::IniSection("Rough")}));
  const LandTypeSemantics& rough = rules.row(LandType::Rough);
  EXPECT_FALSE(rough.buildable);
  EXPECT_FALSE(rough.ground_blocked);
  EXPECT_EQ(rough.speed_costs,
            (SpeedCostProfile{f32(kOne), f32(kOne), f32(kOne), f32(kOne), f32(kOne), f32(kOne), f32(kOne), f32(kOne)}));
  // A row whose cost is missing, or a water row that is not ground-blocked,
  // is no saved table.
  TerrainRules broken = rules;
  // The costs are optionals, and one without a value is different from a stored 0.0, which is
  // valid.
  broken.rows[7].speed_costs.winged.reset();
  EXPECT_FALSE(TerrainRules::valid_saved_state(broken));
  // Starts again from the good table, so the next check can fail for the water flag alone.
  broken = rules;
  broken.rows[2].ground_blocked = false;
  EXPECT_FALSE(TerrainRules::valid_saved_state(broken));
}

TEST(TerrainRules, ALaterPassReplacesWholeRows) {
  TerrainRules rules;
  rules.apply_pass(rules::ini_parser::IniFile::load_plain("[Road]\nFoot=0.5\nBuildable=yes\n[Beach]\nTrack=0.25\n"));
  rules.apply_pass(rules::ini_parser::IniFile::load_plain("[Road]\nTrack=0.5\n"));
  // The second pass names Road without Foot, so the earlier 0.5 goes back to the 1.0 of an absent
  // key, and Buildable likewise goes back to false. Nothing is merged key by key.
  EXPECT_EQ(rules.row(LandType::Road).speed_costs.foot, f32(kOne));
  EXPECT_EQ(rules.row(LandType::Road).speed_costs.track, f32(0x3F000000u));
  EXPECT_FALSE(rules.row(LandType::Road).buildable);
  // Beach has no section in the second pass, so its row keeps the 0.25 of the first.
  EXPECT_EQ(rules.row(LandType::Beach).speed_costs.track, f32(0x3E800000u));
}

TEST(TerrainRules, IndexesAndTileTerrainCodes) {
  const LandType expected[] = {LandType::Clear, LandType::Ice,    LandType::Ice,      LandType::Ice,
                               LandType::Ice,   LandType::Tunnel, LandType::Railroad, LandType::Rock,
                               LandType::Rock,  LandType::Water,  LandType::Beach,    LandType::Road,
                               LandType::Road,  LandType::Clear,  LandType::Rough,    LandType::Rock};
  // Several codes share a land type: 1 to 4 are all Ice, for instance. The plus sign widens the
  // byte so that a failure prints a number, not a character.
  for (std::uint8_t code = 0; code < 16; ++code) EXPECT_EQ(tmp_terrain_to_land_type(code), expected[code]) << +code;
  // The sixteen codes end at 15; a larger one falls back to Clear and reports no error.
  EXPECT_EQ(tmp_terrain_to_land_type(16), LandType::Clear);
  EXPECT_EQ(tmp_terrain_to_land_type(200), LandType::Clear);

  EXPECT_EQ(land_type_from_index(11), LandType::Weeds);
  EXPECT_FALSE(land_type_from_index(12));
  EXPECT_EQ(as_index(LandType::Tiberium), 5);
  const TerrainRules rules;
  // Compares addresses: the lookup returns a pointer into the table held by this object, not a
  // copy.
  EXPECT_EQ(rules.semantics_for_land_type(4), &rules.row(LandType::Wall));
  EXPECT_EQ(rules.semantics_for_land_type(12), nullptr);
}

TEST(SpeedCostProfile, SpeedMultiplierAndOnePercent) {
  SpeedCostProfile profile;
  profile.track = f32(0x3F000000u);  // 0.5
  // Written straight into the profile, so the ceiling of a rules pass has not been applied. The
  // multiplier makes its own cut, from 1.5 to 1.0.
  profile.wheel = f32(0x3FC00000u);  // 1.5
  profile.foot = f32(kOne);
  profile.hover = f32(0x7FC00001u);  // a NaN
  struct Case {
    SpeedType speed_type;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {SpeedType::Track, 0x3FE0000000000000ull},   {SpeedType::Wheel, 0x3FF0000000000000ull},
      {SpeedType::Foot, 0x3FF0000000000000ull},    {SpeedType::Winged, 0x3FF0000000000000ull},
      {SpeedType::Invalid, 0x3FF0000000000000ull}, {SpeedType::Hover, 0x7FF8000020000000ull},
  };
  for (const Case& c : cases) {
    // The hover NaN keeps its payload when widened: its low bit moves up 29 places, giving
    // 0x7FF8000020000000. Winged is given no cost above and Invalid names no cost field, yet both
    // yield 1.0.
    EXPECT_EQ(profile.native_speed_multiplier_for(c.speed_type).bits(), c.expected) << name(c.speed_type);
  }

  EXPECT_EQ(compare_speed_to_one_percent(f32(0x3BA3D70Au)), MaskedX87Ordering::Less);  // 0.005
  // The single nearest 0.01 is about 0.00999999978 and counts as less, so the limit is finer than
  // a single. The next bit pattern, about 0.0100000007, is already greater.
  EXPECT_EQ(compare_speed_to_one_percent(f32(0x3C23D70Au)), MaskedX87Ordering::Less);  // the single 0.01
  EXPECT_EQ(compare_speed_to_one_percent(f32(0x3C23D70Bu)), MaskedX87Ordering::Greater);
  EXPECT_EQ(compare_speed_to_one_percent(f32(0x7FC00000u)), MaskedX87Ordering::Unordered);
}

}  // namespace
